#pragma once
// The main window's picture: every region of the WorkspaceLayout painted in
// turn from the root clip and what the interface thread holds. Painting runs
// on the interface thread and reads only the model (kept still by the edit
// gate while a job runs) and surfaces the interface thread owns.

#include <string>
#include <string_view>
#include <vector>

#include "view/view_geometry.h"
#include "view/workspace_layout.h"

namespace vellum {

class Canvas;
class Clip;
class MediaEngine;
class Surface;
struct TimelineState;
class TimelineThumbnails;
class UIItem;

struct ViewContext {
    explicit ViewContext(Clip& r) : root(r) {}

    Clip& root;
    MediaEngine* engine = nullptr;     // skin pictures; none in tests without one
    Surface* preview_frame = nullptr;  // the last composite taken from the worker; none yet
    int preview_time = 0;              // the time that composite shows
    std::string_view status_text;
    double make_progress = -1.0;       // 0..1 while a make runs, else negative
    bool playing = false;

    // The pointer over the clip's controls: the one under it and the one it
    // pressed (0: none).
    int hover_control = 0;
    int pressed_control = 0;
    // The controls the window placed for this paint; a control not among
    // them is not painted (none: every control is painted where it is).
    const std::vector<PlacedControl>* placed = nullptr;
    // The clip detail: the current clip's last picture as the worker left it
    // (a copy the interface thread owns; none yet), which effect list shows.
    Surface* source_frame = nullptr;
    bool detail_shows_audio = false;
    // Where the current clip was drawn in the last composite (output picture
    // pixels); empty when it was not drawn.
    Rect current_destination;
    // The parameters panel paints the column's list itself (only the frame
    // and heading are painted here then).
    bool parameters_panel = false;
    const TimelineState* timeline = nullptr;        // lane scroll; none: the top
    const TimelineThumbnails* thumbnails = nullptr; // the clips' small pictures; none: placeholders
    // Frames the last (or the running) playing showed and dropped.
    unsigned long long frames_shown = 0;
    unsigned long long frames_dropped = 0;
    // The info browser while it is open: it paints itself (laid out over the
    // parameters column) in place of the parameters, after every region.
    UIItem* help_pane = nullptr;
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

// What a control of the window shows: its caption, or for the output's
// format, rate and scale their values.
std::string ViewControlText(const Clip& root, int id);
// The width of that text in the window's font, for the tool row's layout.
CaptionWidth ViewCaptionWidth(const Clip& root);
// Whether the control can act now (Stop only while something runs).
bool ControlEnabled(const ViewContext& view, int id);
// The output scale for a pointer at x over the scale slider.
double ScaleAtPointer(const Rect& slider, int x);

// Where the clip detail shows the current clip's picture (fitted into the
// frame area); the source rectangle editor lies over exactly this.
Rect SourceFrameScreenRect(const Rect& frame_area, const Surface* frame);

// Where the preview shows the output picture (the destination rectangle
// editor lies over exactly this); empty before the first composite.
Rect PreviewOutputRect(const Rect& preview, const ViewContext& view);
// The global time as the transport shows it: "0:00:01.250".
std::string GlobalTimeText(int ms);

// A region's frame and heading, shared by the regions that have one;
// answers the area left below the heading.
Rect PaintPanel(Canvas& canvas, const Rect& area, std::string_view title);

// Where a picture of the given size lies when fitted into `area` keeping its
// aspect (centred, letterboxed); empty when either is empty.
Rect FitRect(const Rect& area, int width, int height);

} // namespace vellum
