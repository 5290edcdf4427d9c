// The parameters column: the values of the current effect (of the list the
// clip detail shows) or else of the current clip, at the current time, as a
// read-only list. The parameters panel, when it comes, takes over the list's
// rectangle (ComputeParametersGeometry(...).list).

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "platform/string_table.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "variables/variable.h"
#include "variables/variable_table.h"
#include "variables/var_item.h"
#include "view/control_view.h"
#include "view/theme.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

// The panel's title: the same word as the parameters control.
constexpr int kIdsParametersTitle = 124;

std::string ValueText(const Variable& v, double value) {
    char text[48];
    if (v.flags() & kVarSwitch)
        return value != 0.0 ? "On" : "Off";
    if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e9)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

VarItem* ParametersOwner(const ViewContext& view, std::string* title) {
    Clip& root = view.root;
    Clip* clip = root.current_clip();
    Clip& owner = clip ? *clip : root;
    VarItem* effect =
        view.detail_shows_audio ? owner.current_audio_effect() : owner.current_video_effect();
    if (effect) {
        if (title)
            *title = StringById(effect->GetID());
        return effect;
    }
    if (title)
        *title = clip ? HeaderText(clip->header().name) : std::string();
    return clip;
}

void PaintParameters(Canvas& canvas, const Rect& area, const ViewContext& view) {
    const Rect inside = PaintPanel(canvas, area, StringById(kIdsParametersTitle));
    if (inside.empty())
        return;
    const ParametersGeometry g = ComputeParametersGeometry(area);
    std::string title;
    VarItem* owner = ParametersOwner(view, &title);
    if (!g.heading.empty())
        canvas.DrawText(owner ? title : StringById(784), g.heading, 0x8024, theme::TitleFont(),
                        TextStyle{owner ? theme::kText : theme::kDimText});
    if (!owner || g.list.empty() || view.parameters_panel)
        return;

    const VariableTable& table = owner->variables();
    const int t = owner->time();
    const int h = g.row_height;
    int y = g.list.top;
    int shown = 0;
    const int value_width = std::min(96, g.list.width() / 3);
    for (int i = 0; i < table.count() && y + h <= g.list.bottom; ++i) {
        const Variable* v = table.at(i);
        if (!v)
            continue;
        const Rect row{g.list.left, y, g.list.right, y + h};
        if (!v->is_heading() && !v->has_value())
            continue;
        // A heading with no room for a row under it is left out.
        if (v->is_heading() && y + 2 * h > g.list.bottom)
            break;
        if (v->is_heading()) {
            canvas.DrawText(v->display_name(), Rect{row.left, row.top + 4, row.right, row.bottom},
                            0x8024, theme::SmallFont(), TextStyle{theme::kDimText});
            canvas.DrawLine(row.left, row.bottom - 1, row.right, row.bottom - 1, theme::kRaised);
            y += h;
            continue;
        }
        if (shown++ % 2 == 0)
            canvas.FillRect(row, MixColor(theme::kPanel, theme::kField, 0.6));
        const bool keyed = v->key_at(t);
        // A key frame at the current time is marked before the name.
        if (keyed) {
            const int cx = row.left + 6, cy = (row.top + row.bottom) / 2;
            for (int d = 0; d <= 3; ++d)
                canvas.FillRect(Rect{cx - 3 + d, cy - d, cx + 4 - d, cy + d + 1}, theme::kAccent);
        }
        const Rect name{row.left + 14, row.top, row.right - value_width - theme::kGap, row.bottom};
        canvas.DrawText(v->display_name(), name, 0x8024, theme::UiFont(), TextStyle{theme::kText});
        const Rect value{row.right - value_width, row.top, row.right - theme::kInset, row.bottom};
        canvas.DrawText(ValueText(*v, v->value_at(t)), value, 0x8026, theme::MonoFont(),
                        TextStyle{theme::kText});
        y += h;
    }
}

} // namespace vellum
