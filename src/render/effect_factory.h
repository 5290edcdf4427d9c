#pragma once
// Where effects come from: one table for the video effects and one for the
// audio effects, each mapping a type id (the string id of the display name)
// to the class it makes. The menus, project loading and tests all go through
// these two tables, so an effect exists exactly when its line does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/scoped_text.h"
#include "render/effect.h"

namespace vellum {

// Type ids the rest of the program names.
namespace effect_type {
inline constexpr int kRgbKey = 28;
inline constexpr int kRgbKeyInverted = 130;
inline constexpr int kChromaKey = 29;
inline constexpr int kChromaKeyInverted = 131;
inline constexpr int kGreenKey = 30;
inline constexpr int kGreenKeyInverted = 288;
inline constexpr int kRedKey = 546;
inline constexpr int kRedKeyInverted = 547;
inline constexpr int kBlueKey = 548;
inline constexpr int kBlueKeyInverted = 549;
inline constexpr int kBrightnessKey = 31;
inline constexpr int kBrightnessKeyInverted = 289;
inline constexpr int kCircleKey = 181;
inline constexpr int kCircleKeyInside = 241;
inline constexpr int kOvalKeyOutside = 244;
inline constexpr int kOvalKeyInside = 243;
inline constexpr int kRectangleKeyOutside = 247;
inline constexpr int kRectangleKeyInside = 248;
inline constexpr int kRgbKeyColor = 252;
inline constexpr int kRgbKeyColorExcluded = 253;
inline constexpr int kChromaKeyColor = 254;
inline constexpr int kChromaKeyColorExcluded = 255;
inline constexpr int kRedColorKey = 550;
inline constexpr int kRedColorExcluded = 551;
inline constexpr int kGreenColorKey = 290;
inline constexpr int kGreenColorExcluded = 291;
inline constexpr int kBlueColorKey = 552;
inline constexpr int kBlueColorExcluded = 553;
inline constexpr int kBrightnessColorKey = 292;
inline constexpr int kBrightnessColorKeyInverted = 293;
inline constexpr int kRectangleInside = 260;
inline constexpr int kRectangleOutside = 261;
inline constexpr int kCircleInside = 256;
inline constexpr int kCircleOutside = 257;
inline constexpr int kOvalInside = 258;
inline constexpr int kOvalOutside = 259;
inline constexpr int kOpacity = 103;
inline constexpr int kAdjuster = 106;
inline constexpr int kMapper = 111;
inline constexpr int kExtraOutput = 182;
inline constexpr int kLeftSideRight = 300;
inline constexpr int kUpSideDown = 301;
inline constexpr int kBlur = 149;
inline constexpr int kEdgeDetect = 72;
inline constexpr int kKeySmoother = 78;
inline constexpr int kRotator = 266;
inline constexpr int kWipe = 282;
inline constexpr int kSquareRoot = 297;
inline constexpr int kBubble = 419;
inline constexpr int kBlendLoopHorizontal = 439;
inline constexpr int kBlendLoopVertical = 440;
inline constexpr int kRotateX = 443;
inline constexpr int kRotateY = 449;
inline constexpr int kSinkShadow = 676;
inline constexpr int kFrameStyle1 = 679;
inline constexpr int kPluginEffects = 122;
// Audio
inline constexpr int kVolumePan = 142;
inline constexpr int kCompressor = 514;
} // namespace effect_type

using EffectMaker = std::unique_ptr<Effect> (*)(const EffectContext& context);

struct EffectClass {
    int type_id;
    EffectMaker make;
};

// The tables themselves, in menu order; for walking every registered type.
std::span<const EffectClass> VideoEffectClasses();
std::span<const EffectClass> AudioEffectClasses();

// A new effect of the type, its item id set to the type id; none for an
// unknown type or a failed allocation.
std::unique_ptr<Effect> create_video_effect(int type_id, VarItem* owner, AppFrame* frame,
                                            MediaEngine* engine);
std::unique_ptr<Effect> create_audio_effect(int type_id, VarItem* owner, AppFrame* frame,
                                            MediaEngine* engine);

// The same, shaped for the clip's factory registration (project/item_factories.h).
std::unique_ptr<VarItem> MakeVideoEffectItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine);
std::unique_ptr<VarItem> MakeAudioEffectItem(int type_id, VarItem& owner, AppFrame* frame,
                                             MediaEngine* engine);

// Type 122 ("Plugin Effects") is made by the plug-in layer, which lets the
// user choose among the loaded plug-ins; until it sets a maker (or when the
// maker answers none) the factory answers none for it.
void SetPluginEffectMakers(EffectMaker video, EffectMaker audio);

// A plug-in effect's private block: a 32-bit length, then the file name of
// the library its object comes from.
inline constexpr std::size_t kPluginEffectPrivateBytes = 4 + 256;

// The file name held in such a block; empty when there is none.
std::string PluginFileNameOf(std::span<const std::uint8_t> block);

// While a stored plug-in effect is read back, the library its record names:
// the maker then takes that plug-in instead of asking the user, and makes
// none when it is not loaded.
using StoredPluginEffect = ScopedText<struct StoredPluginEffectTag>;

} // namespace vellum
