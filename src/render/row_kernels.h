#pragma once
// Row kernels that the pixel operations, the compositor's placement and the
// effects share: one row each, nothing but the loop. Where SSE2 is available
// (every x86-64) the body takes four pixels per step and the scalar loop
// finishes the row.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/pixel_ops.h"

namespace vellum {

inline void CopyRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(uint32_t));
}

// The pixel with its alpha + delta, limited to 0..255.
constexpr uint32_t AddAlpha(uint32_t p, int delta) {
    const int a = std::clamp(static_cast<int>(p >> kAlphaShift) + delta, 0, 255);
    return (p & kColorMask) | static_cast<uint32_t>(a) << kAlphaShift;
}

#if defined(__SSE2__)
// AddAlpha on four pixels at once, delta split into its positive and negative
// part: saturating byte arithmetic on the alpha lanes only, the colour lanes
// of both operands being 0.
struct AlphaStep {
    __m128i up;
    __m128i down;

    explicit AlphaStep(int delta)
        : up(_mm_set1_epi32(
              static_cast<int>(static_cast<uint32_t>(std::max(delta, 0)) << kAlphaShift))),
          down(_mm_set1_epi32(
              static_cast<int>(static_cast<uint32_t>(std::max(-delta, 0)) << kAlphaShift))) {}
    __m128i operator()(__m128i v) const { return _mm_subs_epu8(_mm_adds_epu8(v, up), down); }
};
#endif

// d[i] = AddAlpha(s[i], delta) for delta in -255..255; s may be d, for a
// shift in place.
inline void AddAlphaRow(const uint32_t* s, uint32_t* d, int n, int delta) {
    int i = 0;
#if defined(__SSE2__)
    const AlphaStep step(delta);
    // Eight pixels a step while they last: the loop is short enough that its
    // own overhead would otherwise show.
    for (; i + 8 <= n; i += 8) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), step(v0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), step(v1));
    }
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), step(v));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddAlpha(s[i], delta);
}

inline void AddAlphaRow(uint32_t* row, int n, int delta) {
    AddAlphaRow(row, row, n, delta);
}

// Source over destination (BlendPixel), each source alpha first shifted by
// delta (-255..255) when kShifted; without it delta is not read and the
// shift costs nothing.
template <bool kShifted>
inline void BlendRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n, int delta) {
    int i = 0;
#if defined(__SSE2__)
    // Two pixels per 16-bit half: t = S' x a + D x (255 - a) + 128 with S'
    // the source whose alpha byte reads 255, then (t x 257) >> 16, which is
    // Div255 with the 128 already added.
    const AlphaStep step(kShifted ? delta : 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c257 = _mm_set1_epi16(257);
    const __m128i opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if constexpr (kShifted)
            sv = step(sv);
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i s_lo = _mm_unpacklo_epi8(sv, zero);
        const __m128i s_hi = _mm_unpackhi_epi8(sv, zero);
        const __m128i d_lo = _mm_unpacklo_epi8(dv, zero);
        const __m128i d_hi = _mm_unpackhi_epi8(dv, zero);
        const __m128i a_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF);
        const __m128i a_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF);
        const __m128i t_lo =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_or_si128(s_lo, opaque), a_lo),
                                        _mm_mullo_epi16(d_lo, _mm_sub_epi16(c255, a_lo))),
                          c128);
        const __m128i t_hi =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_or_si128(s_hi, opaque), a_hi),
                                        _mm_mullo_epi16(d_hi, _mm_sub_epi16(c255, a_hi))),
                          c128);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + i),
            _mm_packus_epi16(_mm_mulhi_epu16(t_lo, c257), _mm_mulhi_epu16(t_hi, c257)));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendPixel(kShifted ? AddAlpha(s[i], delta) : s[i], d[i]);
}

inline void BlendRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n) {
    BlendRow<false>(s, d, n, 0);
}

} // namespace vellum
