#pragma once
// "Left Side Right" and "Up Side Down": the rectangle mirrored in place on the
// destination, columns or rows exchanged pairwise from the outside in.

#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

void MirrorRow(uint32_t* row, int n);
void SwapRows(uint32_t* a, uint32_t* b, int n);

class MirrorEffect final : public VideoEffect {
public:
    enum class Mode { kLeftSideRight, kUpSideDown };
    MirrorEffect(const EffectContext& context, Mode mode);

protected:
    bool Process(const EffectFrame& frame) override;

private:
    Mode mode_;
};

} // namespace vellum::fx
