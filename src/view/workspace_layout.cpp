/*
 * Splits a client rectangle into regions in a fixed order. The tool row and the status line take
 * fixed heights at the top and bottom, and the status line is shared between its text and a
 * progress area at its right end. The height left between them is divided into the upper band and
 * the time line by the upper share. The upper band is then cut across into detail, preview and
 * parameters, and any region that comes out empty is reset to Rect{}.
 */
#include "view/workspace_layout.h"

#include <algorithm>
#include <cmath>

#include "view/theme.h"

namespace vellum {

namespace {

constexpr int kProgressWidth = 280;
constexpr int kMinUpper = 120;
constexpr int kMinTimeline = 120;

// A share that is not above zero gives 0; the negated comparison also catches NaN. A share above 1
// counts as 1, so 0.55 of 400 rounds to 220.
int Share(int total, double share) {
    if (!(share > 0.0))
        return 0;
    return static_cast<int>(std::lround(total * std::min(share, 1.0)));
}

Rect Band(const Rect& client, int top, int bottom) {
    Rect r{client.left, top, client.right, bottom};
    return r.empty() ? Rect{} : r;
}

} // namespace

WorkspaceLayout ComputeWorkspaceLayout(const Rect& client, const LayoutSplits& splits) {
    WorkspaceLayout out;
    out.client = client;
    if (client.empty())
        return out;

    const int tool_bottom = std::min(client.bottom, client.top + theme::kToolRowHeight);
    const int status_top = std::max(tool_bottom, client.bottom - theme::kStatusHeight);
    out.tool_row = Band(client, client.top, tool_bottom);
    const Rect status_band = Band(client, status_top, client.bottom);
    // The progress area takes at most a third of the status width: at 600 wide it is min(280, 200)
    // = 200.
    const int progress_width = std::min(kProgressWidth, status_band.width() / 3);
    out.status = status_band;
    out.progress = status_band;
    out.status.right = status_band.right - progress_width;
    out.progress.left = out.status.right;
    if (out.status.empty())
        out.status = Rect{};
    if (out.progress.empty())
        out.progress = Rect{};

    const int middle = status_top - tool_bottom;
    int upper = Share(middle, splits.upper_share);
    // The minimums apply only when the middle can hold both. With a middle of 300 and a share of
    // 0.1, the 30 is raised to 120, leaving 180 for the time line. Below 240 the computed share
    // stands.
    if (middle >= kMinUpper + kMinTimeline)
        upper = std::clamp(upper, kMinUpper, middle - kMinTimeline);
    const int split_y = tool_bottom + std::clamp(upper, 0, middle);
    out.timeline = Band(client, split_y, status_top);

    const Rect upper_band = Band(client, tool_bottom, split_y);
    if (!upper_band.empty()) {
        const int width = upper_band.width();
        const int detail = std::clamp(Share(width, splits.detail_share), 0, width);
        // Parameters get at most what the detail leaves, so the preview between them is never
        // negative. For example, a width of 1000 gives detail 220, parameters 250 and preview 530.
        const int params = std::clamp(Share(width, splits.params_share), 0, width - detail);
        out.detail = Rect{upper_band.left, upper_band.top, upper_band.left + detail, upper_band.bottom};
        out.params = Rect{upper_band.right - params, upper_band.top, upper_band.right, upper_band.bottom};
        out.preview = Rect{out.detail.right, upper_band.top, out.params.left, upper_band.bottom};
        for (Rect* r : {&out.detail, &out.params, &out.preview})
            if (r->empty())
                *r = Rect{};
    }
    return out;
}

} // namespace vellum
