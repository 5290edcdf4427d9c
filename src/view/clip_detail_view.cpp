// Painted in full as the window grows; until then the region holds its place.

#include "platform/canvas.h"
#include "view/theme.h"
#include "view/workspace_view.h"

namespace vellum {

void PaintClipDetail(Canvas& canvas, const Rect& area, const ViewContext& view) {
    PaintPanel(canvas, area, "Clip");
    (void)view;
}

} // namespace vellum
