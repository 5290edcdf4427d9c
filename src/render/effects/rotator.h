#pragma once
// "Rotator": turns the rectangle's picture about a centre. The whole
// destination is cleared first, so only the turned rectangle remains; a
// destination pixel whose source falls outside the surface or the rectangle
// stays transparent.

#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

// The turn: the centre in surface pixels and the sine and cosine of the angle
// (y measured upwards), exact at multiples of 90 degrees.
struct Turn {
    int cx = 0;
    int cy = 0;
    double sine = 0;
    double cosine = 1;
};

// Angle in degrees, counter-clockwise on screen for positive values.
Turn MakeTurn(int cx, int cy, double degrees);

// One destination row y of the rectangle [x0, x0 + n): each pixel takes the
// source pixel the turn maps it from, or 0.
void RotateRow(const EffectFrame& frame, const Turn& turn, int y, uint32_t* row);

class RotatorEffect final : public VideoEffect {
public:
    explicit RotatorEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;
};

} // namespace vellum::fx
