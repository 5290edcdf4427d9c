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

// The smallest size each region keeps, in pixels of a 1024 x 768 window:
// the shares are held where these fit there, so a layout made on a large
// screen stays usable on a small one.
inline constexpr int kMinDetailWidth = 180;
inline constexpr int kMinPreviewWidth = 320;
inline constexpr int kMinParamsWidth = 200;
inline constexpr int kMinUpperHeight = 220;
inline constexpr int kMinTimelineHeight = 200;

// The band a press grabs the splitter in; empty when one of the regions it
// divides has no room.
Rect SplitterRect(const WorkspaceLayout& layout, Splitter which);
// The splitter under the point (kNone when none).
Splitter SplitterAt(const WorkspaceLayout& layout, int x, int y);
// Whether the splitter moves the pointer left and right (else up and down).
inline bool SplitterIsVertical(Splitter which) {
    return which == Splitter::kDetail || which == Splitter::kParams;
}

// The shares held inside what keeps every region usable; anything that is
// no number goes back to its default.
LayoutSplits ClampLayoutSplits(const LayoutSplits& splits);
// The splits with the splitter's border put at `position` (an x for the
// vertical ones, a y for the time line's) in the client rectangle, clamped.
LayoutSplits MoveSplitter(const Rect& client, const LayoutSplits& splits, Splitter which,
                          int position);
// Where the splitter's border lies now (an x or a y).
int SplitterPosition(const WorkspaceLayout& layout, Splitter which);
// The splits with the one splitter back at its default share.
LayoutSplits ResetSplitter(const LayoutSplits& splits, Splitter which);

// A light line along the border of the splitter the pointer is over or drags.
void PaintSplitterHighlight(Canvas& canvas, const WorkspaceLayout& layout, Splitter which);

} // namespace vellum
