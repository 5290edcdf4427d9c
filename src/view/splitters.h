#pragma once
// The borders between the regions that the pointer can drag: clip detail |
// preview, preview | parameters, and the upper band | time line. Each moves
// one share of LayoutSplits; the hit test, the drag and the highlight all
// work from the same WorkspaceLayout, so what lights up is what a press
// takes.

#include "platform/geometry.h"
#include "view/workspace_layout.h"

namespace vellum {

class Canvas;

enum class Splitter {
    kNone,
    kDetail,   // between the clip detail and the preview (detail_share)
    kParams,   // between the preview and the parameters (params_share)
    kTimeline, // between the upper band and the time line (upper_share)
};

// Pixels either side of a border that still grab it.
inline constexpr int kSplitterGrab = 3;

// The smallest size each region keeps when the window has room for it, so
// that whatever the borders were set to the regions stay usable (all of
// them fit a 1024 x 768 window). The default shares are always allowed.
inline constexpr int kMinDetailWidth = 224;
inline constexpr int kMinPreviewWidth = 320;
inline constexpr int kMinParamsWidth = 200;
inline constexpr int kMinUpperHeight = 336;
inline constexpr int kMinTimelineHeight = 160;

// The band a press grabs the splitter in; empty when one of the regions it
// divides has no room.
Rect SplitterRect(const WorkspaceLayout& layout, Splitter which);
// The splitter under the point (kNone when none).
Splitter SplitterAt(const WorkspaceLayout& layout, int x, int y);
// Whether the splitter moves the pointer left and right (else up and down).
inline bool SplitterIsVertical(Splitter which) {
    return which == Splitter::kDetail || which == Splitter::kParams;
}

// The shares as read from a file held to what a layout can use: anything
// that is no number goes back to its default, and the regions divide the
// width between them.
LayoutSplits ClampLayoutSplits(const LayoutSplits& splits);
// The shares the regions are shown with in the client rectangle: a share
// that would leave a region below its smallest size there moves until it
// does not, but never past its default.
LayoutSplits FitLayoutSplits(const Rect& client, const LayoutSplits& splits);
// The splits with the splitter's border put at `position` (an x for the
// vertical ones, a y for the time line's) in the client rectangle, fitted
// to it.
LayoutSplits MoveSplitter(const Rect& client, const LayoutSplits& splits, Splitter which,
                          int position);
// Where the splitter's border lies now (an x or a y).
int SplitterPosition(const WorkspaceLayout& layout, Splitter which);
// The splits with the one splitter back at its default share.
LayoutSplits ResetSplitter(const LayoutSplits& splits, Splitter which);

// A light line along the border of the splitter the pointer is over or drags.
void PaintSplitterHighlight(Canvas& canvas, const WorkspaceLayout& layout, Splitter which);

} // namespace vellum
