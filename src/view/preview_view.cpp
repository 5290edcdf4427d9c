// The composite preview: the last picture the worker made, fitted into the
// region keeping its aspect and scaled down further by "Scale Workspace
// Output", on a darker ground.

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "view/theme.h"
#include "view/workspace_view.h"

namespace vellum {

void PaintPreview(Canvas& canvas, const Rect& area, const ViewContext& view) {
    const Rect inside = PaintPanel(canvas, area, "Preview");
    if (inside.empty())
        return;
    const Rect stage{inside.left + theme::kGap, inside.top, inside.right - theme::kGap,
                     inside.bottom - theme::kGap};
    if (stage.empty())
        return;
    canvas.FillRect(stage, theme::kGround);
    Surface* frame = view.preview_frame;
    if (!frame)
        return;
    Rect fit = FitRect(stage, frame->width(), frame->height());
    const double scale = view.root.controls().scale_output();
    if (scale < 1.0 && !fit.empty()) {
        const int w = std::max(1, static_cast<int>(std::lround(fit.width() * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(fit.height() * scale)));
        const int left = fit.left + (fit.width() - w) / 2;
        const int top = fit.top + (fit.height() - h) / 2;
        fit = Rect{left, top, left + w, top + h};
    }
    canvas.Stretch(*frame, Rect{0, 0, frame->width(), frame->height()}, fit);
}

} // namespace vellum
