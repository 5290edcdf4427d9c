#pragma once
// The audio effect classes. "Volume/Pan" and "4-Band Compressor / Expander"
// register their variables (so projects that use them load and keep their key
// frames) but do not yet process sound: they report no result, which leaves
// the mix's current buffer, and so the sound, unchanged.

#include "render/effect.h"

namespace vellum::fx {

class VolumePanEffect final : public AudioEffect {
public:
    explicit VolumePanEffect(const EffectContext& context);
    using AudioEffect::apply;
    bool apply(const std::int16_t* source, std::int16_t* destination, int byte_count) override;
};

class CompressorEffect final : public AudioEffect {
public:
    explicit CompressorEffect(const EffectContext& context);
    using AudioEffect::apply;
    bool apply(const std::int16_t* source, std::int16_t* destination, int byte_count) override;
};

} // namespace vellum::fx
