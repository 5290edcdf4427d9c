#include "app/clip.h"

#include <cstdio>

#include "app/app_frame.h"
#include "app/media_engine.h"
#include "app/status_band.h"
#include "platform/main_window.h"
#include "platform/string_table.h"

namespace vellum {

namespace {

constexpr int kProductMajor = 2;
constexpr int kProductMinor = 28;
constexpr int kClipBackgroundId = 555;
constexpr int kIdsInitRootClip = 574;
constexpr int kIdsProductName = 323;
constexpr int kIdsDone = 220;
// Status texts shown where the groups of controls begin.
constexpr int kControlGroupStatuses[] = {600, 367, 477, 342, 98, 356, 335};

} // namespace

std::string ProductCaption() {
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s V%d.%02d", "Vellum", kProductMajor, kProductMinor);
    return caption;
}

Clip::Clip(AppFrame* frame, MediaEngine* engine, MainWindow* window) {
    set_frame(frame);
    set_engine(engine);
    set_window(window);
    if (window)
        PaintStatusBand(*window, kIdsInitRootClip);
    SetID(kClipBackgroundId);
    for (int id : kControlGroupStatuses)
        if (window)
            PaintStatusBand(*window, id);
    SetRange(0, kDefaultItemLength);
    if (window) {
        PaintStatusBand(*window, kIdsProductName);
        window->SetCaption(ProductCaption());
        window->SetTimer(kRootClipTimerId, kRootClipTimerMs);
        PaintStatusBand(*window, kIdsDone);
    }
}

Clip::~Clip() {
    if (window())
        window()->KillTimer(kRootClipTimerId);
}

bool Clip::ShowStatus(std::string_view text, const Rect& where) {
    if (window() && status_messages_on_ && !where.empty()) {
        status_text_ = std::string(text);
        status_rect_ = where;
        return true;
    }
    status_text_.clear();
    status_rect_ = Rect{};
    return false;
}

bool Clip::ShowStatusById(int id, const Rect& where) { return ShowStatus(StringById(id), where); }

// Project reading arrives with the project file format; nothing loads yet.
int Clip::Load(std::FILE*) { return 0; }

Rect Clip::Layout(const Rect& area) {
    if (!window())
        return area;
    ClearClientArea(*window());
    PaintStatusText(*window(), status_text_);
    window()->Present();
    return area;
}

ResultFlags Clip::HandleResult(ResultFlags flags) {
    flags = UIControl::HandleResult(flags);
    if (!window())
        return flags;
    if (flags & (kResultHandled | kResultRedraw))
        Layout(window()->ClientRect());
    return flags;
}

void Clip::UpdateHover(uint32_t message, uint32_t now_ms) {
    if (!status_messages_on_) {
        hover_ = false;
        return;
    }
    if (message == kMsgMouseMove) {
        last_move_ms_ = now_ms;
        hover_ = true;
    } else {
        hover_ = false;
    }
}

} // namespace vellum
