#pragma once
// Whole-surface pixel operations that the compositor and the effects build on.
//
// Conventions shared by every operation here:
// - A pixel is one 32-bit word, bytes blue, green, red, alpha in memory order
//   (0xAARRGGBB read as a little-endian word). Alpha 0 is fully transparent,
//   255 fully opaque; colour bytes are not premultiplied.
// - Rectangles are pixel rectangles: left and top inclusive, right and bottom
//   exclusive. A rectangle may reach outside its surface: only the part that
//   lies on the surface is read or written, and pixels inside the surface come
//   out exactly as they would if the surface were larger. Nothing outside a
//   surface's width x height is ever touched (the pitch padding included).
// - Scaling is nearest neighbour: destination column x of the rectangle
//   (dx0, dx1) reads source column sx0 + ((x - dx0) x sw) / dw, the division
//   truncating; rows alike. A destination pixel whose source pixel lies off
//   the source surface is left as it was.
// - Each operation locks its surfaces for its whole run and returns false,
//   having changed nothing, when one cannot be locked or when its arguments
//   describe nothing to do (an empty or inverted rectangle; the size limits
//   named below). Source and destination must be different surfaces for the
//   operations that take both; the same surface twice is refused (false),
//   except by `copy`, for which it is a successful no-op.
// - Blending is source-over with exact rounding (Div255 below): source alpha 0
//   leaves the destination as it was, 255 replaces it.
// - No operation allocates per call; the scaling operations keep one scratch
//   row per thread that grows to the widest destination seen.

#include <cstdint>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace vellum {

inline constexpr uint32_t kAlphaShift = 24;
inline constexpr uint32_t kAlphaMask = 0xFF000000u;
inline constexpr uint32_t kColorMask = 0x00FFFFFFu;

// x / 255 rounded to nearest (no ties, 255 being odd): the same as
// (x + 127) / 255 for every x in 0..65535, without a division.
constexpr uint32_t Div255(uint32_t x) {
    return ((x + 128) * 257) >> 16;
}

// One source pixel over one destination pixel with source alpha a: each colour
// byte becomes (S x a + D x (255 - a)) / 255 and the alpha a + D.alpha x
// (255 - a) / 255, both rounded. Writing the alpha as (255 x a + D.alpha x
// (255 - a)) / 255 lets all four bytes share one formula.
constexpr uint32_t BlendPixel(uint32_t source, uint32_t destination) {
    const uint32_t a = source >> kAlphaShift;
    const uint32_t inverse = 255 - a;
    const uint32_t s = source | kAlphaMask;
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t sb = (s >> shift) & 0xFF;
        const uint32_t db = (destination >> shift) & 0xFF;
        out |= Div255(sb * a + db * inverse) << shift;
    }
    return out;
}

// Every byte of every pixel (the pitch padding too) becomes 0.
bool ClearSurface(Surface& surface);

// Every pixel of the rectangle becomes `value`.
bool fill(Surface& surface, const Rect& rect, uint32_t value);

// The alpha byte of every pixel becomes `alpha`.
bool SetAlpha(Surface& surface, uint8_t alpha);

// Adds trunc(v x 256.1) to every pixel's alpha, limited to 0..255: v = 1 makes
// the surface opaque, -1 transparent, 0.5 adds 128. When the amount is 0 (or v
// is not a number) the surface is not even locked and the answer is true.
bool ShiftAlpha(Surface& surface, double v);

// Destination pixel (x, y) = source pixel (x, y) over the size the two have in
// common.
bool CopySurface(Surface& source, Surface& destination);

// Nearest-neighbour scaled copy of the source rectangle onto the destination
// rectangle, all four bytes.
bool stretch(Surface& source, const Rect& source_rect, Surface& destination,
             const Rect& destination_rect);

// Nearest-neighbour scaling of the source rectangle onto the destination
// rectangle; with `blend` the source goes over the destination (BlendPixel),
// without it all four bytes are copied. Does nothing (false) when either
// rectangle is narrower or lower than 2 pixels.
bool ScaleBlend(Surface& source, const Rect& source_rect, Surface& destination,
                 const Rect& destination_rect, bool blend);

// Repeats the whole source over the rectangle of the destination, as tiles
// whose grid passes through (origin_x, origin_y); nothing outside the
// rectangle changes. Without an origin the tiles start at the rectangle's
// left top corner.
bool tile(Surface& source, Surface& destination, const Rect& rect, int origin_x, int origin_y);
inline bool tile(Surface& source, Surface& destination, const Rect& rect) {
    return tile(source, destination, rect, rect.left, rect.top);
}

} // namespace vellum
