#pragma once
// "Bubble": each row of the rectangle is squeezed into the chord of the
// ellipse inscribed in it, opaque; outside the ellipse the rectangle takes the
// key colour with alpha 0. The key colour can be picked on screen.

#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

// The half chord r of row y and the squeeze of the row's source into it.
int BubbleHalfChord(int y, int cy, int half_width, int half_height);
// Writes columns cx - r .. cx + r - 1 of the destination row from the source
// row [x0, x1), opaque.
void BubbleRow(const uint32_t* source, uint32_t* destination, int x0, int x1, int cx, int r);

class BubbleEffect final : public VideoEffect {
public:
    explicit BubbleEffect(const EffectContext& context);
    ResultFlags pick(Surface& surface, int x, int y) override;
    int pick_track() const override { return 1; }

protected:
    bool Process(const EffectFrame& frame) override;
};

} // namespace vellum::fx
