// The status line along the bottom, and the make's progress with its Stop at
// its right end.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "project/clip.h"
#include "view/control_view.h"
#include "view/theme.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

constexpr int kIdsMaking = 787;
constexpr int kIdsPointerF1ForHelp = 331;

} // namespace

void PaintStatusLine(Canvas& canvas, const Rect& status, const Rect& progress,
                     const ViewContext& view) {
    // Both strips are cleared first, so old text or an old bar never shows through.
    for (const Rect& r : {status, progress})
        if (!r.empty())
            canvas.FillRect(r, theme::kPanel);
    if (!status.empty()) {
        // The top border runs on over the progress strip when there is one, so the two read as one
        // line.
        canvas.DrawLine(status.left, status.top, progress.empty() ? status.right : progress.right,
                        status.top, theme::kBorder);
        const Rect text{status.left + theme::kGap, status.top, status.right - theme::kGap,
                        status.bottom};
        canvas.DrawText(std::string(view.status_text), text, 0x8024, theme::UiFont(),
                        TextStyle{theme::kText});
    }
    if (progress.empty())
        return;
    // A negative progress is read as no make running.
    if (view.make_progress < 0.0) {
        // While no make runs, its place tells how to get help on anything.
        const Rect hint{progress.left + theme::kGap, progress.top, progress.right - theme::kGap,
                        progress.bottom};
        const std::string text = StringById(kIdsPointerF1ForHelp);
        // The hint is left out entirely rather than clipped when the strip is too narrow for it.
        if (MeasureText(theme::SmallFont(), text).width <= hint.width())
            canvas.DrawText(text, hint, kTextRight | kTextVCenter | kTextSingleLine, theme::SmallFont(),
                            TextStyle{theme::kDimText});
        return;
    }
    canvas.DrawLine(progress.left, progress.top + 4, progress.left, progress.bottom - 4,
                    theme::kRaised);
    const double done = std::clamp(view.make_progress, 0.0, 1.0);
    const Rect bar = ProgressBarRect(progress);
    if (!bar.empty()) {
        canvas.FillRect(bar, theme::kField);
        Rect filled = bar;
        // The bar is rounded but the percentage is truncated: a width of 200 at 0.456 fills 91
        // pixels and reads "45 %".
        filled.right = bar.left + static_cast<int>(std::lround(bar.width() * done));
        if (!filled.empty())
            canvas.FillRect(filled, theme::kAccent);
        canvas.FrameRect(bar, theme::kBorder);
        char text[64];
        std::snprintf(text, sizeof text, "%s  %d %%", StringById(kIdsMaking).c_str(),
                      static_cast<int>(done * 100.0));
        canvas.DrawText(text, bar, 0x25, theme::SmallFont(), TextStyle{theme::kText});
    }
    // The make's Stop stands beside its bar while the make runs.
    UIControl* stop = view.root.controls().find(kCtlStop);
    // Stop is painted only when its control stands exactly where this strip's layout puts it.
    if (stop && stop->rect() == ProgressStopRect(progress)) {
        ControlState state = PointerState(view, kCtlStop);
        PaintViewControl(canvas, *stop, view, state);
    }
}

} // namespace vellum
