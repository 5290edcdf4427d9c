#pragma once
// The list of the selected clips: one row per clip of the selection (the
// current clip included), coloured by the colour coding of the selection and
// lightened where the row crosses the detail area, with the clip's info and
// mute boxes, its picture at its current time and its name. With nothing
// selected the list shows the three hints of an empty arrangement.

#include <vector>

#include "platform/geometry.h"

namespace vellum {

class Canvas;
class Clip;
class Surface;
class TimelineThumbnails;

struct SelectedRowsLayout {
    Rect list;               // where the rows go, top down
    Rect detail;             // the detail area: rows are lightened inside it
    int row_height = 20;
    bool info_boxes = true;  // "i", "A", "V" before each row
    bool normal_mode = true; // the label names the clip's current effect
};

// The clips the list shows, top down: the current clip first when the
// selection does not hold it, then the selection in its order.
std::vector<const Clip*> SelectedClips(const Clip& arrangement);

// The row colour of a clip: the background of 621, 622 or 623.
ColorRef SelectedRowColor(const Clip& arrangement, const Clip& clip);

// The rows that fit, in selection order; answers how many were drawn.
int PaintSelectedClipRows(Canvas& canvas, const SelectedRowsLayout& layout, const Clip& arrangement,
                          const TimelineThumbnails* thumbnails, Surface* background);

} // namespace vellum
