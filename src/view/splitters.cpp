/*
 * Turns the stored region shares (fractions of the client width for detail and parameters, and of
 * the middle height for the upper band) into pixel sizes and back. LimitsAt derives per-size
 * limits from the minimum constants, relaxed to what the default shares give. ClampLayoutSplits
 * only sanitises the fractions, FitLayoutSplits also enforces the pixel limits, and MoveSplitter
 * fits first before setting one share from a pointer position. The hit band, the hit test and the
 * highlight all read the same WorkspaceLayout rectangles.
 */
#include "view/splitters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/canvas.h"
#include "view/theme.h"

namespace vellum {

namespace {

// What a share of a length comes to in pixels, as the layout rounds it.
int Pixels(int total, double share) { return static_cast<int>(std::lround(total * share)); }

double Sane(double share, double low, double high, double fallback) {
    // A non-finite share (NaN or infinity) would survive std::clamp, so it is replaced by the
    // fallback.
    return std::isfinite(share) ? std::clamp(share, low, high) : fallback;
}

// The height the upper band and the time line share.
int MiddleHeight(const Rect& client) {
    // The middle runs from below the tool row to above the status line and is never negative: a
    // client of 0..768 gives 40..744, a height of 704.
    const int top = std::min(client.bottom, client.top + theme::kToolRowHeight);
    return std::max(top, client.bottom - theme::kStatusHeight) - top;
}

// The limits of each region in pixels at one size: at least its smallest
// size (or its default, when the window is too small for that), and room
// left for the others.
struct Limits {
    int width = 0;
    int min_detail = 0;
    int min_params = 0;
    int sides = 0; // detail and parameters together at most
    int middle = 0;
    int min_upper = 0;
    int max_upper = 0;
};

Limits LimitsAt(const Rect& client) {
    const LayoutSplits defaults;
    Limits l;
    l.width = client.width();
    // The minimum is the constant, unless the default share gives fewer pixels at this width, so
    // the default is always reachable.
    l.min_detail = std::min(kMinDetailWidth, Pixels(l.width, defaults.detail_share));
    l.min_params = std::min(kMinParamsWidth, Pixels(l.width, defaults.params_share));
    // The width the two sides may take is what remains after the preview's minimum (1024 gives
    // 704), but never less than the two defaults together.
    l.sides = std::max(l.width - kMinPreviewWidth, Pixels(l.width, defaults.detail_share) +
                                                       Pixels(l.width, defaults.params_share));
    l.middle = MiddleHeight(client);
    const int upper = Pixels(l.middle, defaults.upper_share);
    l.min_upper = std::min(kMinUpperHeight, upper);
    // The upper band must leave the time line its minimum (704 gives 544), but may always reach
    // its default.
    l.max_upper = std::max(l.middle - kMinTimelineHeight, upper);
    return l;
}

} // namespace

Rect SplitterRect(const WorkspaceLayout& layout, Splitter which) {
    switch (which) {
    case Splitter::kDetail:
        // A band is offered only when both regions it divides are shown.
        if (layout.detail.empty() || layout.preview.empty())
            return Rect{};
        return Rect{layout.detail.right - kSplitterGrab, layout.detail.top,
                    layout.detail.right + kSplitterGrab, layout.detail.bottom};
    case Splitter::kParams:
        if (layout.params.empty() || layout.preview.empty())
            return Rect{};
        return Rect{layout.params.left - kSplitterGrab, layout.params.top,
                    layout.params.left + kSplitterGrab, layout.params.bottom};
    case Splitter::kTimeline:
        // The time line's border needs the time line and at least one region above it.
        if (layout.timeline.empty() || (layout.preview.empty() && layout.detail.empty()))
            return Rect{};
        return Rect{layout.timeline.left, layout.timeline.top - kSplitterGrab, layout.timeline.right,
                    layout.timeline.top + kSplitterGrab};
    case Splitter::kNone:
        break;
    }
    return Rect{};
}

Splitter SplitterAt(const WorkspaceLayout& layout, int x, int y) {
    // Where bands overlap, the first in this order wins the press.
    for (Splitter which : {Splitter::kDetail, Splitter::kParams, Splitter::kTimeline})
        if (SplitterRect(layout, which).contains(x, y))
            return which;
    return Splitter::kNone;
}

LayoutSplits ClampLayoutSplits(const LayoutSplits& splits) {
    const LayoutSplits defaults;
    LayoutSplits out;
    out.upper_share = Sane(splits.upper_share, 0.1, 0.9, defaults.upper_share);
    // The detail and parameter shares are each held within 0.05 to 0.6 of the width.
    out.detail_share = Sane(splits.detail_share, 0.05, 0.6, defaults.detail_share);
    out.params_share = Sane(splits.params_share, 0.05, 0.6, defaults.params_share);
    // Detail and parameters together never pass 0.9 of the width: detail 0.6 and parameters 0.5
    // leave parameters at 0.3.
    out.params_share = std::min(out.params_share, 0.9 - out.detail_share);
    return out;
}

LayoutSplits FitLayoutSplits(const Rect& client, const LayoutSplits& splits) {
    LayoutSplits out = ClampLayoutSplits(splits);
    const Limits l = LimitsAt(client);
    if (l.width > 0) {
        int detail = std::max(Pixels(l.width, out.detail_share), l.min_detail);
        int params = std::max(Pixels(l.width, out.params_share), l.min_params);
        // Too wide together: both give back, each as much as it has to give.
        const int excess = detail + params - l.sides;
        if (excess > 0) {
            const int spare_detail = detail - l.min_detail;
            const int spare_params = params - l.min_params;
            // The excess is taken from each side in proportion to its spare. With an excess of 60
            // and spares of 100 and 50, detail gives 40 and parameters 20. The product is 64-bit
            // to avoid overflow, and the max(1) avoids a zero divisor when neither side has spare.
            const int from_detail =
                static_cast<int>(std::int64_t{excess} * spare_detail / std::max(1, spare_detail + spare_params));
            detail -= from_detail;
            // Parameters give at most their spare. When both sides sit at their minimums nothing
            // gives, and the sum stays above sides.
            params -= std::min(spare_params, excess - from_detail);
        }
        // A share whose pixels did not change stays as it was.
        if (detail != Pixels(l.width, out.detail_share))
            out.detail_share = detail / static_cast<double>(l.width);
        if (params != Pixels(l.width, out.params_share))
            out.params_share = params / static_cast<double>(l.width);
    }
    if (l.middle > 0) {
        const int upper = Pixels(l.middle, out.upper_share);
        // std::clamp needs its low bound no higher than its high bound, so the high bound is
        // raised to min_upper when max_upper falls below it.
        const int held = std::clamp(upper, l.min_upper, std::max(l.min_upper, l.max_upper));
        if (held != upper)
            out.upper_share = held / static_cast<double>(l.middle);
    }
    return out;
}

int SplitterPosition(const WorkspaceLayout& layout, Splitter which) {
    switch (which) {
    case Splitter::kDetail:
        return layout.detail.right;
    case Splitter::kParams:
        return layout.params.left;
    case Splitter::kTimeline:
        return layout.timeline.top;
    case Splitter::kNone:
        break;
    }
    return 0;
}

LayoutSplits MoveSplitter(const Rect& client, const LayoutSplits& splits, Splitter which,
                          int position) {
    // Fitting first means the share left untouched is the one shown, so the far region keeps its
    // displayed size.
    LayoutSplits out = FitLayoutSplits(client, splits);
    const Limits l = LimitsAt(client);
    // The border moves between its own region and the preview (or the time
    // line): the region on the far side keeps its size.
    switch (which) {
    case Splitter::kDetail:
        if (l.width > 0) {
            const int params = Pixels(l.width, out.params_share);
            const int detail = std::clamp(position - client.left, l.min_detail,
                                          std::max(l.min_detail, l.sides - params));
            out.detail_share = detail / static_cast<double>(l.width);
        }
        break;
    case Splitter::kParams:
        if (l.width > 0) {
            const int detail = Pixels(l.width, out.detail_share);
            // The parameters region is measured leftward from the client's right edge.
            const int params = std::clamp(client.right - position, l.min_params,
                                          std::max(l.min_params, l.sides - detail));
            out.params_share = params / static_cast<double>(l.width);
        }
        break;
    case Splitter::kTimeline:
        if (l.middle > 0) {
            const int top = std::min(client.bottom, client.top + theme::kToolRowHeight);
            // The upper band is measured from below the tool row, as MiddleHeight does.
            const int upper = std::clamp(position - top, l.min_upper, std::max(l.min_upper, l.max_upper));
            out.upper_share = upper / static_cast<double>(l.middle);
        }
        break;
    case Splitter::kNone:
        break;
    }
    return out;
}

LayoutSplits ResetSplitter(const LayoutSplits& splits, Splitter which) {
    const LayoutSplits defaults;
    LayoutSplits out = splits;
    switch (which) {
    case Splitter::kDetail:
        out.detail_share = defaults.detail_share;
        break;
    case Splitter::kParams:
        out.params_share = defaults.params_share;
        break;
    case Splitter::kTimeline:
        out.upper_share = defaults.upper_share;
        break;
    case Splitter::kNone:
        break;
    }
    // The reset is clamped but not fitted; fitting to a size happens when the shares are shown or
    // moved.
    return ClampLayoutSplits(out);
}

void PaintSplitterHighlight(Canvas& canvas, const WorkspaceLayout& layout, Splitter which) {
    const Rect grab = SplitterRect(layout, which);
    if (grab.empty())
        return;
    const int at = SplitterPosition(layout, which);
    // Two pixels centred on the border, so that it reads on either region.
    const Rect line = SplitterIsVertical(which) ? Rect{at - 1, grab.top, at + 1, grab.bottom}
                                                : Rect{grab.left, at - 1, grab.right, at + 1};
    canvas.FillRect(line, theme::kAccent);
}

} // namespace vellum
