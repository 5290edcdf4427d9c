#include "render/effect_factory.h"

#include <array>
#include <new>

namespace vellum {

namespace {

using namespace effect_type;

// Makes a T from the context and the constant arguments that pick its variant.
template <class T, auto... Args>
std::unique_ptr<Effect> Make(const EffectContext& context) {
    return std::unique_ptr<Effect>(new (std::nothrow) T(context, Args...));
}

constexpr std::array<EffectClass, 0> kVideoEffects{};
constexpr std::array<EffectClass, 0> kAudioEffects{};

struct PluginMakers {
    EffectMaker video = nullptr;
    EffectMaker audio = nullptr;
};

PluginMakers& Plugins() {
    static PluginMakers makers;
    return makers;
}

std::unique_ptr<Effect> Create(std::span<const EffectClass> table, EffectMaker plugin,
                               int type_id, VarItem* owner, AppFrame* frame,
                               MediaEngine* engine) {
    const EffectContext context{owner, frame, engine};
    EffectMaker make = type_id == kPluginEffects ? plugin : nullptr;
    for (const EffectClass& entry : table)
        if (entry.type_id == type_id)
            make = entry.make;
    if (!make)
        return nullptr;
    std::unique_ptr<Effect> effect = make(context);
    if (effect)
        effect->SetID(type_id);
    return effect;
}

} // namespace

std::span<const EffectClass> VideoEffectClasses() {
    return kVideoEffects;
}

std::span<const EffectClass> AudioEffectClasses() {
    return kAudioEffects;
}

std::unique_ptr<Effect> create_video_effect(int type_id, VarItem* owner, AppFrame* frame,
                                            MediaEngine* engine) {
    return Create(kVideoEffects, Plugins().video, type_id, owner, frame, engine);
}

std::unique_ptr<Effect> create_audio_effect(int type_id, VarItem* owner, AppFrame* frame,
                                            MediaEngine* engine) {
    return Create(kAudioEffects, Plugins().audio, type_id, owner, frame, engine);
}

std::unique_ptr<VarItem> MakeVideoEffectItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine) {
    return create_video_effect(type_id, &owner, frame, engine);
}

std::unique_ptr<VarItem> MakeAudioEffectItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine) {
    return create_audio_effect(type_id, &owner, frame, engine);
}

void SetPluginEffectMakers(EffectMaker video, EffectMaker audio) {
    Plugins() = {video, audio};
}

} // namespace vellum
