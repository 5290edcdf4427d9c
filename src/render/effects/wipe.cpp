/*
 * Fades the rectangle behind a straight edge. MakeWipeEdge turns angle, progress and smoothing
 * into a centre and two slopes once per frame, and WipeRow caps each destination pixel's alpha by
 * the linear value at that pixel.
 */
#include "render/effects/wipe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

constexpr double kMaxSteepness = 64.0;

} // namespace

WipeEdge MakeWipeEdge(const Rect& rect, double angle_degrees, double progress, double smoothing) {
    // The angle is negated: 90 degrees gives s = -1, so progress moves the centre upward, with cy
    // = top + h / 2 + trunc(-h x progress).
    const double theta = -angle_degrees * std::numbers::pi / 180.0;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    // Steepness falls from 64 at smoothing 0 or below to 0 at smoothing 1; for example, 0.75 gives
    // 16.
    const double g = std::clamp((1.0 - smoothing) * kMaxSteepness, 0.0, kMaxSteepness);
    const int w = rect.width();
    const int h = rect.height();
    WipeEdge edge;
    edge.cx = rect.left + w / 2 + TruncToInt(w * c * progress);
    edge.cy = rect.top + h / 2 + TruncToInt(h * s * progress);
    edge.kx = 2.0 * c * g;
    edge.ky = 2.0 * s * g;
    // Kept at least 1 so that WipeRow never divides by zero.
    edge.w = w > 0 ? w : 1;
    edge.h = h > 0 ? h : 1;
    // A NaN angle or smoothing makes the slopes non-finite; zeroing them gives value 0, and so
    // alpha 0, everywhere.
    if (!std::isfinite(edge.kx) || !std::isfinite(edge.ky))
        edge.kx = edge.ky = 0;
    return edge;
}

void WipeRow(uint32_t* __restrict row, int n, int x0, int y, const WipeEdge& edge) {
    const double row_part = edge.ky * (edge.cy - y) / edge.h;
    for (int i = 0; i < n; ++i) {
        const double value = edge.kx * (edge.cx - (x0 + i)) / edge.w + row_part;
        const int limit = static_cast<int>(std::clamp(value, 0.0, 1.0) * 255.0);
        const uint32_t v = row[i];
        row[i] = WithAlpha(v, std::min(Alpha(v), limit));
    }
}

WipeEffect::WipeEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kSmoothing);
    variables().register_variable(kProgress);
    variables().register_variable(kWipeAngle);
}

bool WipeEffect::Process(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    const WipeEdge edge =
        MakeWipeEdge(r, value(kWipeAngle.id, frame.time), value(kProgress.id, frame.time),
                     value(kSmoothing.id, frame.time));
    for (int y = r.top; y < r.bottom; ++y)
        WipeRow(frame.destination_row(y) + r.left, r.width(), r.left, y, edge);
    return true;
}

} // namespace vellum::fx
