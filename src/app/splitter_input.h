#pragma once
// The pointer on the borders between the window's regions: hovering one
// shows the resize cursor, a light line and a status text; a drag moves it
// (Esc puts it back); a double click gives it its default place. The shares
// it sets are the workspace's LayoutSplits, which the window remembers with
// its placement.

#include <cstdint>
#include <string>

#include "item/item.h"
#include "view/splitters.h"
#include "view/workspace_layout.h"

namespace vellum {

class MainWindow;
class Workspace;

class SplitterInput {
public:
    explicit SplitterInput(Workspace& workspace);

    // A pointer or key message of the main window: handled here while it lies
    // on a splitter or a drag begun here goes on. Answers whether it was
    // handled, with the flags in *result.
    bool Message(MainWindow* window, uint32_t message, int x, int y, WParam wparam,
                 ResultFlags* result);

    // The splitter the pointer is over or drags (kNone when none).
    Splitter lit() const { return drag_ != Splitter::kNone ? drag_ : hover_; }
    bool dragging() const { return drag_ != Splitter::kNone; }

private:
    // Puts the splits in place and repaints when they changed.
    ResultFlags Apply(const LayoutSplits& splits);
    ResultFlags SetHover(Splitter which);

    Workspace& workspace_;
    Splitter hover_ = Splitter::kNone;
    Splitter drag_ = Splitter::kNone;
    int press_ = 0;       // the pointer's x or y at the press
    int border_ = 0;      // the border's x or y at the press
    LayoutSplits before_; // what Esc puts back
};

// The splits kept in the user's profile file beside the window's placement;
// the defaults when it holds none. What is read is held usable.
LayoutSplits LoadLayoutSplits(const std::string& file);
bool SaveLayoutSplits(const std::string& file, const LayoutSplits& splits);

} // namespace vellum
