/*
 * Draws two frame effects straight into the destination pixels. SinkShadow darkens L-shaped bands
 * along the top and left edges. FrameRings fills nested rings with two shaded copies of one
 * colour. Both take their band count from BandCount, using the rectangle's width plus height, and
 * address pixels through At with a pitch counted in pixels. Each effect class registers its
 * variables in its constructor, then on every frame reads them at the frame time and passes plain
 * numbers to these functions, which write in place.
 */
#include "render/effects/frame_effects.h"

#include <algorithm>
#include <cmath>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

// Both shades have alpha 0, but Shaded takes alpha from the ring colour, so only their colour
// bytes matter.
constexpr uint32_t kBlack = 0x000000u;
constexpr uint32_t kWhite = 0xFFFFFFu;

// The row offset is widened to ptrdiff_t before multiplying, so y x pitch is not computed in int.
uint32_t* At(uint32_t* pixels, int pitch, int x, int y) {
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch + x;
}

// Bands: trunc((w + h) x size), with size limited to what its variable allows.
int BandCount(const Rect& rect, double size, double max_size) {
    // Written as !(size > 0) so that a NaN, zero or negative size all give no bands.
    if (!(size > 0))
        return 0;
    // Example: a 100 x 60 rectangle with size 0.1 gives trunc(160 x 0.1) = 16 bands.
    const double bands =
        (static_cast<double>(rect.width()) + rect.height()) * std::min(size, max_size);
    return static_cast<int>(bands);
}

void DarkenRun(uint32_t* __restrict p, int n, int step, uint32_t f) {
    for (int i = 0; i < n; ++i, p += step) {
        const uint32_t v = *p;
        // f is at most 255 here, so each byte can only darken; f = 0 turns it black.
        const uint32_t b = ((v & 0xFF) * f) >> 8;
        const uint32_t g = (((v >> 8) & 0xFF) * f) >> 8;
        const uint32_t r = (((v >> 16) & 0xFF) * f) >> 8;
        *p = (v & kAlphaMask) | r << 16 | g << 8 | b;
    }
}

void FillRun(uint32_t* __restrict p, int n, int step, uint32_t value) {
    for (int i = 0; i < n; ++i, p += step)
        *p = value;
}

// The ring colour pulled toward a shade by k (0 gives the colour itself).
uint32_t Shaded(uint32_t colour, uint32_t shade, int k) {
    if (k == 0)
        return colour;
    return MakePixel(CrossFade(Red(shade), Red(colour), k),
                     CrossFade(Green(shade), Green(colour), k),
                     CrossFade(Blue(shade), Blue(colour), k), Alpha(colour));
}

} // namespace

void SinkShadow(uint32_t* pixels, int pitch, const Rect& rect, double size) {
    const int n = BandCount(rect, size, 1.0);
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    for (int i = 0; i < n; ++i) {
        // The factor rises from 0 at the outer band toward 256 inside: with n = 4, f runs 0, 64,
        // 128, 192, so the outermost row and column go black. The 64-bit product keeps i x 256
        // from overflowing int for a large n.
        const auto f = static_cast<uint32_t>((int64_t{i} * 256) / n);
        if (y0 + i < y1 && x0 + i < x1)
            DarkenRun(At(pixels, pitch, x0 + i, y0 + i), x1 - x0 - i, 1, f);
        // The column starts one row lower because its top pixel was already darkened by this
        // band's row.
        if (x0 + i < x1 && y0 + i + 1 < y1)
            DarkenRun(At(pixels, pitch, x0 + i, y0 + i + 1), y1 - y0 - i - 1, pitch, f);
        // Once i passes both sides, no later band can land inside, so a huge n stops here.
        if (i >= rect.width() && i >= rect.height())
            break;
    }
}

void FrameRings(uint32_t* pixels, int pitch, const Rect& rect, const FrameStyle& style) {
    const int w = rect.width();
    const int h = rect.height();
    const int n = std::min({BandCount(rect, style.size, 0.25), w / 3, h / 3});
    // A NaN shading counts as 0, which leaves both sides in the plain frame colour.
    const double shading = std::isnan(style.shading) ? 0.0 : style.shading;
    const int k = ByteOf(std::fabs(shading));
    const bool swapped = shading < 0;
    // Shaded uses CrossFade(shade, colour, k). With shading -0.5, k = 127 and swapped is true, so
    // the top and left pull about halfway toward white.
    const uint32_t top_left = Shaded(style.colour, swapped ? kWhite : kBlack, k);
    const uint32_t bottom_right = Shaded(style.colour, swapped ? kBlack : kWhite, k);
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    // n <= w / 3 and n <= h / 3 keep every ring inside the rectangle.
    for (int i = 0; i < n; ++i) {
        const int run = x1 - x0 - 2 * i;
        FillRun(At(pixels, pitch, x0 + i, y0 + i), run, 1, top_left);
        FillRun(At(pixels, pitch, x0 + i, y1 - 1 - i), run, 1, bottom_right);
        const int column = y1 - y0 - 2 * i - 1;
        // Columns are drawn after both rows and reach row y1 - 1 - i. The left column therefore
        // overwrites the bottom-left corner with the top-left shade, while the top-right corner
        // keeps the top row's shade.
        FillRun(At(pixels, pitch, x0 + i, y0 + i + 1), column, pitch, top_left);
        FillRun(At(pixels, pitch, x1 - 1 - i, y0 + i + 1), column, pitch, bottom_right);
    }
}

SinkShadowEffect::SinkShadowEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kShadowSize);
}

bool SinkShadowEffect::Process(const EffectFrame& frame) {
    SinkShadow(frame.destination, frame.destination_pitch, frame.rect,
               value(kShadowSize.id, frame.time));
    return true;
}

FrameStyle1Effect::FrameStyle1Effect(const EffectContext& context) : VideoEffect(context) {
    variables().register_group(kFrameColourVars);
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kFrameSize);
    variables().register_variable(kFrameShading);
}

bool FrameStyle1Effect::Process(const EffectFrame& frame) {
    // MakePixel takes red, green, blue and alpha in that order, each variable turned into a byte
    // by ByteOf.
    const FrameStyle style{MakePixel(ByteOf(value(kFrameRed.id, frame.time)),
                                     ByteOf(value(kFrameGreen.id, frame.time)),
                                     ByteOf(value(kFrameBlue.id, frame.time)),
                                     ByteOf(value(kFrameAlpha.id, frame.time))),
                           value(kFrameSize.id, frame.time), value(kFrameShading.id, frame.time)};
    FrameRings(frame.destination, frame.destination_pitch, frame.rect, style);
    return true;
}

} // namespace vellum::fx
