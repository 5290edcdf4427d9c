/*
 * Implements the in-place colour effects: each Process reads its variables once at the frame's
 * time into a small parameter value, then runs a row function over the rectangle's rows of the
 * destination. Adjuster and Opacity shift channels, Mapper passes each byte through a 256-entry
 * table, and MaskedAdjustRow reuses AdjustColour to blend toward the adjusted colour under a
 * mask's alpha.
 */
#include "render/effects/colour_effects.h"

#include "render/effects/effect_pixels.h"
#include "render/row_kernels.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

// "Map X 0" and "Map X 1" per byte position (blue, green, red, alpha).
constexpr int kMapLowId[4] = {kMapBlueLow.id, kMapGreenLow.id, kMapRedLow.id, kMapOpacityLow.id};
constexpr int kMapHighId[4] = {kMapBlueHigh.id, kMapGreenHigh.id, kMapRedHigh.id,
                               kMapOpacityHigh.id};

} // namespace

// --- Adjuster ------------------------------------------------------------------

Adjustment ReadAdjustment(const Effect& effect, int t) {
    // A saturation byte of 255 gives grey weight 0, so no desaturation; 0 gives 255, almost pure
    // grey.
    return {SignedShiftOf(effect.value(kAdjustRed.id, t)),
            SignedShiftOf(effect.value(kAdjustGreen.id, t)),
            SignedShiftOf(effect.value(kAdjustBlue.id, t)),
            SignedShiftOf(effect.value(kAdjustOpacity.id, t)),
            255 - ByteOf(effect.value(kAdjustSaturation.id, t))};
}

uint32_t AdjustColour(uint32_t pixel, const Adjustment& a) {
    int r = ClampByte(Red(pixel) + a.red);
    int g = ClampByte(Green(pixel) + a.green);
    int b = ClampByte(Blue(pixel) + a.blue);
    const int k = a.grey_weight;
    // Weights 0 and 1 skip the blend. With k 128 on the shifted pixel (200, 100, 0): grey is 100,
    // red (12800 + 25400) >> 8 = 149, green 99, blue 50.
    if (k > 1) {
        const int grey = (r + 2 * g + b) >> 2;
        const int keep = 255 - k;
        r = (grey * k + r * keep) >> 8;
        g = (grey * k + g * keep) >> 8;
        b = (grey * k + b * keep) >> 8;
    }
    return MakePixel(r, g, b, Alpha(pixel));
}

void AdjustRow(uint32_t* __restrict row, int n, const Adjustment& a) {
    for (int i = 0; i < n; ++i) {
        const uint32_t v = AdjustColour(row[i], a);
        // The alpha shift is done here rather than in AdjustColour, so the masked version keeps
        // each pixel's alpha.
        row[i] = WithAlpha(v, ClampByte(Alpha(v) + a.alpha));
    }
}

void MaskedAdjustRow(const uint32_t* __restrict mask, uint32_t* __restrict row, int n,
                     const Adjustment& a) {
    for (int i = 0; i < n; ++i) {
        const int m = Alpha(mask[i]);
        // Where the mask is fully transparent the pixel is left exactly as it was.
        if (m == 0)
            continue;
        const uint32_t original = row[i];
        const uint32_t adjusted = AdjustColour(original, a);
        row[i] = MakePixel(CrossFade(Red(adjusted), Red(original), m),
                           CrossFade(Green(adjusted), Green(original), m),
                           CrossFade(Blue(adjusted), Blue(original), m), Alpha(original));
    }
}

AdjusterEffect::AdjusterEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_group(kAdjusterVars);
}

bool AdjusterEffect::Process(const EffectFrame& frame) {
    const Adjustment a = ReadAdjustment(*this, frame.time);
    const Rect& r = frame.rect;
    for (int y = r.top; y < r.bottom; ++y)
        AdjustRow(frame.destination_row(y) + r.left, r.width(), a);
    return true;
}

// --- Opacity -------------------------------------------------------------------

OpacityEffect::OpacityEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kOpacity);
}

bool OpacityEffect::Process(const EffectFrame& frame) {
    const int delta = SignedShiftOf(value(kOpacity.id, frame.time));
    // A zero shift would leave every alpha unchanged, so the pass over the rows is skipped.
    if (delta == 0)
        return true;
    const Rect& r = frame.rect;
    for (int y = r.top; y < r.bottom; ++y)
        AddAlphaRow(frame.destination_row(y) + r.left, r.width(), delta);
    return true;
}

// --- Mapper --------------------------------------------------------------------

void BuildMap(std::array<uint8_t, 256>& table, int low, int high) {
    // For low 16 and high 235, entry 0 is 16 and entry 255 is 16 + 55845 / 256 = 234, so high
    // itself is not reached unless it equals low; with high below low the table runs downward.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(low + (i * (high - low)) / 256);
}

ChannelMaps ReadChannelMaps(const Effect& effect, int t) {
    ChannelMaps maps;
    // All four tables are rebuilt on every call, so once per Process.
    for (int c = 0; c < 4; ++c)
        BuildMap(maps.table[c], ByteOf(effect.value(kMapLowId[c], t)),
                 ByteOf(effect.value(kMapHighId[c], t)));
    return maps;
}

void MapRow(uint32_t* __restrict row, int n, const ChannelMaps& maps) {
    // The table order follows kMapLowId: index 0 is blue and 2 is red, so each channel reads its
    // own map.
    const uint8_t* blue = maps.table[0].data();
    const uint8_t* green = maps.table[1].data();
    const uint8_t* red = maps.table[2].data();
    const uint8_t* alpha = maps.table[3].data();
    for (int i = 0; i < n; ++i) {
        const uint32_t v = row[i];
        row[i] = MakePixel(red[Red(v)], green[Green(v)], blue[Blue(v)], alpha[Alpha(v)]);
    }
}

MapperEffect::MapperEffect(const EffectContext& context, Mode mode) : VideoEffect(context) {
    // Extra Output's destination-rectangle group is registered before the mapper variables.
    if (mode == Mode::kExtraOutput)
        variables().register_group(kDestinationRectangleVars);
    variables().register_group(kMapperVars);
}

bool MapperEffect::Process(const EffectFrame& frame) {
    const ChannelMaps maps = ReadChannelMaps(*this, frame.time);
    const Rect& r = frame.rect;
    for (int y = r.top; y < r.bottom; ++y)
        MapRow(frame.destination_row(y) + r.left, r.width(), maps);
    return true;
}

} // namespace vellum::fx
