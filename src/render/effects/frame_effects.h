#pragma once
// The "Frames" effects: borders drawn into the picture. "Top-Left Sink
// Shadow" darkens bands along the top and left edges of the rectangle toward
// the outside; "Frame Style 1" paints rings of the frame colour, shaded
// toward black on one pair of sides and toward white on the other.

#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

// n = trunc((w + h) x size) bands; band i darkens row y0 + i (from x0 + i to
// the right edge) and column x0 + i (below that row) by f = (i x 256) / n:
// each colour byte c becomes (c x f) >> 8, alpha unchanged. Bands that would
// fall outside the rectangle are left out.
void SinkShadow(uint32_t* pixels, int pitch, const Rect& rect, double size);

struct FrameStyle {
    uint32_t colour = 0; // the ring pixel, alpha included
    double size = 0.1;   // n = trunc((w + h) x size), at most w / 3 and h / 3
    double shading = 0;  // -1..1: k = byte(|shading|); negative swaps the shades
};

// Ring i: rows y0 + i and y1 - 1 - i from x0 + i to x1 - 1 - i, then columns
// x0 + i and x1 - 1 - i from y0 + i + 1 to y1 - 1 - i, all set to the frame
// colour; with k > 0 each colour byte cross-fades toward the side's shade
// (black for the top and left, white for the bottom and right) by k.
void FrameRings(uint32_t* pixels, int pitch, const Rect& rect, const FrameStyle& style);

class SinkShadowEffect final : public VideoEffect {
public:
    explicit SinkShadowEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;
};

class FrameStyle1Effect final : public VideoEffect {
public:
    explicit FrameStyle1Effect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;
};

} // namespace vellum::fx
