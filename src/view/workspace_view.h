#pragma once
// The main window's picture: every region of the WorkspaceLayout painted in
// turn from the root clip and what the interface thread holds. Painting runs
// on the interface thread and reads only the model (kept still by the edit
// gate while a job runs) and surfaces the interface thread owns.

#include <string_view>

#include "view/workspace_layout.h"

namespace vellum {

class Canvas;
class Clip;
class MediaEngine;
class Surface;

struct ViewContext {
    explicit ViewContext(Clip& r) : root(r) {}

    Clip& root;
    MediaEngine* engine = nullptr;     // skin pictures; none in tests without one
    Surface* preview_frame = nullptr;  // the last composite taken from the worker; none yet
    int preview_time = 0;              // the time that composite shows
    std::string_view status_text;
    double make_progress = -1.0;       // 0..1 while a make runs, else negative
    bool playing = false;
    // Frames the last (or the running) playing showed and dropped.
    unsigned long long frames_shown = 0;
    unsigned long long frames_dropped = 0;
};

void PaintWorkspace(Canvas& canvas, const WorkspaceLayout& layout, const ViewContext& view);

// The regions, each painting only inside its rectangle.
void PaintToolRow(Canvas& canvas, const Rect& area, const ViewContext& view);
void PaintClipDetail(Canvas& canvas, const Rect& area, const ViewContext& view);
void PaintPreview(Canvas& canvas, const Rect& area, const ViewContext& view);
void PaintParameters(Canvas& canvas, const Rect& area, const ViewContext& view);
void PaintTimeline(Canvas& canvas, const Rect& area, const ViewContext& view);
void PaintStatusLine(Canvas& canvas, const Rect& status, const Rect& progress,
                     const ViewContext& view);

// A region's frame and heading, shared by the regions that have one;
// answers the area left below the heading.
Rect PaintPanel(Canvas& canvas, const Rect& area, std::string_view title);

// Where a picture of the given size lies when fitted into `area` keeping its
// aspect (centred, letterboxed); empty when either is empty.
Rect FitRect(const Rect& area, int width, int height);

} // namespace vellum
