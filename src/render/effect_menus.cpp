/*
 * Builds the add-effect menus from constant tables of sections and items. AddSection walks one
 * section, drops clip-only parts when building for Master effects, adds each item as a command and
 * recurses into subsections. So the tables alone decide nesting and order. Video entries are
 * enabled only when the video factory table knows their type.
 */
#include "render/effect_menus.h"

#include <algorithm>

#include "platform/string_table.h"
#include "render/effect_factory.h"

namespace vellum {

namespace {

using namespace effect_type;

// Names the true in the table initialisers below.
constexpr bool kClipOnly = true;

constexpr EffectMenuItem kBasicItems[] = {
    {effect_type::kOpacity}, {kAdjuster}, {kMapper}, {kLeftSideRight}, {kUpSideDown},
};

constexpr EffectMenuItem kKeyItems[] = {
    {kRgbKey},
    {kRgbKeyInverted},
    {kChromaKey},
    {kChromaKeyInverted},
    {kRedKey},
    {kRedKeyInverted},
    {kGreenKey},
    {kGreenKeyInverted},
    {kBlueKey},
    {kBlueKeyInverted},
    {kBrightnessKey},
    {kBrightnessKeyInverted},
    {kRectangleKeyOutside},
    {kRectangleKeyInside},
    {kCircleKey},
    {kCircleKeyInside},
    {kOvalKeyOutside},
    {kOvalKeyInside},
};

constexpr EffectMenuItem kConvolutionItems[] = {
    {kKeySmoother, kClipOnly},
    {kBlur},
    {kEdgeDetect},
};

constexpr EffectMenuItem kAdjustWithItems[] = {
    {kRgbKeyColor},        {kRgbKeyColorExcluded},
    {kChromaKeyColor},     {kChromaKeyColorExcluded},
    {kRedColorKey},        {kRedColorExcluded},
    {kGreenColorKey},      {kGreenColorExcluded},
    {kBlueColorKey},       {kBlueColorExcluded},
    {kBrightnessColorKey}, {kBrightnessColorKeyInverted},
    {kRectangleInside},    {kRectangleOutside},
    {kCircleInside},       {kCircleOutside},
    {kOvalInside},         {kOvalOutside},
};

constexpr EffectMenuItem kPatternItems[] = {
    {kBlendLoopHorizontal},
    {kBlendLoopVertical},
    {kRotateX},
    {kRotateY},
};

constexpr EffectMenuItem kOtherItems[] = {{kWipe}, {kRotator}, {kSquareRoot}, {kBubble}};
constexpr EffectMenuItem kFrameItems[] = {{kSinkShadow}, {kFrameStyle1}};
// Frames is nested inside Others, after its four items.
constexpr EffectMenuSection kOtherSubsections[] = {{"Frames", kFrameItems}};

// This section is captionless and listed last, so Extra Output lands in the top-level menu after
// the Others submenu. The item, not the section, is clip-only.
constexpr EffectMenuItem kExtraOutputItems[] = {{kExtraOutput, kClipOnly}};

// Key Effects is clip-only as a whole, so the Master menu drops the entire submenu. In Convolution
// Filters only Key Smoother goes.
constexpr EffectMenuSection kVideoSections[] = {
    {"Basic Effects", kBasicItems},
    {"Key Effects", kKeyItems, {}, kClipOnly},
    {"Convolution Filters", kConvolutionItems},
    {"Adjust With", kAdjustWithItems},
    {"Patterns / Loops", kPatternItems},
    {"Others", kOtherItems, kOtherSubsections},
    {"", kExtraOutputItems},
};

bool Knows(std::span<const EffectClass> table, int type_id) {
    return std::any_of(table.begin(), table.end(),
                       [type_id](const EffectClass& c) { return c.type_id == type_id; });
}

void AddSection(Menu& parent, const EffectMenuSection& section, bool master) {
    // A skipped section takes its subsections with it.
    if (master && section.clip_only)
        return;
    Menu own;
    // own is used only when there is a caption; otherwise items and subsections go straight into
    // parent.
    Menu& target = section.caption.empty() ? parent : own;
    for (const EffectMenuItem& item : section.items)
        if (!(master && item.clip_only))
            target.AddCommand(item.type_id, StringById(item.type_id), false,
                              !Knows(VideoEffectClasses(), item.type_id));
    // Each level applies the clip-only filter again, and subsections land after this section's
    // items.
    for (const EffectMenuSection& sub : section.subsections)
        AddSection(target, sub, master);
    // The submenu is added after filling, so a captioned section whose items were all filtered out
    // still appears, empty.
    if (!section.caption.empty())
        parent.AddSubmenu(std::string(section.caption), std::move(own));
}

} // namespace

std::span<const EffectMenuSection> VideoEffectMenuSections() {
    return kVideoSections;
}

Menu BuildVideoEffectMenu(bool master, bool video_plugins_loaded) {
    Menu menu;
    for (const EffectMenuSection& section : kVideoSections)
        AddSection(menu, section, master);
    // This entry is not checked against the factory table, since type 122 is made by the plug-in
    // maker.
    if (video_plugins_loaded)
        menu.AddCommand(kPluginEffects, StringById(kPluginEffects));
    return menu;
}

Menu BuildAudioEffectMenu(bool audio_plugins_loaded) {
    Menu menu;
    // The entries come straight from the factory's audio table, with no sections and no Master
    // filtering.
    for (const EffectClass& c : AudioEffectClasses())
        menu.AddCommand(c.type_id, StringById(c.type_id));
    if (audio_plugins_loaded)
        menu.AddCommand(kPluginEffects, StringById(kPluginEffects));
    return menu;
}

} // namespace vellum
