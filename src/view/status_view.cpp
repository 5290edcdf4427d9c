// The status line along the bottom, and the make's progress at its right end.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "view/theme.h"
#include "view/workspace_view.h"

namespace vellum {

void PaintStatusLine(Canvas& canvas, const Rect& status, const Rect& progress,
                     const ViewContext& view) {
    for (const Rect& r : {status, progress})
        if (!r.empty())
            canvas.FillRect(r, theme::kPanel);
    if (!status.empty()) {
        canvas.DrawLine(status.left, status.top, progress.empty() ? status.right : progress.right,
                        status.top, theme::kBorder);
        const Rect text{status.left + theme::kGap, status.top, status.right - theme::kGap,
                        status.bottom};
        canvas.DrawText(std::string(view.status_text), text, 0x8024, theme::UiFont(),
                        TextStyle{theme::kText});
    }
    if (progress.empty() || view.make_progress < 0.0)
        return;
    const double done = std::clamp(view.make_progress, 0.0, 1.0);
    const Rect bar{progress.left + theme::kGap, progress.top + 6, progress.right - theme::kGap,
                   progress.bottom - 6};
    if (bar.empty())
        return;
    canvas.FillRect(bar, theme::kGround);
    Rect filled = bar;
    filled.right = bar.left + static_cast<int>(std::lround(bar.width() * done));
    if (!filled.empty())
        canvas.FillRect(filled, theme::kAccent);
    char text[32];
    std::snprintf(text, sizeof text, "Making %d %%", static_cast<int>(done * 100.0));
    canvas.DrawText(text, bar, 0x25, theme::SmallFont(), TextStyle{theme::kText});
}

} // namespace vellum
