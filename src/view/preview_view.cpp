// The composite preview: the last picture the worker made, fitted into the
// stage keeping its aspect and scaled down further by "Scale Workspace
// Output", on a darker ground; the current clip's destination outlined on
// it; the transport and the time under it; the corner items in its corners.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "view/control_view.h"
#include "view/theme.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

constexpr int kCtlGlobalTime = 346;
constexpr int kIdsPreview = 907;

// A corner item: two short strokes along the stage's edges, brighter under
// the pointer.
void PaintCorner(Canvas& canvas, const Rect& r, int corner, bool hover) {
    // An empty rectangle paints nothing, which is also how an unplaced corner control comes out.
    if (r.empty())
        return;
    const ColorRef c = hover ? theme::kAccent : theme::kDimText;
    // The index picks the corner: 0 is top left, 1 top right, 2 bottom left and 3 bottom right.
    const bool left = corner == 0 || corner == 2;
    const bool top = corner == 0 || corner == 1;
    // Each stroke starts 2 pixels in from the corner. The right and bottom edges are exclusive,
    // hence the 3: with r.right = 50 the vertical stroke stands in column 47.
    const int x = left ? r.left + 2 : r.right - 3;
    const int y = top ? r.top + 2 : r.bottom - 3;
    // Each stroke is the box's width less 6 pixels, never under 4: a 20-pixel box gives 14.
    const int len = std::max(4, r.width() - 6);
    // The horizontal stroke runs inward from x. On a right corner it ends at x inclusive, so x =
    // 47 and len = 14 fill columns 34 to 47.
    canvas.FillRect(Rect{left ? x : x - len + 1, y, left ? x + len : x + 1, y + 1}, c);
    canvas.FillRect(Rect{x, top ? y : y - len + 1, x + 1, top ? y + len : y + 1}, c);
}

} // namespace

// Formats as [-]h:mm:ss.mmm, with the hours unbounded. For example, -3723004 gives "-1:02:03.004".
// The int is widened before llabs, so INT_MIN has a positive value to take.
std::string GlobalTimeText(int ms) {
    const bool negative = ms < 0;
    const long long v = std::llabs(static_cast<long long>(ms));
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", negative ? "-" : "",
                  v / 3600000, (v / 60000) % 60, (v / 1000) % 60, v % 1000);
    return text;
}

// With no frame there is nothing to place, so the answer is empty. Given the same area, it matches
// the rectangle PaintPreview draws the picture into, since both fit the frame into the stage of
// that area at the workspace output scale.
Rect PreviewOutputRect(const Rect& preview, const ViewContext& view) {
    const Surface* frame = view.preview_frame;
    if (!frame)
        return Rect{};
    return OutputFrameScreenRect(ComputePreviewGeometry(preview).stage, frame->width(),
                                 frame->height(), view.root.controls().scale_output());
}

void PaintPreview(Canvas& canvas, const Rect& area, const ViewContext& view) {
    // The panel's inside is used only as an emptiness test. The geometry below is worked out from
    // the whole area, as PreviewOutputRect does.
    const Rect inside = PaintPanel(canvas, area, StringById(kIdsPreview));
    if (inside.empty())
        return;
    const PreviewGeometry g = ComputePreviewGeometry(area);
    Surface* frame = view.preview_frame;

    // The output's size and the scale it is shown at, in the heading.
    if (frame) {
        char text[64];
        // The heading shows the output size and the scale: a 1920 × 1080 output at scale 0.5 reads
        // "1920 × 1080   50 %".
        std::snprintf(text, sizeof text, "%d \u00D7 %d   %d %%", frame->width(), frame->height(),
                      static_cast<int>(std::lround(view.root.controls().scale_output() * 100.0)));
        const Rect heading{area.left + theme::kGap, area.top, area.right - theme::kGap,
                           std::min(area.bottom, area.top + 22)};
        canvas.DrawText(text, heading, 0x8026, theme::SmallFont(), TextStyle{theme::kDimText});
    }

    if (!g.stage.empty()) {
        // The stage is filled first so that the bands the fitted picture leaves show the stage
        // colour.
        canvas.FillRect(g.stage, theme::kStage);
        const Rect shown = PreviewOutputRect(area, view);
        if (frame && !shown.empty()) {
            canvas.Stretch(*frame, Rect{0, 0, frame->width(), frame->height()}, shown);
            // The border is one pixel outside the picture, so it never covers any of it.
            canvas.FrameRect(Rect{shown.left - 1, shown.top - 1, shown.right + 1, shown.bottom + 1},
                             theme::kBorder);
            // Where the current clip lands; the destination rectangle editor
            // takes this place over.
            const Rect& d = view.current_destination;
            // The zero checks keep the sx and sy divisions below from dividing by zero.
            if (!d.empty() && frame->width() > 0 && frame->height() > 0) {
                // Maps a frame column to the screen. The product is taken in long long so large
                // frames cannot overflow int. With shown spanning 100..580 and a 1920-wide frame,
                // x = 960 gives 100 + 960*480/1920 = 340.
                auto sx = [&](int x) {
                    return shown.left + static_cast<int>(static_cast<long long>(x) *
                                                         shown.width() / frame->width());
                };
                auto sy = [&](int y) {
                    return shown.top + static_cast<int>(static_cast<long long>(y) *
                                                        shown.height() / frame->height());
                };
                // The outline is clipped to the stage, so a destination reaching past the frame is
                // not drawn beyond the stage.
                const Rect outline =
                    Intersect(Rect{sx(d.left), sy(d.top), sx(d.right), sy(d.bottom)}, g.stage);
                if (!outline.empty())
                    canvas.FrameRect(outline, theme::kAccent);
            }
        }
        // Controls 497 to 500 are the four corners in the order PaintCorner expects. Each is drawn
        // only when no placement list is given or IsPlaced accepts its rectangle, and it is lit
        // while hovered.
        for (int i = 0; i < 4; ++i) {
            const UIControl* corner = view.root.controls().find(497 + i);
            if (corner && (!view.placed || IsPlaced(*view.placed, 497 + i, corner->rect())))
                PaintCorner(canvas, corner->rect(), i, view.hover_control == 497 + i);
        }
    }

    // The transport is drawn as three controls: back (347), the running time, and forward (348).
    if (!g.transport.empty()) {
        ControlState back = PointerState(view, 347);
        back.text = "\u25C0\u25C0";
        PaintViewControl(canvas, 347, view, back);
        ControlState time = PointerState(view, kCtlGlobalTime);
        time.text = GlobalTimeText(view.root.time());
        // The time uses mono, so its digits do not shift while it runs.
        time.mono = true;
        PaintViewControl(canvas, kCtlGlobalTime, view, time);
        ControlState forward = PointerState(view, 348);
        forward.text = "\u25B6\u25B6";
        PaintViewControl(canvas, 348, view, forward);
    }
}

} // namespace vellum
