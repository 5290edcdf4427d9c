#pragma once
// The editors the window shows for the current clip: its source rectangle
// over the clip detail's picture, its destination rectangle over the
// preview's output picture, the parameters panel in its column, and what
// the keyboard and the curve commands keep between messages.
//
// The editors hold plain pointers to what they edit. So that none of them
// outlives a deleted clip or effect, every way in (a message, a paint, a
// macro lookup) first binds them again from the root's current clip
// (Sync): it compares the pointers it holds with the live tree and follows
// none of them.

#include <cstdint>
#include <string_view>

#include "editors/compass.h"
#include "editors/parameters_panel.h"
#include "editors/rect_editor.h"
#include "editors/variable_commands.h"
#include "item/item.h"

namespace vellum {

class Canvas;
class Clip;
class VarItem;
class Workspace;

class WorkspaceEditors {
public:
    explicit WorkspaceEditors(Workspace& workspace);
    ~WorkspaceEditors();
    WorkspaceEditors(const WorkspaceEditors&) = delete;
    WorkspaceEditors& operator=(const WorkspaceEditors&) = delete;

    // Binds the editors to the current clip (the panel to its current
    // effect of the list the detail shows, when it has one); unbinds what
    // the tree no longer holds.
    void Sync();
    // Where the editors lie on the window; an empty rectangle hides one.
    void Place(const Rect& source_frame, const Rect& output_frame, const Rect& parameters);
    // After the regions: the editors over them.
    void Paint(Canvas& canvas);
    // Pointer messages inside an editor (or to the one holding the pointer)
    // and the keyboard's keys; false for what is left to the rest of the
    // window.
    bool Message(MainWindow* window, uint32_t message, int x, int y, WParam wparam,
                 ResultFlags* result);
    // Whether an editor holds the pointer for a drag.
    bool captured() const { return captured_ != nullptr; }

    RectEditor& source() { return source_; }
    RectEditor& destination() { return destination_; }
    ParametersPanel& panel() { return panel_; }
    CompassState& compass() { return compass_; }
    CurveClipboard& curve_clipboard() { return curves_; }
    // The rectangle the arrow keys move: the last one pressed, else the
    // destination.
    RectEditor* current_rect();

private:
    // What a live item is like, to tell it from another at the same address.
    struct BoundShape {
        int id = 0;
        int variables = 0;
        bool operator==(const BoundShape&) const = default;
    };
    static BoundShape ShapeOf(VarItem* item);

    bool Key(MainWindow* window, int key, int x, int y, ResultFlags* result);
    UIControl* EditorAt(int x, int y);

    Workspace& workspace_;
    RectEditor source_;
    RectEditor destination_;
    ParametersPanel panel_;
    CompassState compass_;
    CurveClipboard curves_;
    UIControl* captured_ = nullptr;
    RectEditor* last_rect_ = nullptr;
    // What the editors were bound to: compared, never followed.
    const void* bound_clip_ = nullptr;
    const void* bound_panel_owner_ = nullptr;
    BoundShape bound_clip_shape_;
    BoundShape bound_panel_shape_;
    bool shows_rects_ = false;
    bool hovered_ = false; // the pointer was over an editor at the last move
};

// The macro names of the rectangle editors ("r1", "r2", "r1.nw", ...) from
// the root of a tree the workspace holds; none for any other name.
UIControl* FindEditorObject(Clip& root, std::string_view name);

} // namespace vellum
