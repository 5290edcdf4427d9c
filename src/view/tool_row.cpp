// The row of controls under the menu bar: import and new clip, apply and
// undo, make and stop, the output's format, rate and preview scale, and at
// the right end the controls that belong to no region.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "view/control_view.h"
#include "view/theme.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

constexpr int kCtlVideoFormat = 356;
constexpr int kCtlFrameRate = 358;
constexpr int kIdsScale = 908;

} // namespace

std::string ViewControlText(const Clip& root, int id) {
    switch (id) {
    case kCtlVideoFormat:
        return StringById(root.header().video_format) + "  \u25BE";
    case kCtlFrameRate:
        return StringById(FrameRateById(root.header().frame_rate).id) + "  \u25BE";
    case kCtlScaleWorkspaceOutput: {
        char text[32];
        std::snprintf(text, sizeof text, "%d %%",
                      static_cast<int>(std::lround(const_cast<Clip&>(root).controls().scale_output() *
                                                   100.0)));
        return text;
    }
    default:
        return StringById(id);
    }
}

CaptionWidth ViewCaptionWidth(const Clip& root) {
    return [&root](int id) {
        const int w = MeasureText(theme::UiFont(), ViewControlText(root, id)).width;
        // Without a font system (no application object) a caption still
        // gets a usable width.
        return w > 0 ? w : 8 * static_cast<int>(ViewControlText(root, id).size());
    };
}

bool ControlEnabled(const ViewContext& view, int id) {
    switch (id) {
    case kCtlStop:
        return view.make_progress >= 0.0 || view.playing;
    default:
        return true;
    }
}

void PaintToolRow(Canvas& canvas, const Rect& area, const ViewContext& view) {
    if (area.empty())
        return;
    canvas.FillRect(area, theme::kPanel);
    canvas.DrawLine(area.left, area.bottom - 1, area.right, area.bottom - 1, theme::kBorder);
    const CaptionWidth width = ViewCaptionWidth(view.root);
    for (int x : ToolRowSeparators(area, width))
        canvas.DrawLine(x, area.top + 10, x, area.bottom - 10, theme::kRaised);

    for (const PlacedControl& placed : PlaceToolRow(area, width)) {
        UIControl* control = view.root.controls().find(placed.id);
        // The placement is the layout's; a control moved since (the make's
        // Stop beside the progress bar) is painted where it is now.
        if (!control || control->rect() != placed.rect)
            continue;
        ControlState state = PointerState(view, placed.id);
        state.disabled = !ControlEnabled(view, placed.id);
        if (placed.id == kCtlVideoFormat || placed.id == kCtlFrameRate)
            state.text = ViewControlText(view.root, placed.id);
        if (placed.id != kCtlScaleWorkspaceOutput) {
            PaintViewControl(canvas, *control, view, state);
            continue;
        }
        // Scale Workspace Output is a slider: the filled part shows the
        // scale, a press or drag across it sets it.
        state.text = StringById(kIdsScale) + "  " + ViewControlText(view.root, placed.id);
        PaintViewControl(canvas, *control, view, state);
        const Rect r = control->rect();
        const double scale = view.root.controls().scale_output();
        const Rect track{r.left + 6, r.bottom - 5, r.right - 6, r.bottom - 3};
        if (!track.empty()) {
            canvas.FillRect(track, theme::kBorder);
            Rect filled = track;
            filled.right = track.left + static_cast<int>(std::lround(track.width() * scale));
            canvas.FillRect(filled, theme::kAccent);
        }
    }
}

double ScaleAtPointer(const Rect& slider, int x) {
    if (slider.width() <= 12)
        return 1.0;
    const double t = static_cast<double>(x - (slider.left + 6)) / (slider.width() - 12);
    return std::clamp(t, kScaleOutputMin, kScaleOutputMax);
}

} // namespace vellum
