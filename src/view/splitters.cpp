#include "view/splitters.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "view/theme.h"

namespace vellum {

namespace {

// The client area of a 1024 x 768 window below its menu bar and frame.
constexpr double kReferenceWidth = 1024.0;
constexpr double kReferenceMiddle = 738.0 - theme::kToolRowHeight - theme::kStatusHeight;

constexpr double kMinUpperShare = kMinUpperHeight / kReferenceMiddle;
constexpr double kMaxUpperShare = 1.0 - kMinTimelineHeight / kReferenceMiddle;
constexpr double kMinDetailShare = kMinDetailWidth / kReferenceWidth;
constexpr double kMinParamsShare = kMinParamsWidth / kReferenceWidth;
constexpr double kMinPreviewShare = kMinPreviewWidth / kReferenceWidth;

double Held(double share, double low, double high, double fallback) {
    if (!std::isfinite(share))
        share = fallback;
    return std::clamp(share, low, std::max(low, high));
}

// The upper band and the time line together: what the time line's splitter
// divides.
struct Middle {
    int top = 0;
    int height = 0;
};

Middle MiddleOf(const WorkspaceLayout& layout) {
    return Middle{layout.tool_row.bottom, layout.timeline.bottom - layout.tool_row.bottom};
}

} // namespace

Rect SplitterRect(const WorkspaceLayout& layout, Splitter which) {
    switch (which) {
    case Splitter::kDetail:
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
    for (Splitter which : {Splitter::kDetail, Splitter::kParams, Splitter::kTimeline})
        if (SplitterRect(layout, which).contains(x, y))
            return which;
    return Splitter::kNone;
}

LayoutSplits ClampLayoutSplits(const LayoutSplits& splits) {
    const LayoutSplits defaults;
    LayoutSplits out;
    out.upper_share = Held(splits.upper_share, kMinUpperShare, kMaxUpperShare, defaults.upper_share);
    out.detail_share = Held(splits.detail_share, kMinDetailShare,
                            1.0 - kMinPreviewShare - kMinParamsShare, defaults.detail_share);
    out.params_share = Held(splits.params_share, kMinParamsShare,
                            1.0 - kMinPreviewShare - out.detail_share, defaults.params_share);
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
    const LayoutSplits held = ClampLayoutSplits(splits);
    LayoutSplits out = held;
    const int width = client.width();
    switch (which) {
    case Splitter::kDetail:
        if (width <= 0)
            return held;
        // The parameters keep their width: the detail gives to or takes from
        // the preview only.
        out.detail_share = std::clamp((position - client.left) / static_cast<double>(width),
                                      kMinDetailShare,
                                      std::max(kMinDetailShare, 1.0 - kMinPreviewShare - held.params_share));
        return out;
    case Splitter::kParams:
        if (width <= 0)
            return held;
        out.params_share = std::clamp((client.right - position) / static_cast<double>(width),
                                      kMinParamsShare,
                                      std::max(kMinParamsShare, 1.0 - kMinPreviewShare - held.detail_share));
        return out;
    case Splitter::kTimeline: {
        const Middle middle = MiddleOf(ComputeWorkspaceLayout(client, held));
        if (middle.height <= 0)
            return held;
        out.upper_share = std::clamp((position - middle.top) / static_cast<double>(middle.height),
                                     kMinUpperShare, kMaxUpperShare);
        return out;
    }
    case Splitter::kNone:
        break;
    }
    return held;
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
