#pragma once
// Row kernels that the pixel operations, the compositor's placement and the
// effects share: one row each, nothing but the loop. Where SSE2 is available
// (every x86-64) the body takes four pixels per step and the scalar loop
// finishes the row.

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/pixel_ops.h"

namespace vellum {

// The pixel with its alpha + delta, limited to 0..255.
constexpr uint32_t AddAlpha(uint32_t p, int delta) {
    const int a = std::clamp(static_cast<int>(p >> kAlphaShift) + delta, 0, 255);
    return (p & kColorMask) | static_cast<uint32_t>(a) << kAlphaShift;
}

// d[i] = AddAlpha(s[i], delta) for delta in -255..255; s may be d, for a
// shift in place.
inline void AddAlphaRow(const uint32_t* s, uint32_t* d, int n, int delta) {
    int i = 0;
#if defined(__SSE2__)
    // Saturating byte arithmetic on the alpha lanes only: the colour lanes of
    // both operands are 0.
    const uint32_t up = static_cast<uint32_t>(std::max(delta, 0));
    const uint32_t down = static_cast<uint32_t>(std::max(-delta, 0));
    const __m128i upv = _mm_set1_epi32(static_cast<int>(up << kAlphaShift));
    const __m128i downv = _mm_set1_epi32(static_cast<int>(down << kAlphaShift));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_subs_epu8(_mm_adds_epu8(v, upv), downv));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddAlpha(s[i], delta);
}

inline void AddAlphaRow(uint32_t* row, int n, int delta) {
    AddAlphaRow(row, row, n, delta);
}

} // namespace vellum
