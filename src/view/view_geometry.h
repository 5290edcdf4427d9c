#pragma once
// Where the clip's controls and the pictures lie inside the regions of the
// main window (all but the time line, which places its own). The painters
// and the pointer's hit tests both work from these functions, so a press
// always finds what was drawn under it.

#include <functional>
#include <vector>

#include "platform/geometry.h"
#include "view/workspace_layout.h"

namespace vellum {

class ClipControls;

// One control of the clip and the rectangle it was given.
struct PlacedControl {
    int id = 0;
    Rect rect;
};

// How wide a control's caption needs its button to be (text and padding);
// the tool row asks this for each of its controls.
using CaptionWidth = std::function<int(int control_id)>;

// The tool row: groups of buttons from the left, the ones without a natural
// place at the right end. A group that does not fit is left out whole.
std::vector<PlacedControl> PlaceToolRow(const Rect& row, CaptionWidth width);
// The separators between the tool row's groups (x positions).
std::vector<int> ToolRowSeparators(const Rect& row, CaptionWidth width);

// The clip detail, top to bottom.
struct DetailGeometry {
    Rect heading;   // type icon, name, info button
    Rect type_icon; // 207
    Rect name;
    Rect info;      // 367
    Rect frame_area; // where the source frame is fitted (rectangle editor r1)
    Rect mute_audio; // 368
    Rect mute_video; // 369
    Rect times;      // start, length, offset of the clip (344, 345, 382)
    Rect start_time, size, offset;
    Rect title, author, copyright;             // 544, 545, 363: the whole row
    Rect title_value, author_value, copyright_value; // the field of each row
    Rect audio_tab, video_tab;                 // 361, 362
    Rect add_audio_effect, add_video_effect;  // 365, 366
    Rect effect_list;
    int effect_row_height = 20;
};
DetailGeometry ComputeDetailGeometry(const Rect& detail);

// The preview: the stage where the composite is fitted, the transport row
// under it, and the four corner items.
struct PreviewGeometry {
    Rect stage;
    Rect transport;
    Rect backward;    // 347
    Rect global_time; // 346
    Rect forward;     // 348
    Rect corners[4];  // 497 NW, 498 NE, 499 SW, 500 SE
};
PreviewGeometry ComputePreviewGeometry(const Rect& preview);
// Where the output frame of the given size is shown on the stage: fitted and
// scaled down by "Scale Workspace Output" around the stage's centre.
Rect OutputFrameScreenRect(const Rect& stage, int width, int height, double scale);

// The parameters column: a heading naming whose values are listed, and the
// list (the parameters panel takes this rectangle over).
struct ParametersGeometry {
    Rect heading;
    Rect list;
    int row_height = 20;
};
ParametersGeometry ComputeParametersGeometry(const Rect& params);

// The make's Stop beside its progress bar at the status line's right end.
Rect ProgressStopRect(const Rect& progress);
Rect ProgressBarRect(const Rect& progress);

// Every control this module places, for the window's layout; controls
// outside the list keep the rectangles others give them.
std::vector<PlacedControl> PlaceViewControls(const WorkspaceLayout& layout, CaptionWidth width);

// Gives the placed controls their rectangles; answers the ones that got one
// (a control the window is too small for is left out).
std::vector<PlacedControl> ApplyPlacement(ClipControls& controls,
                                          const std::vector<PlacedControl>& placed);
// Whether the control with this id was placed at this rectangle.
bool IsPlaced(const std::vector<PlacedControl>& placed, int id, const Rect& rect);

} // namespace vellum
