#pragma once
// Patterns that scroll and repeat the picture inside the rectangle:
// - "Blend Loop Horizontal" / "Vertical": scrolled by the displacement with
//   wrap-around; a copy shifted by half the size cross-fades in toward the
//   edges so that the wrap seam never shows.
// - "Rotate X" / "Rotate Y": every row (column) repeats the picture with its
//   own frequency and position, both running linearly from one edge of the
//   rectangle to the other. Frequency 1 and position 0 reproduce the picture.

#include <cstdint>
#include <vector>

#include "render/effect.h"

namespace vellum::fx {

// Horizontal: one row, columns wrapping within [x0, x0 + w).
void BlendLoopRow(const uint32_t* source, uint32_t* destination, int x0, int w, int displacement);
// Cross-fade weight of a source line at position a: 0 at the middle of the
// rectangle [first, first + size), 255 at half the size from it.
int LoopWeight(int a, int first, int size);

class BlendLoopEffect final : public VideoEffect {
public:
    enum class Mode { kHorizontal, kVertical };
    BlendLoopEffect(const EffectContext& context, Mode mode);

protected:
    bool Process(const EffectFrame& frame) override;

private:
    Mode mode_;
};

// One line's repeat: frequency f and the start "base" (kept positive).
struct Repeat {
    double frequency = 1;
    int base = 0;
};

// The repeat at `offset` lines into a rectangle `length` lines deep whose
// lines are `size` pixels long, between the first and last edge's
// (position, frequency).
Repeat RepeatAt(int offset, int length, int size, double first_position, double first_frequency,
                double last_position, double last_frequency);
// Which source line feeds destination line `offset` (all frequencies' mean).
int RepeatSourceLine(int offset, int length, double mean_frequency);
// Source position inside [0, size) of pixel i of a line.
inline int RepeatIndex(const Repeat& r, int i, int size) {
    return (r.base + static_cast<int>(i * r.frequency)) % size;
}

class RotateEffect final : public VideoEffect {
public:
    enum class Mode { kX, kY };
    RotateEffect(const EffectContext& context, Mode mode);

protected:
    bool Process(const EffectFrame& frame) override;

private:
    struct ColumnPlan {
        Repeat repeat;
        int source_column = 0;
    };
    bool ProcessX(const EffectFrame& frame);
    bool ProcessY(const EffectFrame& frame);

    Mode mode_;
    // Rotate Y plans each column once per call; kept so later calls reuse it.
    std::vector<ColumnPlan> columns_;
};

} // namespace vellum::fx
