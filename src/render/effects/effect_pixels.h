#pragma once
// The pixel rules every video effect follows.
//
// - A pixel is one 32-bit word, bytes blue (0), green (1), red (2), alpha (3)
//   in memory order: read as a little-endian word it is 0xAARRGGBB. Alpha 0 is
//   fully transparent, 255 fully opaque; colours are not premultiplied. Only
//   this channel order is supported.
// - An effect works on the rectangle [x0, x1) x [y0, y1) it is handed (already
//   cut to both surfaces); w = x1 - x0, h = y1 - y0. Geometry that the rules
//   give in halves (w / 2, centres) uses integer division.
// - Every division of integers truncates toward zero, as C++ does; shifts are
//   the arithmetic the rules name (>> 8 divides by 256, not 255). Where a rule
//   cross-fades two bytes by a weight k in 0..255 and must give either byte
//   back unchanged at the ends, the division by 255 is exact and rounded
//   (Div255), never a shift.
// - Conversions from a real to a byte or pixel truncate toward zero after the
//   stated limits are applied; a NaN reads as 0.
// - Kernels take rows and plain numbers: the variables are read once per call
//   before any kernel runs, and no kernel allocates.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/pixel_ops.h"

namespace vellum::fx {

inline constexpr int kBlueShift = 0;
inline constexpr int kGreenShift = 8;
inline constexpr int kRedShift = 16;

constexpr int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
constexpr int Green(uint32_t p) {
    return static_cast<int>((p >> kGreenShift) & 0xFF);
}
constexpr int Red(uint32_t p) {
    return static_cast<int>((p >> kRedShift) & 0xFF);
}
constexpr int Alpha(uint32_t p) {
    return static_cast<int>(p >> kAlphaShift);
}

constexpr uint32_t MakePixel(int red, int green, int blue, int alpha) {
    return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << kGreenShift |
           static_cast<uint32_t>(red) << kRedShift | static_cast<uint32_t>(alpha) << kAlphaShift;
}

constexpr uint32_t WithAlpha(uint32_t p, int alpha) {
    return (p & kColorMask) | static_cast<uint32_t>(alpha) << kAlphaShift;
}

// Byte of a variable: trunc(v limited to 0..1 x 255).
inline int ByteOf(double v) {
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<int>(v * 255.0);
}

// Signed shift of a variable: trunc(v x 255) limited to -255..255.
inline int SignedShiftOf(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v * 255.0, -255.0, 255.0));
}

// Brightness (grey) of a pixel: (red + 2 green + blue) >> 2.
constexpr int Grey(uint32_t p) {
    return (Red(p) + 2 * Green(p) + Blue(p)) >> 2;
}

constexpr int ClampByte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// (a x k + b x (255 - k)) / 255, rounded: k = 255 gives a, k = 0 gives b.
constexpr int CrossFade(int a, int b, int k) {
    return static_cast<int>(Div255(static_cast<uint32_t>(a * k + b * (255 - k))));
}

// Real to int, truncating toward zero, with the result kept inside int.
inline int TruncToInt(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

} // namespace vellum::fx
