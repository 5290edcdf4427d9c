#pragma once
// The pixel work of the compositor: placing a clip's picture on the
// composition (nearest-neighbour scaling, an alpha shift and source-over
// blending fused into one pass), region copies between work surfaces, and
// the opaque copy that finishes the root's picture.
//
// Pixel, rectangle, scaling and blending rules are those of pixel_ops.h:
// destination column x of (d0, d1) reads source column
// s0 + ((x - d0) x (s1 - s0)) / (d1 - d0), rows alike; only pixels on both
// surfaces are touched; the blend is BlendPixel. No call allocates once the
// per-thread scratch row has grown to the widest destination.
//
// The alpha shift is the pre-effect opacity of a clip as a whole number:
// every source alpha a is read as a + shift limited to 0..255, without
// changing the source surface. Shifts of 255 or more read every pixel as
// opaque, -255 or less as transparent.

#include <cstdint>

#include "platform/geometry.h"

namespace vellum {

class Surface;

// trunc(v x 256.1), the shift that a pre-effect opacity v adds to alpha,
// limited to -256..256 (a NaN gives 0).
int AlphaShiftOf(double opacity);

// Scaled copy (all four bytes, the alpha shifted) or scaled source-over blend
// of the source rectangle onto the destination rectangle. False, changing
// nothing, for the same surface twice, an empty rectangle, or a surface that
// cannot be locked.
bool PlacePixels(Surface& source, const Rect& source_rect, Surface& destination,
                  const Rect& destination_rect, bool blend, int alpha_shift);

// The rectangle's pixels from source to destination, unchanged.
bool CopyRegion(Surface& source, Surface& destination, const Rect& rect);

// The rectangle's pixels from source to destination with alpha 255.
bool CopyOpaque(Surface& source, Surface& destination, const Rect& rect);

} // namespace vellum
