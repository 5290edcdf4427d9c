#pragma once
// Effects that change colours or opacity in place: "Opacity", "Adjuster",
// "Mapper" and "Extra Output", and the masked adjuster that finishes every
// "Adjust With" effect.

#include <array>
#include <cstdint>

#include "render/effect.h"

namespace vellum::fx {

// --- Adjuster ------------------------------------------------------------------

// Channel shifts and the desaturation weight k = 255 - byte(saturation).
struct Adjustment {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
    int grey_weight = 0;
};

// The effect's adjuster variables at time t.
Adjustment ReadAdjustment(const Effect& effect, int t);

// Shifts red, green and blue (limited to 0..255), then, when k > 1, pulls each
// colour byte toward the grey of the shifted pixel: (grey x k + c x
// (255 - k)) >> 8. The alpha is left alone.
uint32_t AdjustColour(uint32_t pixel, const Adjustment& a);

// The "Adjuster": colours as AdjustColour, then the alpha shifted and limited.
void AdjustRow(uint32_t* row, int n, const Adjustment& a);

// The "Adjust With" second half: where the mask's alpha m is not 0 the colour
// bytes cross-fade from the pixel to its adjusted self by m; the alpha stays.
void MaskedAdjustRow(const uint32_t* mask, uint32_t* row, int n, const Adjustment& a);

// --- Mapper --------------------------------------------------------------------

// One transfer table per byte position: blue, green, red, alpha.
struct ChannelMaps {
    std::array<std::array<uint8_t, 256>, 4> table{};
};

// table[i] = low + (i x (high - low)) / 256 for low and high bytes.
void BuildMap(std::array<uint8_t, 256>& table, int low, int high);
// Reads "Map X 0" and "Map X 1" of the four channels at time t.
ChannelMaps ReadChannelMaps(const Effect& effect, int t);
void MapRow(uint32_t* row, int n, const ChannelMaps& maps);

// --- The effect classes --------------------------------------------------------

class OpacityEffect final : public VideoEffect {
public:
    explicit OpacityEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;
};

class AdjusterEffect final : public VideoEffect {
public:
    explicit AdjusterEffect(const EffectContext& context);

protected:
    bool Process(const EffectFrame& frame) override;
};

// "Mapper", and "Extra Output", whose own destination rectangle the
// compositor uses to place the mapped copy of the clip.
class MapperEffect final : public VideoEffect {
public:
    enum class Mode { kMapper, kExtraOutput };
    MapperEffect(const EffectContext& context, Mode mode);

protected:
    bool Process(const EffectFrame& frame) override;
};

} // namespace vellum::fx
