/*
 * Bends the rectangle by remapping. Each frame builds a column table and a row table from the two
 * distortion values, then copies each destination pixel from the source pixel those tables name.
 * Both offsets count from the rectangle's corner.
 */
#include "render/effects/square_root.h"

#include <algorithm>
#include <cmath>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

void BuildSquareRootTable(int* table, int n, double distortion) {
    if (n <= 0)
        return;
    // NaN counts as 0. Only the magnitude, capped at 1, scales the curve, and the sign picks which
    // curve is used.
    const double amount = std::isnan(distortion) ? 0.0 : std::clamp(std::abs(distortion), 0.0, 1.0);
    const bool positive = distortion > 0;
    const double last = n - 1;
    for (int i = 0; i < n; ++i) {
        const double u = n > 1 ? i / last : 0.0;
        const double curve = positive ? std::sqrt(u) : 1.0 - std::sqrt(1.0 - u);
        const double position = (1.0 - amount) * u + amount * curve;
        table[i] = std::clamp(static_cast<int>(position * last + 0.5), 0, n - 1);
    }
}

SquareRootEffect::SquareRootEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kDistortX);
    variables().register_variable(kDistortY);
}

bool SquareRootEffect::Process(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    const int w = r.width();
    const int h = r.height();
    if (w > kMaxSquareRootLines || h > kMaxSquareRootLines)
        return true;
    BuildSquareRootTable(columns_.data(), w, value(kDistortX.id, frame.time));
    BuildSquareRootTable(rows_.data(), h, value(kDistortY.id, frame.time));
    for (int y = 0; y < h; ++y) {
        const uint32_t* source = frame.source_row(r.top + rows_[y]) + r.left;
        uint32_t* out = frame.destination_row(r.top + y) + r.left;
        for (int x = 0; x < w; ++x)
            out[x] = source[columns_[x]];
    }
    return true;
}

} // namespace vellum::fx
