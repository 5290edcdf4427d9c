#pragma once
// "Square Root": remaps the rectangle's columns and rows through two lookup
// tables kept in the effect, bending the picture toward one side.
//
// For a line of n pixels, entry i is the source line for destination line i.
// With u = i / (n - 1) the relative position and a = |distortion|, the source
// position is (1 - a) x u + a x c(u), where c(u) = sqrt(u) for a positive
// distortion (the start of the picture is stretched, the end squeezed) and
// c(u) = 1 - sqrt(1 - u) for a negative one (the reverse). Entries are
// rounded to the nearest line and limited to the rectangle, so a distortion
// of 0 gives the identity. Rectangles longer than the tables (either side
// above 4096 pixels, more than the largest output size) are left unchanged.

#include <array>
#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

// Long enough for the 3840-pixel rows of the largest output size; a
// rectangle of the older sizes (at most 800 wide) never comes near it.
inline constexpr int kMaxSquareRootLines = 4096;

// Fills table[0 .. n) with offsets 0 .. n - 1 into the line.
void BuildSquareRootTable(int* table, int n, double distortion);

class SquareRootEffect final : public VideoEffect {
public:
    explicit SquareRootEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;

private:
    std::array<int, kMaxSquareRootLines> columns_{};
    std::array<int, kMaxSquareRootLines> rows_{};
};

} // namespace vellum::fx
