/*
 * Paints the main window region by region over a ground fill, in the order of the layout. It also
 * holds two helpers the regions share: a framed panel with a heading, and an aspect-keeping fit.
 * When the info browser is open it takes the place of the parameters and is painted last, so it
 * lies over every region.
 */
#include "view/workspace_view.h"

#include <algorithm>
#include <string>

#include "item/item.h"
#include "platform/canvas.h"
#include "view/theme.h"

namespace vellum {

void PaintWorkspace(Canvas& canvas, const WorkspaceLayout& layout, const ViewContext& view) {
    canvas.FillRect(layout.client, theme::kGround);
    PaintToolRow(canvas, layout.tool_row, view);
    PaintClipDetail(canvas, layout.detail, view);
    PaintPreview(canvas, layout.preview, view);
    if (!view.help_pane)
        PaintParameters(canvas, layout.params, view);
    PaintTimeline(canvas, layout.timeline, view);
    PaintStatusLine(canvas, layout.status, layout.progress, view);
    if (view.help_pane)
        view.help_pane->Paint(&canvas, PaintArgs{});
}

Rect PaintPanel(Canvas& canvas, const Rect& area, std::string_view title) {
    if (area.empty())
        return Rect{};
    canvas.FillRect(area, theme::kPanel);
    canvas.FrameRect(area, theme::kBorder);
    const int heading = 22;
    Rect text{area.left + theme::kGap, area.top, area.right - theme::kGap,
              std::min(area.bottom, area.top + heading)};
    canvas.DrawText(std::string(title), text, 0x8024 /* left, v-centre, one line, ellipsis */,
                    theme::SmallFont(), TextStyle{theme::kDimText});
    // The area below the heading is inset one pixel on each side and at the bottom, so a region's
    // contents do not paint over the frame.
    Rect rest{area.left + 1, text.bottom, area.right - 1, area.bottom - 1};
    return rest.empty() ? Rect{} : rest;
}

Rect FitRect(const Rect& area, int width, int height) {
    if (area.empty() || width <= 0 || height <= 0)
        return Rect{};
    const long long aw = area.width(), ah = area.height();
    // The picture first fills the width; if that makes it too tall, it fills the height instead.
    // The 64-bit products keep aw * height from overflowing. For example, 1920x1080 in 400x300
    // gives 400x225, centred 37 pixels down.
    long long w = aw, h = aw * height / width;
    if (h > ah) {
        h = ah;
        w = ah * width / height;
    }
    // A very thin picture still gets at least one pixel each way rather than an empty rectangle.
    w = std::max<long long>(w, 1);
    h = std::max<long long>(h, 1);
    const int left = area.left + static_cast<int>((aw - w) / 2);
    const int top = area.top + static_cast<int>((ah - h) / 2);
    return Rect{left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
}

} // namespace vellum
