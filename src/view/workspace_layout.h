#pragma once
// Where each region of the main window lies for a client size. Every painter
// and every hit test works from one WorkspaceLayout, so what is drawn and
// what a press finds cannot disagree.
//
//   tool row                                   (fixed height)
//   clip detail | preview | parameters         (upper band)
//   time line: rulers, make strip, lanes, scroller
//   status line                    | progress   (fixed height)

#include "platform/geometry.h"

namespace vellum {

// The shares the splitters set; remembered with the window.
struct LayoutSplits {
    double upper_share = 0.55;  // of the height between tool row and status line
    double detail_share = 0.22; // of the width
    double params_share = 0.25; // of the width
};

struct WorkspaceLayout {
    Rect client;
    Rect tool_row;
    Rect detail;
    Rect preview;
    Rect params;
    Rect timeline;
    Rect status;   // the status text
    Rect progress; // the make's progress and its Stop, at the status line's right end
};

// Regions for a client rectangle; each is empty when the window is too small
// for it, never negative or overlapping another.
WorkspaceLayout ComputeWorkspaceLayout(const Rect& client, const LayoutSplits& splits = {});

} // namespace vellum
