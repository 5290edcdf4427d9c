/*
 * Turns a type id into a new effect object. Each table line pairs an id with a Make instance whose
 * template arguments fix the variant, so one class serves several types. Create looks the id up in
 * the video or audio table and, for type 122, falls back to the plug-in maker set through
 * SetPluginEffectMakers. It then stamps the made effect's item id with the type id. The wrappers
 * reshape the result for callers wanting a VarItem, and PluginFileNameOf reads the library name
 * out of a plug-in effect's private block.
 */
#include "render/effect_factory.h"

#include <array>
#include <cstring>
#include <new>

#include "render/effects/audio_effects.h"
#include "render/effects/bubble.h"
#include "render/effects/colour_effects.h"
#include "render/effects/convolution.h"
#include "render/effects/frame_effects.h"
#include "render/effects/key_effects.h"
#include "render/effects/loops.h"
#include "render/effects/mirror.h"
#include "render/effects/rotator.h"
#include "render/effects/square_root.h"
#include "render/effects/wipe.h"

namespace vellum {

namespace {

using namespace effect_type;
using namespace fx;

// Makes a T from the context and the constant arguments that pick its variant.
template <class T, auto... Args> std::unique_ptr<Effect> Make(const EffectContext& context) {
    // nothrow new answers null instead of throwing when memory runs out, and Create passes that
    // null on as "none". The Args follow the context in the constructor call: Make<MirrorEffect,
    // MirrorEffect::Mode::kUpSideDown> builds MirrorEffect(context, kUpSideDown).
    return std::unique_ptr<Effect>(new (std::nothrow) T(context, Args...));
}

using Rgb = RgbKeySelector;
using Chroma = ChromaKeySelector;
using Channel = ChannelKeySelector;
using ChannelMode = ChannelKeySelector::Mode;
using ShapeSel = ShapeKeySelector;
using ShapeMode = ShapeKeySelector::Mode;
// Short names for the two senses of the RGB and chroma keys: kRemove makes the plain key and kKeep
// the inverted one.
constexpr KeySense kRemove = KeySense::kRemoveMatching;
constexpr KeySense kKeep = KeySense::kKeepMatching;

// Every video effect the program offers, type id and class, in the order of
// the class list. "Adjust With" effects pair a selector with the adjuster;
// the key each one is named after tells which selector.
constexpr EffectClass kVideoEffects[] = {
    {kRgbKey, Make<KeyEffect<Rgb>, kRemove>},
    {kRgbKeyInverted, Make<KeyEffect<Rgb>, kKeep>},
    {kChromaKey, Make<KeyEffect<Chroma>, kRemove>},
    {kChromaKeyInverted, Make<KeyEffect<Chroma>, kKeep>},
    {kGreenKey, Make<KeyEffect<Channel>, ChannelMode::kGreen>},
    {kGreenKeyInverted, Make<KeyEffect<Channel>, ChannelMode::kGreenInverted>},
    {kRedKey, Make<KeyEffect<Channel>, ChannelMode::kRed>},
    {kRedKeyInverted, Make<KeyEffect<Channel>, ChannelMode::kRedInverted>},
    {kBlueKey, Make<KeyEffect<Channel>, ChannelMode::kBlue>},
    {kBlueKeyInverted, Make<KeyEffect<Channel>, ChannelMode::kBlueInverted>},
    {kBrightnessKey, Make<KeyEffect<Channel>, ChannelMode::kBrightness>},
    {kBrightnessKeyInverted, Make<KeyEffect<Channel>, ChannelMode::kBrightnessInverted>},
    {kCircleKey, Make<KeyEffect<ShapeSel>, ShapeMode::kCircleOutside>},
    {kCircleKeyInside, Make<KeyEffect<ShapeSel>, ShapeMode::kCircleInside>},
    {kOvalKeyOutside, Make<KeyEffect<ShapeSel>, ShapeMode::kOvalOutside>},
    {kOvalKeyInside, Make<KeyEffect<ShapeSel>, ShapeMode::kOvalInside>},
    {kRectangleKeyOutside, Make<KeyEffect<ShapeSel>, ShapeMode::kRectangleOutside>},
    {kRectangleKeyInside, Make<KeyEffect<ShapeSel>, ShapeMode::kRectangleInside>},
    {kRgbKeyColor, Make<AdjustWithEffect<Rgb>, kRemove>},
    {kRgbKeyColorExcluded, Make<AdjustWithEffect<Rgb>, kKeep>},
    {kChromaKeyColor, Make<AdjustWithEffect<Chroma>, kRemove>},
    {kChromaKeyColorExcluded, Make<AdjustWithEffect<Chroma>, kKeep>},
    {kRedColorKey, Make<AdjustWithEffect<Channel>, ChannelMode::kRed>},
    {kRedColorExcluded, Make<AdjustWithEffect<Channel>, ChannelMode::kRedInverted>},
    {kGreenColorKey, Make<AdjustWithEffect<Channel>, ChannelMode::kGreen>},
    {kGreenColorExcluded, Make<AdjustWithEffect<Channel>, ChannelMode::kGreenInverted>},
    {kBlueColorKey, Make<AdjustWithEffect<Channel>, ChannelMode::kBlue>},
    {kBlueColorExcluded, Make<AdjustWithEffect<Channel>, ChannelMode::kBlueInverted>},
    {kBrightnessColorKey, Make<AdjustWithEffect<Channel>, ChannelMode::kBrightness>},
    {kBrightnessColorKeyInverted,
     Make<AdjustWithEffect<Channel>, ChannelMode::kBrightnessInverted>},
    {kRectangleInside, Make<AdjustWithEffect<ShapeSel>, ShapeMode::kRectangleOutside>},
    {kRectangleOutside, Make<AdjustWithEffect<ShapeSel>, ShapeMode::kRectangleInside>},
    {kCircleInside, Make<AdjustWithEffect<ShapeSel>, ShapeMode::kCircleOutside>},
    {kCircleOutside, Make<AdjustWithEffect<ShapeSel>, ShapeMode::kCircleInside>},
    {kOvalInside, Make<AdjustWithEffect<ShapeSel>, ShapeMode::kOvalOutside>},
    {kOvalOutside, Make<AdjustWithEffect<ShapeSel>, ShapeMode::kOvalInside>},
    {effect_type::kOpacity, Make<OpacityEffect>},
    {kAdjuster, Make<AdjusterEffect>},
    {kMapper, Make<MapperEffect, MapperEffect::Mode::kMapper>},
    {kExtraOutput, Make<MapperEffect, MapperEffect::Mode::kExtraOutput>},
    {kLeftSideRight, Make<MirrorEffect, MirrorEffect::Mode::kLeftSideRight>},
    {kUpSideDown, Make<MirrorEffect, MirrorEffect::Mode::kUpSideDown>},
    {kBlur, Make<ConvolutionFilterEffect, ConvolutionKernel::kBlur>},
    {kEdgeDetect, Make<ConvolutionFilterEffect, ConvolutionKernel::kEdgeDetect>},
    {kKeySmoother, Make<KeySmootherEffect>},
    {kRotator, Make<RotatorEffect>},
    {kWipe, Make<WipeEffect>},
    {kSquareRoot, Make<SquareRootEffect>},
    {kBubble, Make<BubbleEffect>},
    {kBlendLoopHorizontal, Make<BlendLoopEffect, BlendLoopEffect::Mode::kHorizontal>},
    {kBlendLoopVertical, Make<BlendLoopEffect, BlendLoopEffect::Mode::kVertical>},
    {kRotateX, Make<RotateEffect, RotateEffect::Mode::kX>},
    {kRotateY, Make<RotateEffect, RotateEffect::Mode::kY>},
    {kSinkShadow, Make<SinkShadowEffect>},
    {kFrameStyle1, Make<FrameStyle1Effect>},
};

// The audio types, in the order BuildAudioEffectMenu lists them.
constexpr EffectClass kAudioEffects[] = {
    {kVolumePan, Make<VolumePanEffect>},
    {kCompressor, Make<CompressorEffect>},
};

// Both makers stay null until the plug-in layer sets them.
struct PluginMakers {
    EffectMaker video = nullptr;
    EffectMaker audio = nullptr;
};

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds it ready.
PluginMakers& Plugins() {
    static PluginMakers makers;
    return makers;
}

std::unique_ptr<Effect> Create(std::span<const EffectClass> table, EffectMaker plugin, int type_id,
                               VarItem* owner, AppFrame* frame, MediaEngine* engine) {
    const EffectContext context{owner, frame, engine};
    // The plug-in maker is only the starting choice for type 122. The loop keeps the last table
    // entry whose id matches, so a table line for that id would override it, and a duplicated id
    // would resolve to its later line.
    EffectMaker make = type_id == kPluginEffects ? plugin : nullptr;
    for (const EffectClass& entry : table)
        if (entry.type_id == type_id)
            make = entry.make;
    // Unknown ids make nothing, and so does type 122 before any plug-in maker is set.
    if (!make)
        return nullptr;
    std::unique_ptr<Effect> effect = make(context);
    // A maker can answer null, from a failed allocation or a plug-in maker that makes none. Only a
    // made effect gets its id.
    if (effect)
        effect->SetID(type_id);
    return effect;
}

} // namespace

// The spans view static arrays, so they stay valid for the whole run.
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

// The owner arrives by reference, so this path never makes an effect with a null owner. The
// unique_ptr<Effect> converts to unique_ptr<VarItem> on return.
std::unique_ptr<VarItem> MakeVideoEffectItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine) {
    return create_video_effect(type_id, &owner, frame, engine);
}

std::unique_ptr<VarItem> MakeAudioEffectItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine) {
    return create_audio_effect(type_id, &owner, frame, engine);
}

// Replaces both makers at once; passing null for one turns its type 122 off again.
void SetPluginEffectMakers(EffectMaker video, EffectMaker audio) {
    Plugins() = {video, audio};
}

std::string PluginFileNameOf(std::span<const std::uint8_t> block) {
    // A block of 4 bytes or fewer holds no name.
    if (block.size() <= 4)
        return {};
    // The name starts after the 4-byte length, which is not consulted. strnlen stops at the first
    // zero byte or at the block's end, so an unterminated name is still read only within the
    // block. A 260-byte block holding a 7-letter name and a zero answers those 7 letters.
    const char* text = reinterpret_cast<const char*>(block.data() + 4);
    return std::string(text, strnlen(text, block.size() - 4));
}

} // namespace vellum
