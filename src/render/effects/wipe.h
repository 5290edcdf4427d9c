#pragma once
// "Wipe": fades the picture out behind a straight soft edge through a centre
// that "Progress" moves across the rectangle. Each pixel's alpha becomes at
// most trunc(limit(value, 0, 1) x 255), where value grows linearly with the
// distance from the edge on the kept side; "Smoothing" near 1 makes the ramp
// wide, near 0.7 steep.

#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

struct WipeEdge {
    int cx = 0;
    int cy = 0;
    // value = kx x (cx - x) / w + ky x (cy - y) / h, evaluated in that order
    double kx = 0;
    double ky = 0;
    double w = 1;
    double h = 1;
};

WipeEdge MakeWipeEdge(const Rect& rect, double angle_degrees, double progress, double smoothing);
void WipeRow(uint32_t* row, int n, int x0, int y, const WipeEdge& edge);

class WipeEffect final : public VideoEffect {
public:
    explicit WipeEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;
};

} // namespace vellum::fx
