#include "app/app_frame.h"

#include <algorithm>

#include "app/media_engine.h"
#include "app/workspace.h"
#include "platform/clock.h"
#include "platform/user.h"

namespace vellum {

AppFrame::AppFrame(MainWindow* window, bool display_available)
    : language_(UserLanguage()), main_window_(window) {
    set_frame(this);
    engine_ = std::make_unique<MediaEngine>(this, window, display_available);
    if (!engine_->has_display()) {
        engine_.reset();
        return;
    }
    set_engine(engine_.get());
    set_window(window);
    if (window)
        window->SetHandler(this);
    workspace_ = std::make_unique<Workspace>(this, engine_.get(), window);
    // Worker command 3 composites the preview.
    InstallPreviewJob(*workspace_);
}

AppFrame::~AppFrame() {
    if (main_window_ && main_window_->handler() == this)
        main_window_->SetHandler(nullptr);
    DestroyRootClip();
    engine_.reset();
}

void AppFrame::DestroyRootClip() { workspace_.reset(); }

Clip* AppFrame::root_clip() const {
    return workspace_ ? &workspace_->root() : nullptr;
}

ResultFlags AppFrame::ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                  WParam wparam) {
    return workspace_ ? workspace_->root().ItemMessage(window, message, x, y, wparam) : 0;
}

void AppFrame::Redraw() {
    if (workspace_ && main_window_)
        workspace_->root().Layout(main_window_->ClientRect());
}

intptr_t AppFrame::WindowProc(MainWindow* window, uint32_t message, WParam wparam,
                              intptr_t lparam, bool* handled) {
    *handled = true;
    switch (message) {
    case kMsgDestroy:
        DestroyRootClip();
        PostQuitMessage(0);
        return 0;
    case kMsgSize:
    case kMsgTimer:
        if (!window->IsMinimized())
            Redraw();
        return 0;
    case kMsgActivate: {
        const int state = static_cast<int>(wparam & 0xFFFF);
        const bool minimised = ((wparam >> 16) & 0xFFFF) != 0;
        if ((state == kWaActive || state == kWaClickActive) && !minimised)
            Redraw();
        return 0;
    }
    case kMsgCommand:
        return 0;
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDblClk:
    case kMsgRButtonDown:
    case kMsgRButtonUp: {
        const int x = SignExtend16(static_cast<uint32_t>(lparam));
        const int y = SignExtend16(static_cast<uint32_t>(lparam) >> 16);
        if (workspace_)
            workspace_->UpdateHover(message, NowMs());
        if (workspace_ && workspace_->ControlMessage(window, message, x, y, wparam))
            return 0;
        ItemMessage(window, message, x, y, wparam);
        return 0;
    }
    case kMsgKeyUp:
    case kMsgDropFiles: {
        int x = 0, y = 0;
        window->CursorPos(&x, &y);
        if (workspace_ && workspace_->ControlMessage(window, message, x, y, wparam))
            return 0;
        ItemMessage(window, message, x, y, wparam);
        return 0;
    }
    default:
        *handled = false;
        return 0;
    }
}

std::optional<ColorRef> AppFrame::SharedPen(ColorRef color) {
    if (std::find(std::begin(kSharedPenColors), std::end(kSharedPenColors), color) ==
        std::end(kSharedPenColors))
        return std::nullopt;
    return color;
}

} // namespace vellum
