#pragma once
// The lowest and highest alpha of a row of pixels: rows that are wholly
// opaque or wholly transparent need no blending arithmetic. Shared by the
// pixel operations and the compositor's placement.

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/pixel_ops.h"

namespace vellum {

struct AlphaRange {
    int low;
    int high;
};

inline AlphaRange RangeOfAlpha(const uint32_t* __restrict s, int n) {
    uint32_t low = 255;
    uint32_t high = 0;
    int i = 0;
#if defined(__SSE2__)
    __m128i lowv = _mm_set1_epi8(-1);
    __m128i highv = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        lowv = _mm_min_epu8(lowv, v);
        highv = _mm_max_epu8(highv, v);
    }
    alignas(16) uint32_t lows[4];
    alignas(16) uint32_t highs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), lowv);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), highv);
    for (int k = 0; k < 4; ++k) {
        low = std::min(low, lows[k] >> kAlphaShift);
        high = std::max(high, highs[k] >> kAlphaShift);
    }
#endif
    for (; i < n; ++i) {
        low = std::min(low, s[i] >> kAlphaShift);
        high = std::max(high, s[i] >> kAlphaShift);
    }
    return {static_cast<int>(low), static_cast<int>(high)};
}

} // namespace vellum
