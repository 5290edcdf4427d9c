#include "render/effects/audio_effects.h"

#include "variables/registrations.h"

namespace vellum::fx {

VolumePanEffect::VolumePanEffect(const EffectContext& context) : AudioEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kVolume);
    variables().register_variable(kPan);
}

bool VolumePanEffect::apply(const std::int16_t*, std::int16_t*, int) {
    return false;
}

CompressorEffect::CompressorEffect(const EffectContext& context) : AudioEffect(context) {
    variables().register_group(kCompressorVars);
}

bool CompressorEffect::apply(const std::int16_t*, std::int16_t*, int) {
    return false;
}

} // namespace vellum::fx
