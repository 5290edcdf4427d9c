/*
 * Draws the bubble: each row of the rectangle is filled with the key colour at alpha 0, then the
 * row's whole source span is squeezed, opaque, into the chord of the inscribed ellipse at that
 * row, BubbleHalfChord giving the chord's half length and BubbleRow doing the squeeze.
 */
#include "render/effects/bubble.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

int BubbleHalfChord(int y, int cy, int half_width, int half_height) {
    const int offset = std::abs(y - cy);
    // A rectangle one row high has no height to divide by: its one row is the
    // middle of the ellipse.
    double t = half_height > 0 ? static_cast<double>(offset) / half_height : (offset ? 1.0 : 0.0);
    t = std::clamp(t, 0.0, 1.0);
    // For half_width 50, half_height 40 and a row 24 from the centre: t is 0.6, s is 0.8 and the
    // half chord is 40; rows at half_height or beyond get 0.
    const double s = std::clamp(std::sqrt(1.0 - t * t), 0.0, 1.0);
    return static_cast<int>(half_width * s);
}

void BubbleRow(const uint32_t* __restrict source, uint32_t* __restrict destination, int x0, int x1,
               int cx, int r) {
    const int from = cx - r;
    const int span = 2 * r;
    // A zero half chord writes nothing, so the row stays all key colour from the fill.
    if (span <= 0)
        return;
    const std::int64_t width = x1 - x0;
    for (int x = from; x < cx + r; ++x) {
        // The 64-bit product keeps (x - from) × width from overflowing; with width 100 and r 40,
        // column from + 40 takes step 50, the source's middle.
        const int step = static_cast<int>((static_cast<std::int64_t>(x - from) * width) / span);
        const int sx = std::clamp(x0 + step, x0, x1 - 1);
        destination[x] = source[sx] | kAlphaMask;
    }
}

BubbleEffect::BubbleEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kRed);
    variables().register_variable(kGreen);
    variables().register_variable(kBlue);
}

ResultFlags BubbleEffect::pick(Surface& surface, int x, int y) {
    return PickKeyColour(surface, x, y);
}

bool BubbleEffect::Process(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    const uint32_t fill =
        MakePixel(ByteOf(value(kRed.id, frame.time)), ByteOf(value(kGreen.id, frame.time)),
                  ByteOf(value(kBlue.id, frame.time)), 0);
    const int half_width = r.width() / 2;
    const int half_height = r.height() / 2;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = frame.destination_row(y);
        // The fill must come first, because BubbleRow overwrites only the chord and everything
        // else has to end up as transparent key colour.
        std::fill(row + r.left, row + r.right, fill);
        BubbleRow(frame.source_row(y), row, r.left, r.right, cx,
                  BubbleHalfChord(y, cy, half_width, half_height));
    }
    return true;
}

} // namespace vellum::fx
