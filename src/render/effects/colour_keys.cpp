/*
 * Keys pixels by colour in place: each selector registers its variables, Read turns their values
 * at time t into a parameter struct, and Run hands that struct to a row kernel for each row of the
 * rectangle. Every kernel only clears the alpha byte, of matched pixels for kRemoveMatching or of
 * unmatched ones for kKeepMatching, and leaves the colour bytes alone. RGB compares the bytes
 * against a packed box, chroma converts each pixel to YCrCb first, and the channel key tests
 * brightness with an optional dominant channel.
 */
#include "render/effects/colour_keys.h"

#include <algorithm>

#include "render/effect.h"
#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellum::fx {

namespace {

// All ones when the pixel is to lose its alpha: `match` is all ones for a
// matching pixel.
constexpr uint32_t RemovalMask(uint32_t match, KeySense sense) {
    // The result holds only alpha bits, so clearing it never touches the colour bytes.
    return (sense == KeySense::kRemoveMatching ? match : ~match) & kAlphaMask;
}

template <class Params>
void RunRows(void (*row_kernel)(uint32_t*, int, const Params&), const Params& params,
             uint32_t* pixels, std::ptrdiff_t pitch, const Rect& rect) {
    const int n = rect.width();
    // pitch counts pixels, not bytes, since it is added to a uint32_t pointer.
    for (int y = rect.top; y < rect.bottom; ++y)
        row_kernel(pixels + y * pitch + rect.left, n, params);
}

} // namespace

// --- RGB ---------------------------------------------------------------------

RgbBox MakeRgbBox(int red, int green, int blue, int red_tolerance, int green_tolerance,
                  int blue_tolerance, KeySense sense) {
    // The bounds are clipped to 0..255: red 200 with tolerance 80 gives 120..255.
    const auto low = [](int c, int t) { return std::max(c - t, 0); };
    const auto high = [](int c, int t) { return std::min(c + t, 255); };
    RgbBox box;
    box.low = MakePixel(low(red, red_tolerance), low(green, green_tolerance),
                        low(blue, blue_tolerance), 0);
    box.high = MakePixel(high(red, red_tolerance), high(green, green_tolerance),
                         high(blue, blue_tolerance), 255);
    box.sense = sense;
    return box;
}

// A pixel lies in the box when no byte is below its low bound or above its
// high one: the saturating differences low - p and p - high are then all 0.
void RgbKeyRow(uint32_t* __restrict row, int n, const RgbBox& box) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(static_cast<int>(box.low));
    const __m128i high = _mm_set1_epi32(static_cast<int>(box.high));
    const __m128i zero = _mm_setzero_si128();
    // Inverting the match turns "remove matching" into "remove the others".
    const __m128i flip = box.sense == KeySense::kRemoveMatching ? zero : _mm_set1_epi32(-1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    // Four pixels per pass with unaligned loads and stores; the scalar loop below finishes the
    // last n % 4 pixels, or all of them without SSE2.
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(row + i);
        const __m128i v = _mm_loadu_si128(p);
        const __m128i outside = _mm_or_si128(_mm_subs_epu8(low, v), _mm_subs_epu8(v, high));
        // The 32-bit compare gives all ones only where every byte of the pixel was in bounds; the
        // alpha byte always is, its bounds being 0 and 255.
        const __m128i match = _mm_xor_si128(_mm_cmpeq_epi32(outside, zero), flip);
        // andnot clears the alpha of pixels whose match survived the flip and keeps every other
        // byte.
        _mm_storeu_si128(p, _mm_andnot_si128(_mm_and_si128(match, alpha), v));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t v = row[i];
        // The scalar test leaves alpha out, agreeing with the vector path, where the alpha bounds
        // 0 and 255 always pass.
        const bool inside = Red(v) >= Red(box.low) && Red(v) <= Red(box.high) &&
                            Green(v) >= Green(box.low) && Green(v) <= Green(box.high) &&
                            Blue(v) >= Blue(box.low) && Blue(v) <= Blue(box.high);
        row[i] = v & ~RemovalMask(inside ? ~0u : 0u, box.sense);
    }
}

void RgbKeySelector::Register(VariableTable& table) const {
    table.register_group(kRgbKeyVars);
}

RgbBox RgbKeySelector::Read(const Effect& effect, int t) const {
    // The sense comes from the constructor, not from a variable.
    return MakeRgbBox(ByteOf(effect.value(kRed.id, t)), ByteOf(effect.value(kGreen.id, t)),
                      ByteOf(effect.value(kBlue.id, t)), ByteOf(effect.value(kRedTolerance.id, t)),
                      ByteOf(effect.value(kGreenTolerance.id, t)),
                      ByteOf(effect.value(kBlueTolerance.id, t)), sense_);
}

void RgbKeySelector::Run(const RgbBox& params, uint32_t* pixels, std::ptrdiff_t pitch,
                         const Rect& rect) const {
    RunRows(&RgbKeyRow, params, pixels, pitch, rect);
}

// --- Chroma ------------------------------------------------------------------

ChromaBox MakeChromaBox(int red, int green, int blue, int chroma_tolerance, int luma_tolerance,
                        KeySense sense) {
    const YCrCb key = ToYCrCb(red, green, blue);
    ChromaBox box;
    // Y, Cb and Cr each get their own clipped interval; Cb and Cr share the chroma tolerance.
    box.low = {std::max(key.y - luma_tolerance, 0), std::max(key.cb - chroma_tolerance, 0),
               std::max(key.cr - chroma_tolerance, 0)};
    box.high = {std::min(key.y + luma_tolerance, 255), std::min(key.cb + chroma_tolerance, 255),
                std::min(key.cr + chroma_tolerance, 255)};
    box.sense = sense;
    return box;
}

