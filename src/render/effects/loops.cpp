/*
 * Rearranges pixels inside the rectangle in two ways. The blend loops read each pixel, or each
 * whole row, from a cyclically displaced position and cross-fade it with the one half the
 * rectangle further on. LoopWeight lets that far pixel dominate where the read position nears
 * either end. Rotate X and Y resample the source through a repeat whose frequency and position are
 * interpolated across the rectangle. A source line is also picked from the mean frequency.
 * RotateEffect applies these per row for X, and for Y through a per-column plan cached in
 * columns_.
 */
#include "render/effects/loops.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

// Added before the modulo so that its operand never goes negative: positions
// and frequencies are bounded by 10, so the shifts stay above -10 sizes.
constexpr int kWrapGuard = 1000;

// k = 0 gives p and k = 255 gives q, for colour bytes only; alpha always comes from p.
uint32_t LoopPixel(uint32_t p, uint32_t q, int k) {
    return MakePixel(CrossFade(Red(q), Red(p), k), CrossFade(Green(q), Green(p), k),
                     CrossFade(Blue(q), Blue(p), k), Alpha(p));
}

} // namespace

// --- Blend loops -----------------------------------------------------------------

int LoopWeight(int a, int first, int size) {
    const int half = size / 2;
    // Sizes 0 and 1 have no half, so the weight is 0 and p is used unblended.
    if (half == 0)
        return 0;
    const int middle = (first + first + size) / 2;
    // Example: first = 0 and size = 10 give middle 5 and half 5; a = 5 weighs 0, a = 7 weighs 2 x
    // 255 / 5 = 102, and a = 0 weighs 255.
    return std::min(std::abs(middle - a) * 255 / half, 255);
}

void BlendLoopRow(const uint32_t* __restrict source, uint32_t* __restrict destination, int x0,
                  int w, int displacement) {
    // Needs w positive and displacement not negative (Process clamps it at 0), so a and b start in
    // 0..w - 1, with b half a row ahead.
    int a = displacement % w;
    int b = (displacement + w / 2) % w;
    for (int i = 0; i < w; ++i) {
        // The weight follows the read position a, not the output column i.
        const int k = LoopWeight(x0 + a, x0, w);
        destination[x0 + i] = LoopPixel(source[x0 + a], source[x0 + b], k);
        a = a + 1 == w ? 0 : a + 1;
        b = b + 1 == w ? 0 : b + 1;
    }
}

BlendLoopEffect::BlendLoopEffect(const EffectContext& context, Mode mode)
    : VideoEffect(context), mode_(mode) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kPatternDisplacement);
}

bool BlendLoopEffect::Process(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    const double displacement = value(kPatternDisplacement.id, frame.time);
    if (mode_ == Mode::kHorizontal) {
        // Example: width 200 and displacement 0.3 give d = 60; a NaN or negative displacement
        // gives 0.
        const int d = std::max(TruncToInt(r.width() * displacement), 0);
        for (int y = r.top; y < r.bottom; ++y)
            BlendLoopRow(frame.source_row(y), frame.destination_row(y), r.left, r.width(), d);
        return true;
    }
    const int h = r.height();
    const int d = std::max(TruncToInt(h * displacement), 0);
    for (int i = 0; i < h; ++i) {
        // One weight serves the whole row. With h = 100 and d = 25, output row 0 reads rows top +
        // 25 and top + 75 at weight 25 x 255 / 50 = 127.
        const int a = r.top + (d + i) % h;
        const int b = r.top + (d + i + h / 2) % h;
        const int k = LoopWeight(a, r.top, h);
        const uint32_t* p = frame.source_row(a);
        const uint32_t* q = frame.source_row(b);
        uint32_t* out = frame.destination_row(r.top + i);
        for (int x = r.left; x < r.right; ++x)
            out[x] = LoopPixel(p[x], q[x], k);
    }
    return true;
}

// --- Rotate X and Y -------------------------------------------------------------

Repeat RepeatAt(int offset, int length, int size, double first_position, double first_frequency,
                double last_position, double last_frequency) {
    const int rest = length - offset;
    // Frequency and position move linearly from the first values at offset 0 to the last at offset
    // length, so length must be positive.
    const double f = (rest * first_frequency + offset * last_frequency) / length;
    const double p = (rest * first_position + offset * last_position) / length;
    // Example: size 200, f = 1 and p = 0 give 100 - 100 - 0 + 200000 = 200000.
    return {f, size / 2 - TruncToInt(size * f / 2) - TruncToInt(size * p / 2) + kWrapGuard * size};
}

int RepeatSourceLine(int offset, int length, double mean_frequency) {
    return (length / 2 - TruncToInt(length * mean_frequency / 2) + kWrapGuard * length +
            TruncToInt(offset * mean_frequency)) %
           length;
}

RotateEffect::RotateEffect(const EffectContext& context, Mode mode)
    : VideoEffect(context), mode_(mode) {
    variables().register_group(mode == Mode::kX ? std::span(kRotateXVars)
                                                : std::span(kRotateYVars));
}

bool RotateEffect::Process(const EffectFrame& frame) {
    return mode_ == Mode::kX ? ProcessX(frame) : ProcessY(frame);
}

bool RotateEffect::ProcessX(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    const double tp = value(kTopPosition.id, frame.time);
    const double tf = value(kTopFrequency.id, frame.time);
    const double bp = value(kBottomPosition.id, frame.time);
    const double bf = value(kBottomFrequency.id, frame.time);
    const double mean = (tf + bf) / 2;
    const int w = r.width();
    const int h = r.height();
    for (int i = 0; i < h; ++i) {
        // The row pointer already includes r.left, so RepeatIndex is used as an index counted from
        // the rectangle's left edge.
        const uint32_t* source = frame.source_row(r.top + RepeatSourceLine(i, h, mean)) + r.left;
        uint32_t* out = frame.destination_row(r.top + i) + r.left;
        const Repeat repeat = RepeatAt(i, h, w, tp, tf, bp, bf);
        for (int x = 0; x < w; ++x)
            out[x] = source[RepeatIndex(repeat, x, w)];
    }
    return true;
}

bool RotateEffect::ProcessY(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    const double lp = value(kLeftPosition.id, frame.time);
    const double lf = value(kLeftFrequency.id, frame.time);
    const double rp = value(kRightPosition.id, frame.time);
    const double rf = value(kRightFrequency.id, frame.time);
    const double mean = (lf + rf) / 2;
    const int w = r.width();
    const int h = r.height();
    try {
        // columns_ keeps its storage between calls; if growing it fails, nothing is written and
        // false is returned.
        columns_.resize(static_cast<std::size_t>(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < w; ++i)
        columns_[i] = {RepeatAt(i, w, h, lp, lf, rp, rf), r.left + RepeatSourceLine(i, w, mean)};
    for (int y = 0; y < h; ++y) {
        uint32_t* out = frame.destination_row(r.top + y) + r.left;
        for (int x = 0; x < w; ++x) {
            const ColumnPlan& plan = columns_[x];
            out[x] = frame.source_row(r.top + RepeatIndex(plan.repeat, y, h))[plan.source_column];
        }
    }
    return true;
}

} // namespace vellum::fx
