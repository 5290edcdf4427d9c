#include "app/workspace_editors.h"

#include "app/workspace.h"
#include "platform/canvas.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/window_messages.h"
#include "project/clip.h"
#include "project/clip_model.h"
#include "variables/registrations.h"
#include "variables/var_item.h"
#include "view/control_view.h"
#include "view/theme.h"

namespace vellum {

namespace {

bool IsPointerMessage(uint32_t message) {
    switch (message) {
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDblClk:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
        return true;
    default:
        return false;
    }
}

bool Dragging(UIControl* editor) {
    if (auto* rect = dynamic_cast<RectEditor*>(editor))
        return rect->dragging();
    if (auto* panel = dynamic_cast<ParametersPanel*>(editor))
        return panel->dragging();
    return false;
}

} // namespace

WorkspaceEditors::BoundShape WorkspaceEditors::ShapeOf(VarItem* item) {
    if (!item)
        return BoundShape{};
    return BoundShape{item->GetID(), item->variables().count()};
}

WorkspaceEditors::WorkspaceEditors(Workspace& workspace) : workspace_(workspace) {
    // Status texts and help topics of the editors reach the root.
    for (UIControl* editor : {static_cast<UIControl*>(&source_),
                              static_cast<UIControl*>(&destination_),
                              static_cast<UIControl*>(&panel_)})
        editor->set_parent(&workspace_.root());
    // The panel's list in the look of the regions around it.
    ParametersLook look;
    look.ground = theme::kPanel;
    look.stripe = MixColor(theme::kPanel, theme::kField, 0.6);
    look.text = theme::kText;
    look.dim_text = theme::kDimText;
    look.field = theme::kField;
    look.raised = theme::kRaised;
    look.accent = theme::kAccent;
    look.font_height = theme::UiFont().pixel_height - 1;
    panel_.set_look(look);
}

WorkspaceEditors::~WorkspaceEditors() {
    source_.Unbind();
    destination_.Unbind();
    panel_.Unbind();
}

void WorkspaceEditors::Sync() {
    Clip& root = workspace_.root();
    Clip* clip = root.current_clip();
    // The current clip is one of the root's: a pointer the root no longer
    // holds is not bound (nor followed).
    if (clip && root.IndexOfClip(clip) < 0)
        clip = nullptr;
    // A new clip may take the place of a deleted one at the same address
    // (a project opened, an undo): its kind and table tell them apart.
    const BoundShape clip_shape = ShapeOf(clip);
    if (clip != bound_clip_ || clip_shape != bound_clip_shape_) {
        bound_clip_shape_ = clip_shape;
        if (captured_ == &source_ || captured_ == &destination_)
            captured_ = nullptr;
        if (clip) {
            source_.Bind(clip, kSourceLeft.id);
            destination_.Bind(clip, kDestinationLeft.id);
        } else {
            source_.Unbind();
            destination_.Unbind();
        }
        bound_clip_ = clip;
    }
    // A clip without a picture (sound only) has no rectangles to show.
    shows_rects_ = clip && HasVideo(*clip);
    if (!shows_rects_) {
        source_.Layout(Rect{});
        destination_.Layout(Rect{});
    }
    VarItem* owner = clip;
    if (clip) {
        VarItem* effect = workspace_.detail_shows_audio() ? clip->current_audio_effect()
                                                          : clip->current_video_effect();
        if (effect)
            owner = effect;
    }
    // A clip whose pointer is unchanged may still have lost the effect the
    // panel showed: the panel follows the owner, not the clip.
    const BoundShape owner_shape = ShapeOf(owner);
    if (owner != bound_panel_owner_ || owner_shape != bound_panel_shape_) {
        bound_panel_shape_ = owner_shape;
        if (captured_ == &panel_)
            captured_ = nullptr;
        if (owner)
            panel_.Bind(owner);
        else
            panel_.Unbind();
        bound_panel_owner_ = owner;
    }
}

void WorkspaceEditors::Place(const Rect& source_frame, const Rect& output_frame,
                             const Rect& parameters) {
    Sync();
    source_.SetFrameRect(source_frame);
    source_.Layout(shows_rects_ ? source_frame : Rect{});
    destination_.SetFrameRect(output_frame);
    destination_.Layout(shows_rects_ ? output_frame : Rect{});
    panel_.Layout(panel_.owner() ? parameters : Rect{});
}

void WorkspaceEditors::Paint(Canvas& canvas) {
    Sync();
    PaintArgs args;
    if (panel_.owner())
        panel_.Paint(&canvas, args);
    if (!shows_rects_)
        return;
    if (source_.bound())
        source_.Paint(&canvas, args);
    if (destination_.bound())
        destination_.Paint(&canvas, args);
}

RectEditor* WorkspaceEditors::current_rect() {
    Sync();
    if (!shows_rects_)
        return nullptr;
    if (last_rect_ && last_rect_->bound())
        return last_rect_;
    return destination_.bound() ? &destination_ : nullptr;
}

UIControl* WorkspaceEditors::EditorAt(int x, int y) {
    // The destination first: drawn last, it lies on top.
    for (RectEditor* editor : {&destination_, &source_}) {
        if (!editor->bound() || editor->rect().empty())
            continue;
        if (editor->rect().contains(x, y) || editor->HandleAt(x, y) != RectHandle::kNone)
            return editor;
    }
    if (panel_.owner() && panel_.rect().contains(x, y))
        return &panel_;
    return nullptr;
}

bool WorkspaceEditors::Message(MainWindow* window, uint32_t message, int x, int y, WParam wparam,
                               ResultFlags* result) {
    *result = 0;
    Sync();
    if (message == kMsgKeyUp)
        return Key(window, static_cast<int>(wparam), x, y, result);
    if (!IsPointerMessage(message))
        return false;
    // While a make runs the window shows only its progress: the editors are
    // not there to press (and an edit would wait for the whole make).
    if (workspace_.making()) {
        captured_ = nullptr;
        return false;
    }
    UIControl* target = captured_ ? captured_ : EditorAt(x, y);
    if (!target) {
        // Leaving an editor gives the pointer back its arrow.
        if (hovered_ && message == kMsgMouseMove) {
            CurrentDesktop().SetCursor(CursorShape::Arrow);
            hovered_ = false;
        }
        return false;
    }
    hovered_ = true;
    if (message == kMsgLButtonDown || message == kMsgRButtonDown) {
        if (target == &source_ || target == &destination_)
            last_rect_ = static_cast<RectEditor*>(target);
    }
    ResultFlags flags = target->ItemMessage(window, message, x, y, wparam);
    // The editor keeps the pointer from its press until the release.
    if (message == kMsgLButtonDown && (Dragging(target) || (flags & kResultHandled)))
        captured_ = target;
    if (message == kMsgLButtonUp || (flags & kResultRelease))
        captured_ = nullptr;
    // What the editor changed may have been the current clip itself.
    Sync();
    *result = workspace_.root().HandleResult(flags);
    return true;
}

bool WorkspaceEditors::Key(MainWindow* window, int key, int x, int y, ResultFlags* result) {
    ResultFlags flags = 0;
    if (key == kVkEscape) {
        // Esc ends a drag first, putting back what it changed.
        for (UIControl* editor : {static_cast<UIControl*>(&source_),
                                  static_cast<UIControl*>(&destination_),
                                  static_cast<UIControl*>(&panel_)}) {
            if (!Dragging(editor))
                continue;
            if (auto* rect = dynamic_cast<RectEditor*>(editor))
                flags |= rect->CancelDrag();
            else
                flags |= panel_.CancelDrag();
        }
        captured_ = nullptr;
    }
    const bool making = workspace_.making();
    if (key == kVkF1 && !making) {
        // Help on what is under the pointer, when it is an editor's.
        if (UIControl* editor = EditorAt(x, y)) {
            *result = workspace_.root().HandleResult(
                editor->ItemMessage(window, kMsgKeyUp, x, y, static_cast<WParam>(key)));
            return true;
        }
        return false;
    }
    // During a make the keys choose directions but move nothing.
    const KeyOutcome out =
        HandleCompassKey(compass_, key, x, y, making ? nullptr : current_rect());
    if (out.stop_request) {
        // Only a job in progress is stopped: a request left standing would
        // end the next make at its first frame.
        if (workspace_.run_state() & (kRunMaking | kRunPlaying))
            workspace_.stop_token().Request();
    }
    flags |= out.flags;
    if (out.command == kCmdCopyImageToClipboard) {
        // The root's picture is the whole window as shown.
        if (window)
            CopySurfaceToClipboard(CurrentDesktop(), window->BackBuffer(), window->ClientRect());
    } else if (out.command) {
        flags |= workspace_.MenuCommand(window, out.command);
    }
    if (!out.handled && !flags)
        return false;
    Sync();
    *result = workspace_.root().HandleResult(flags);
    return true;
}

UIControl* FindEditorObject(Clip& root, std::string_view name) {
    Workspace* workspace = Workspace::Of(root);
    if (!workspace)
        return nullptr;
    WorkspaceEditors& editors = workspace->editors();
    editors.Sync();
    if (name == "r1" || name == "R1")
        return &editors.source();
    if (name == "r2" || name == "R2")
        return &editors.destination();
    return nullptr;
}

} // namespace vellum