void ChromaKeyRow(uint32_t* __restrict row, int n, const ChromaBox& box) {
    const YCrCb lo = box.low;
    const YCrCb hi = box.high;
    const uint32_t flip = box.sense == KeySense::kRemoveMatching ? 0u : ~0u;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = row[i];
        const YCrCb c = ToYCrCb(Red(v), Green(v), Blue(v));
        // Bitwise & evaluates all six comparisons without short-circuiting.
        const bool inside = (c.y >= lo.y) & (c.y <= hi.y) & (c.cb >= lo.cb) & (c.cb <= hi.cb) &
                            (c.cr >= lo.cr) & (c.cr <= hi.cr);
        // 0u - inside turns true into all ones and false into 0; the XOR with flip inverts that
        // for kKeepMatching.
        const uint32_t match = (0u - static_cast<uint32_t>(inside)) ^ flip;
        row[i] = v & ~(match & kAlphaMask);
    }
}

void ChromaKeySelector::Register(VariableTable& table) const {
    table.register_group(kChromaKeyVars);
}

ChromaBox ChromaKeySelector::Read(const Effect& effect, int t) const {
    return MakeChromaBox(ByteOf(effect.value(kRed.id, t)), ByteOf(effect.value(kGreen.id, t)),
                         ByteOf(effect.value(kBlue.id, t)),
                         ByteOf(effect.value(kChromaTolerance.id, t)),
                         ByteOf(effect.value(kLumaTolerance.id, t)), sense_);
}

void ChromaKeySelector::Run(const ChromaBox& params, uint32_t* pixels, std::ptrdiff_t pitch,
                            const Rect& rect) const {
    RunRows(&ChromaKeyRow, params, pixels, pitch, rect);
}

// --- Channel and brightness ----------------------------------------------------

namespace {

// Ties count as dominant: a grey pixel is red-, green- and blue-dominant.
template <Dominant D>
void ChannelKeyRowFor(uint32_t* __restrict row, int n, const ChannelRange& range) {
    const int lo = range.low;
    const int hi = range.high;
    const uint32_t flip = range.sense == KeySense::kRemoveMatching ? 0u : ~0u;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = row[i];
        const int r = Red(v);
        const int g = Green(v);
        const int b = Blue(v);
        // Brightness weights green twice: (200, 100, 0) gives (200 + 200 + 0) >> 2 = 100.
        const int y = (r + 2 * g + b) >> 2;
        // kAny keeps dominant true, so brightness alone decides.
        bool dominant = true;
        if constexpr (D == Dominant::kRed)
            dominant = (r >= g) & (r >= b);
        else if constexpr (D == Dominant::kGreen)
            dominant = (g >= r) & (g >= b);
        else if constexpr (D == Dominant::kBlue)
            dominant = (b >= g) & (b >= r);
        const bool match = (y >= lo) & (y <= hi) & dominant;
        // The same all-ones trick as the chroma kernel clears the alpha of matched pixels, or of
        // the others when the sense is kKeepMatching.
        row[i] = v & ~(((0u - static_cast<uint32_t>(match)) ^ flip) & kAlphaMask);
    }
}

} // namespace

void ChannelKeyRow(uint32_t* row, int n, const ChannelRange& range) {
    // Choosing the instantiation once per row keeps the dominance choice out of the per-pixel
    // loop.
    switch (range.dominant) {
    case Dominant::kAny:
        return ChannelKeyRowFor<Dominant::kAny>(row, n, range);
    case Dominant::kRed:
        return ChannelKeyRowFor<Dominant::kRed>(row, n, range);
    case Dominant::kGreen:
        return ChannelKeyRowFor<Dominant::kGreen>(row, n, range);
    case Dominant::kBlue:
        return ChannelKeyRowFor<Dominant::kBlue>(row, n, range);
    }
}

ChannelKeySelector::ChannelKeySelector(Mode mode) {
    // Indexed by the Mode value, so this table's order must stay the same as the enum's: each
    // plain mode followed by its Inverted one, which keeps matching pixels.
    constexpr ChannelKeyMode kModes[] = {
        {Dominant::kAny, KeySense::kRemoveMatching},   {Dominant::kAny, KeySense::kKeepMatching},
        {Dominant::kRed, KeySense::kRemoveMatching},   {Dominant::kRed, KeySense::kKeepMatching},
        {Dominant::kGreen, KeySense::kRemoveMatching}, {Dominant::kGreen, KeySense::kKeepMatching},
        {Dominant::kBlue, KeySense::kRemoveMatching},  {Dominant::kBlue, KeySense::kKeepMatching},
    };
    mode_ = kModes[static_cast<int>(mode)];
}

void ChannelKeySelector::Register(VariableTable& table) const {
    // Only the heading and two brightness bytes are registered: the channel keys have no key
    // colour variables.
    table.register_variable(kEffectVarsHeading);
    table.register_variable(kBrightness1);
    table.register_variable(kBrightness2);
}

ChannelRange ChannelKeySelector::Read(const Effect& effect, int t) const {
    const int b1 = ByteOf(effect.value(kBrightness1.id, t));
    const int b2 = ByteOf(effect.value(kBrightness2.id, t));
    // The two brightness bytes may come in either order: 200 and 50 give the range 50..200 either
    // way round.
    return {std::min(b1, b2), std::max(b1, b2), mode_.dominant, mode_.sense};
}

void ChannelKeySelector::Run(const ChannelRange& params, uint32_t* pixels, std::ptrdiff_t pitch,
                             const Rect& rect) const {
    RunRows(&ChannelKeyRow, params, pixels, pitch, rect);
}

} // namespace vellum::fx
