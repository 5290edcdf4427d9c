/*
 * Checks the effect factory, the effects it makes and the effect menus against tables written out
 * by hand. Each expected variable list is assembled from shared groups with operator+, and
 * ExpectTable compares a made effect's variable table to it entry by entry, so order matters as
 * much as content. Later tests cover plug-in makers, held in global state that a test sets and
 * then clears, along with switch reading, colour picking, time handling in apply, refused apply
 * arguments and the menu trees. KeyAcrossTime keys variables so that an effect's output reveals
 * which time it read.
 */
#include "render/effect_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "render/audio_mix.h"
#include "render/effect_menus.h"
#include "variables/registrations.h"
#include "variables/var_item.h"

namespace vellum {
namespace {

// What a variable is registered with, written out from the variable lists of
// the effect classes (independently of the registration tables in the code).
struct Expected {
    // Compared with Variable::name, so it must match the registered string id exactly.
    const char* name;
    int id;
    // Minimum, maximum, default and both colours are compared only for entries whose flags are not
    // H.
    double minimum = 0;
    double maximum = 0;
    double default_value = 0;
    // Compared exactly with Variable::flags; values other than H, such as 104, 72 and 3, are taken
    // as they stand.
    uint32_t flags = 0;
    // Left at -1 for variables that carry no colour; colour2 is set only for the chroma tolerance.
    ColorRef colour = -1;
    ColorRef colour2 = -1;
};

// Colours tagged onto per-channel variables: R occupies the lowest byte and B the third.
constexpr ColorRef R = 0x0000FF;
constexpr ColorRef G = 0x00FF00;
constexpr ColorRef B = 0xFF0000;
// ExpectTable skips range, default and colour checks for entries with these flags.
constexpr uint32_t H = 7; // group heading

using List = std::vector<Expected>;

// Takes the left list by value and appends the right, so shared groups such as kAdjuster stay
// unchanged when combined.
List operator+(List a, const List& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Defaults 0, 0, 1, 1 span the whole frame, which the activity test reads back from
// effect_rect(0).
const List kRect = {{"IDS_EFF_RECT", 424, 0, 0, 0, H},
                    {"IDS_EFF_L", 53, 0, 1, 0},
                    {"IDS_EFF_T", 54, 0, 1, 0},
                    {"IDS_EFF_R", 55, 0, 1, 1},
                    {"IDS_EFF_B", 56, 0, 1, 1}};
// Both switches default to 1; their flags differ and are compared as written.
const List kSwitches = {{"IDS_EFFECT_SWITCHES", 521, 0, 0, 0, H},
                        {"IDS_EFFECT_ENABLE", 519, 0, 1, 1, 104},
                        {"IDS_EFFECT_TOGGLE", 520, 0, 1, 1, 72}};
// A heading alone; other groups append their own values after it.
const List kEffectVars = {{"IDS_EFFECT_VARS", 428, 0, 0, 0, H}};
// Colour channels default to 0 and tolerances to 0.1, with each entry tagged by its channel
// colour.
const List kRgbKey = {
    {"IDS_RGBKEYVARS", 436, 0, 0, 0, H},        {"IDS_RED", 38, 0, 1, 0, 0, R},
    {"IDS_GREEN", 39, 0, 1, 0, 0, G},           {"IDS_BLUE", 40, 0, 1, 0, 0, B},
    {"IDS_RED_TOLERANCE", 42, 0, 1, 0.1, 0, R}, {"IDS_GREEN_TOLERANCE", 43, 0, 1, 0.1, 0, G},
    {"IDS_BLUE_TOLERANCE", 44, 0, 1, 0.1, 0, B}};
// Unlike kRgbKey, the channels carry flags 3, the chroma tolerance carries two colours (R and B),
// and the luma tolerance carries none.
const List kChromaKey = {{"IDS_YUVKEYVARS", 437, 0, 0, 0, H},
                         {"IDS_RED", 38, 0, 1, 0, 3, R},
                         {"IDS_GREEN", 39, 0, 1, 0, 3, G},
                         {"IDS_BLUE", 40, 0, 1, 0, 3, B},
                         {"IDS_CHROMA_TOLERANCE", 242, 0, 1, 0.1, 0, R, B},
                         {"IDS_LUMA_TOLERANCE", 246, 0, 1, 0.1}};
// Starts with the effect-vars heading rather than a heading of its own.
const List kBrightness =
    kEffectVars + List{{"IDS_BRIGHTNESS1", 286, 0, 1, 0}, {"IDS_BRIGHTNESS2", 287, 0, 1, 1}};
const List kRadii = {{"IDS_RADII_01", 432, 0, 0, 0, H},
                     {"IDS_RADIUS_1", 187, 0, 1, 0.5},
                     {"IDS_RADIUS_2", 188, 0, 1, 0.25}};
// Sizes default to 1 and 0.5 within 0..1.
const List kSize = {
    {"IDS_SIZE_01", 433, 0, 0, 0, H}, {"IDS_SIZE1", 249, 0, 1, 1}, {"IDS_SIZE2", 250, 0, 1, 0.5}};
// Colour and opacity shifts run from -1 to 1 with default 0; saturation alone runs 0..1 and
// defaults to 1.
const List kAdjuster = {{"IDS_ADJVARS_01", 430, 0, 0, 0, H},  {"IDS_ADJ_RED", 107, -1, 1, 0},
                        {"IDS_ADJ_GREEN", 108, -1, 1, 0},     {"IDS_ADJ_BLUE", 109, -1, 1, 0},
                        {"IDS_ADJ_SATURATION", 240, 0, 1, 1}, {"IDS_ADJ_OPACITY", 110, -1, 1, 0}};
// The _1 entries come before the _0 entries, so ids are not ascending; the comparison is
// positional and must follow this order.
const List kMapper = {
    {"IDS_MAPVARS_01", 431, 0, 0, 0, H},     {"IDS_MAP_RED_1", 113, 0, 1, 1, 0, R},
    {"IDS_MAP_GREEN_1", 115, 0, 1, 1, 0, G}, {"IDS_MAP_BLUE_1", 117, 0, 1, 1, 0, B},
    {"IDS_MAP_OPACITY_1", 119, 0, 1, 1},     {"IDS_MAP_RED_0", 112, 0, 1, 0, 0, R},
    {"IDS_MAP_GREEN_0", 114, 0, 1, 0, 0, G}, {"IDS_MAP_BLUE_0", 116, 0, 1, 0, 0, B},
    {"IDS_MAP_OPACITY_0", 118, 0, 1, 0}};
// Destination edges may reach 20 units beyond either side of the frame, defaulting to the whole
// frame.
const List kDestination = {{"IDS_DST_RECT", 423, 0, 0, 0, H},
                           {"IDS_DST_L", 49, -20, 20, 0},
                           {"IDS_DST_T", 50, -20, 20, 0},
                           {"IDS_DST_R", 51, -20, 20, 1},
                           {"IDS_DST_B", 52, -20, 20, 1}};
// Matrix size ranges from 3 to 32 and defaults to its minimum.
const List kMatrix = {{"IDS_MATRIXVARS_01", 438, 0, 0, 0, H},
                      {"IDS_MATRIX_SIZE", 73, 3, 32, 3},
                      {"IDS_EFFECT_LEVEL", 74, 0, 1, 1}};
// Frequencies start at 0.1 instead of 0, unlike the positions.
const List kRotateX = {{"IDS_EFF_ROTX", 443, 0, 0, 0, H},
                       {"IDS_ROTX_TOP_POS", 445, -10, 10, 0},
                       {"IDS_ROTX_TOP_FREQ", 448, 0.1, 10, 1},
                       {"IDS_ROTX_BOT_POS", 447, -10, 10, 0},
                       {"IDS_ROTX_BOT_FREQ", 455, 0.1, 10, 1}};
const List kRotateY = {{"IDS_EFF_ROTY", 449, 0, 0, 0, H},
                       {"IDS_ROTY_LEF_POS", 451, -10, 10, 0},
                       {"IDS_ROTY_LEF_FREQ", 454, 0.1, 10, 1},
                       {"IDS_ROTY_RIT_POS", 453, -10, 10, 0},
                       {"IDS_ROTY_RIT_FREQ", 456, 0.1, 10, 1}};

// Every video effect type: its own variables after the rectangle and switches.
std::map<int, List> ExpectedVideoOwn() {
    // Order of concatenation is the order of registration: the adjuster comes first except in
    // rectangle_adjust and circle_adjust, where the size or radii group leads.
    const List rgb_adjust = kAdjuster + kRgbKey;
    const List chroma_adjust = kAdjuster + kChromaKey;
    const List channel_adjust = kAdjuster + kBrightness;
    const List rectangle_adjust = kSize + kAdjuster;
    const List circle_adjust = kRadii + kAdjuster;
    // Many type ids share one list; 300 and 301 have none, so their tables hold only the rectangle
    // and switches, and 679 places its colour-frame group ahead of kEffectVars.
    return {
        {28, kRgbKey},
        {130, kRgbKey},
        {29, kChromaKey},
        {131, kChromaKey},
        {30, kBrightness},
        {288, kBrightness},
        {546, kBrightness},
        {547, kBrightness},
        {548, kBrightness},
        {549, kBrightness},
        {31, kBrightness},
        {289, kBrightness},
        {181, kRadii},
        {241, kRadii},
        {244, kRadii},
        {243, kRadii},
        {247, kSize},
        {248, kSize},
        {252, rgb_adjust},
        {253, rgb_adjust},
        {254, chroma_adjust},
        {255, chroma_adjust},
        {550, channel_adjust},
        {551, channel_adjust},
        {290, channel_adjust},
        {291, channel_adjust},
        {552, channel_adjust},
        {553, channel_adjust},
        {292, channel_adjust},
        {293, channel_adjust},
        {260, rectangle_adjust},
        {261, rectangle_adjust},
        {256, circle_adjust},
        {257, circle_adjust},
        {258, circle_adjust},
        {259, circle_adjust},
        {103, kEffectVars + List{{"IDS_OPACITY", 104, -1, 1, 0}}},
        {106, kAdjuster},
        {111, kMapper},
        {182, kDestination + kMapper},
        {300, {}},
        {301, {}},
        {149, kMatrix},
        {72, kMatrix},
        {78, kMatrix},
        {266, kEffectVars + List{{"IDS_CENTERX", 269, 0, 1, 0.5},
                                 {"IDS_CENTERY", 270, 0, 1, 0.5},
                                 {"IDS_ANGLE", 267, -360, 360, 0},
                                 {"IDS_ROTATIONS", 268, -100, 100, 0}}},
        {282, kEffectVars + List{{"IDS_SMOOTHING", 277, 0.7, 0.99, 0.7},
                                 {"IDS_PROGRESS", 276, -1, 1, 0},
                                 {"IDS_WIPEANGLE", 283, 0, 360, 0}}},
        {297, kEffectVars + List{{"IDS_DISTORTX", 298, -1, 1, 0}, {"IDS_DISTORTY", 299, -1, 1, 0}}},
        {419, kEffectVars + List{{"IDS_RED", 38, 0, 1, 0, 0, R},
                                 {"IDS_GREEN", 39, 0, 1, 0, 0, G},
                                 {"IDS_BLUE", 40, 0, 1, 0, 0, B}}},
        {439, kEffectVars + List{{"IDS_EFF_PATDIS", 441, 0, 100, 0}}},
        {440, kEffectVars + List{{"IDS_EFF_PATDIS", 441, 0, 100, 0}}},
        {443, kRotateX},
        {449, kRotateY},
        {676, kEffectVars + List{{"IDS_SHADOW_SIZE", 678, 0, 1, 0.25}}},
        {679,
         List{{"IDS_COLOR_FRAME", 680, 0, 0, 0, H},
              {"IDS_COLOR_FRAME_R", 681, 0, 1, 0.5, 0, R},
              {"IDS_COLOR_FRAME_G", 682, 0, 1, 0.5, 0, G},
              {"IDS_COLOR_FRAME_B", 683, 0, 1, 0.5, 0, B},
              {"IDS_COLOR_FRAME_A", 684, 0, 1, 1}} +
             kEffectVars +
             List{{"IDS_FRAME_SIZE", 685, 0, 0.25, 0.1}, {"IDS_FRAME_SHADING", 686, -1, 1, 0}}},
    };
}

// Audio lists have no rectangle group; the compressor's heading uses 514, the same number as its
// type id.
std::map<int, List> ExpectedAudio() {
    return {
        {142,
         kSwitches + kEffectVars + List{{"IDS_VOLUME", 123, 0, 1, 1}, {"IDS_PAN", 150, -1, 1, 0}}},
        {514, kSwitches + List{{"IDS_COMPRESS4", 514, 0, 0, 0, H},
                               {"IDS_COMP4", 518, 0, 1, 0.25},
                               {"IDS_COMP3", 517, 0, 1, 0.5},
                               {"IDS_COMP2", 516, 0, 1, 0.75},
                               {"IDS_COMP1", 515, 0, 1, 1}}},
    };
}

// Compares an effect's table with one expected list, position by position.
void ExpectTable(const Effect& effect, const List& expected) {
    const VariableTable& table = effect.variables();
    // ASSERT_EQ returns from this function on a mismatch, so the loop below never indexes past the
    // end of expected.
    ASSERT_EQ(table.count(), static_cast<int>(expected.size())) << "type " << effect.GetID();
    for (int i = 0; i < table.count(); ++i) {
        const Variable& v = *table.at(i);
        const Expected& e = expected[i];
        SCOPED_TRACE(testing::Message()
                     << "type " << effect.GetID() << " entry " << i << " " << e.name);
        EXPECT_EQ(v.name(), e.name);
        EXPECT_EQ(v.id(), e.id);
        EXPECT_EQ(v.flags(), e.flags);
        // Headings are checked only by name, id and flags.
        if (e.flags != H) {
            EXPECT_DOUBLE_EQ(v.minimum(), e.minimum);
            EXPECT_DOUBLE_EQ(v.maximum(), e.maximum);
            EXPECT_DOUBLE_EQ(v.default_value(), e.default_value);
            EXPECT_EQ(v.colour(), e.colour);
            EXPECT_EQ(v.colour2(), e.colour2);
        }
    }
}

// Walks the factory's class list forward, then the expected map backward, so an extra type and a
// missing type both fail.
TEST(EffectFactoryTest, EveryVideoTypeRegistersRectangleSwitchesThenItsOwnVariables) {
    const std::map<int, List> expected = ExpectedVideoOwn();
    std::set<int> registered;
    for (const EffectClass& c : VideoEffectClasses()) {
        // insert reports false in .second for a type id already seen, which catches duplicate
        // registrations.
        EXPECT_TRUE(registered.insert(c.type_id).second) << "type " << c.type_id << " twice";
        VarItem owner;
        // No frame or engine is given; the owner pointer must come back from owner().
        std::unique_ptr<Effect> effect = create_video_effect(c.type_id, &owner, nullptr, nullptr);
        ASSERT_TRUE(effect) << "type " << c.type_id;
        EXPECT_EQ(effect->GetID(), c.type_id);
        EXPECT_TRUE(effect->is_video());
        EXPECT_EQ(effect->owner(), &owner);
        EXPECT_EQ(effect->display_name(), StringById(c.type_id));
        const auto it = expected.find(c.type_id);
        // A type absent from the expected map stops the test, because ExpectTable would have no
        // list to compare against.
        ASSERT_NE(it, expected.end()) << "type " << c.type_id << " is not an effect class";
        ExpectTable(*effect, kRect + kSwitches + it->second);
    }
    for (const auto& [type, list] : expected)
        EXPECT_TRUE(registered.count(type)) << "type " << type << " missing from the factory";
}

// The class count must equal the expected map's size, so the loop over the map covers each audio
// class.
TEST(EffectFactoryTest, AudioTypesHaveSwitchesButNoEffectRectangle) {
    const std::map<int, List> expected = ExpectedAudio();
    ASSERT_EQ(AudioEffectClasses().size(), expected.size());
    for (const auto& [type, list] : expected) {
        VarItem owner;
        std::unique_ptr<Effect> effect = create_audio_effect(type, &owner, nullptr, nullptr);
        ASSERT_TRUE(effect) << type;
        EXPECT_FALSE(effect->is_video());
        ExpectTable(*effect, list);
        // Audio effects report an empty rectangle rather than the full frame.
        EXPECT_EQ(effect->effect_rect(0), NormalizedRect{});
        // Both built-in audio effects always write their destination.
        int16_t in[4] = {100, -100, 200, -200};
        int16_t out[4] = {};
        // sizeof in is 8 bytes: four int16 samples, applied at time 0.
        EXPECT_TRUE(effect->apply(in, out, sizeof in, 0));
    }
}

// Video and audio type spaces are checked apart: 142 is an audio type refused by the video
// factory, and 28 a video type refused by the audio factory.
TEST(EffectFactoryTest, UnknownAndPluginTypesGiveNoneUntilAPluginMakerIsSet) {
    VarItem owner;
    for (int type : {0, -1, 1, 142, 9999, effect_type::kPluginEffects})
        EXPECT_FALSE(create_video_effect(type, &owner, nullptr, nullptr)) << type;
    for (int type : {0, 28, effect_type::kPluginEffects})
        EXPECT_FALSE(create_audio_effect(type, &owner, nullptr, nullptr)) << type;

    // The plug-in layer's maker is asked for type 122 only; the factory sets
    // the item id.
    SetPluginEffectMakers(
        [](const EffectContext& c) {
            // This maker builds an opacity effect; the GetID check below shows that the factory
            // replaces its id with the plug-in type.
            return create_video_effect(effect_type::kOpacity, c.owner, c.frame, c.engine);
        },
        nullptr);
    auto plugin = create_video_effect(effect_type::kPluginEffects, &owner, nullptr, nullptr);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->GetID(), effect_type::kPluginEffects);
    // The audio maker was given as nullptr, so audio plug-ins stay unavailable.
    EXPECT_FALSE(create_audio_effect(effect_type::kPluginEffects, &owner, nullptr, nullptr));
    // Makers are global state; clearing them here keeps other tests from seeing this one.
    SetPluginEffectMakers(nullptr, nullptr);
    EXPECT_FALSE(create_video_effect(effect_type::kPluginEffects, &owner, nullptr, nullptr));
}

// The item-shaped factory takes the owner by reference and returns a VarItem that is an Effect
// underneath; unknown types give null.
TEST(EffectFactoryTest, ItemFactoryShapeGivesTheSameEffects) {
    VarItem owner;
    std::unique_ptr<VarItem> item =
        MakeVideoEffectItem(effect_type::kRgbKey, owner, nullptr, nullptr);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetID(), effect_type::kRgbKey);
    EXPECT_TRUE(dynamic_cast<Effect*>(item.get()));
    EXPECT_TRUE(MakeAudioEffectItem(effect_type::kVolumePan, owner, nullptr, nullptr));
    EXPECT_FALSE(MakeVideoEffectItem(12345, owner, nullptr, nullptr));
}

// A fresh opacity effect is active at 0 and its rectangle covers the whole frame.
TEST(EffectTest, NewEffectIsEnabledOverTheWholeFrameAndReadsAtTheTimeGiven) {
    VarItem owner;
    auto effect = create_video_effect(effect_type::kOpacity, &owner, nullptr, nullptr);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->is_active(0));
    EXPECT_EQ(effect->effect_rect(0), (NormalizedRect{0, 0, 1, 1}));

    // Toggle is an animated switch: off from 1000 ms on, whatever time the
    // owner shows.
    ASSERT_TRUE(effect->variables().set_value(kEffectToggle.id, 0, 1));
    // Key 1 at 0 ms and 0.49 at 1000 ms; since 999 still reads as on, the switch holds its earlier
    // key instead of ramping.
    ASSERT_TRUE(effect->variables().set_value(kEffectToggle.id, 1000, 0.49));
    // The owner showing 1000 while the effect is asked about 999 shows that the argument, not the
    // owner's time, is used.
    owner.SetTime(1000);
    EXPECT_TRUE(effect->is_active(999));
    owner.SetTime(0);
    EXPECT_FALSE(effect->is_active(1000));
    // Rekeying 1000 to 0.5 turns it back on, so the on/off threshold lies between 0.49 and 0.5.
    ASSERT_TRUE(effect->variables().set_value(kEffectToggle.id, 1000, 0.5));
    EXPECT_TRUE(effect->is_active(1000));
}

// Picking types report track 1 and store the pixel's colour as keys at the owner's time; other
// types report 0 and change nothing.
TEST(EffectTest, PickingSetsTheKeyColourFromASurfacePixel) {
    VarItem owner;
    owner.SetTime(2500);
    auto surface = Surface::Create(4, 4);
    {
        // The lock ends with this block, before pick reads the surface.
        SurfaceLock lock(*surface);
        lock.row(2)[3] = 0x80FF3300; // red 255, green 51, blue 0
    }
    struct Case {
        int type;
        bool picks;
    } cases[] = {{effect_type::kRgbKey, true},
                 {effect_type::kChromaKeyInverted, true},
                 {effect_type::kRgbKeyColorExcluded, true},
                 {effect_type::kBubble, true},
                 {effect_type::kGreenKey, false},
                 {effect_type::kOpacity, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto effect = create_video_effect(c.type, &owner, nullptr, nullptr);
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->pick_track(), c.picks ? 1 : 0);
        // pick_area hands back the rectangle it is given, unchanged.
        EXPECT_EQ(effect->pick_area(Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
        EXPECT_EQ(effect->pick(*surface, 3, 2), c.picks ? kResultChanged : 0u);
        if (!c.picks)
            continue;
        // Worked from 0x80FF3300: red 0xFF gives 1.0, green 0x33 = 51 gives 51/255, blue 0 gives
        // 0; the alpha byte plays no part.
        EXPECT_DOUBLE_EQ(effect->value(kRed.id, 2500), 1.0);
        EXPECT_DOUBLE_EQ(effect->value(kGreen.id, 2500), 51 / 255.0);
        EXPECT_DOUBLE_EQ(effect->value(kBlue.id, 2500), 0.0);
        // Picking creates a key frame at 2500 rather than only changing the value there.
        EXPECT_TRUE(effect->variables().find_by_id(kRed.id)->key_at(2500));
        // Off the surface nothing is picked.
        EXPECT_EQ(effect->pick(*surface, 4, 0), 0u);
        EXPECT_EQ(effect->pick(*surface, -1, 0), 0u);
    }
}

// Keys every variable of the effect that holds a value, switches aside, to a
// low part of its range at 0 ms and a high part at `until`, so that what an
// effect makes tells which time it read. The parts are uneven and differ from
// one variable to the next, so that no angle lands on a whole turn and no
// range closes up.
void KeyAcrossTime(Effect& effect, int until) {
    // For i = 3 in a 0..1 range: low 0.1 + 0.0369 = 0.1369 at 0 ms, high 0.7071 - 0.0531 = 0.654
    // at until.
    const VariableTable& table = effect.variables();
    for (int i = 0; i < table.count(); ++i) {
        Variable& v = *table.at(i);
        // Headings need every heading bit set; switches are left alone so the effect stays active
        // throughout.
        if ((v.flags() & kVarHeading) == kVarHeading || (v.flags() & kVarSwitch) != 0)
            continue;
        const double span = v.maximum() - v.minimum();
        v.set_key(0, v.minimum() + span * (0.1 + 0.0123 * (i % 8)));
        v.set_key(until, v.minimum() + span * (0.7071 - 0.0177 * (i % 8)));
    }
}

// Variables of its own besides the effect rectangle and the switches.
bool HasOwnVariables(const Effect& effect) {
    // Effects with nothing beyond these two groups, such as types 300 and 301, cannot show a time
    // difference in their output.
    return effect.variables().count() >
           static_cast<int>(std::size(kEffectRectangleVars) + std::size(kEffectSwitchVars));
}

// Rendering reads every variable at the time handed to apply: the time the
// owner happens to show (the interface's cursor) makes no difference, while
// the time given does.
TEST(EffectTest, EveryVideoEffectReadsItsVariablesAtTheTimeItIsGiven) {
    // Alpha and all three channels vary across the picture, so effects that read any channel see
    // changing input.
    const test::Picture picture = test::MakePicture(24, 16, [](int x, int y) {
        return test::Argb((x * 37 + y * 11) & 0xFF, x * 10, y * 15, (x * y * 7) & 0xFF);
    });
    // The rectangle leaves a border around the picture, so writes outside it would show in the
    // comparison.
    const Rect rect{2, 1, 22, 15};
    for (const EffectClass& c : VideoEffectClasses()) {
        SCOPED_TRACE(testing::Message() << "type " << c.type_id);
        // Two runs of one type, with owners at 0 and 1000 ms but both applied at 1000, must
        // produce identical results.
        test::EffectRun elsewhere(c.type_id);
        test::EffectRun there(c.type_id);
        ASSERT_TRUE(elsewhere.made() && there.made());
        KeyAcrossTime(elsewhere.effect(), 1000);
        KeyAcrossTime(there.effect(), 1000);
        elsewhere.owner().SetTime(0);
        there.owner().SetTime(1000);
        const test::EffectResult a = elsewhere.Apply(picture, rect, 1000);
        const test::EffectResult b = there.Apply(picture, rect, 1000);
        EXPECT_EQ(a.ok, b.ok);
        EXPECT_EQ(a.destination, b.destination);
        // Sources are compared too, because some effects write the source's alpha.
        EXPECT_EQ(a.source, b.source);
        if (HasOwnVariables(there.effect())) {
            // The keys reach the picture, so the comparison above has teeth.
            const test::EffectResult early = there.Apply(picture, rect, 0);
            EXPECT_NE(early.destination, b.destination);
        }
    }
}

TEST(EffectTest, EveryAudioEffectReadsItsVariablesFromTheTimeItIsGiven) {
    // Long enough for the variables to be read again several times.
    const int frames = 5 * 441;
    std::vector<std::int16_t> source(2 * frames);
    for (int i = 0; i < 2 * frames; ++i)
        source[i] = static_cast<std::int16_t>((i * 977) % 60000 - 30000);
    // apply takes a byte count, not a sample count.
    const int bytes = frames * kMixBytesPerFrame;
    for (const EffectClass& c : AudioEffectClasses()) {
        SCOPED_TRACE(testing::Message() << "type " << c.type_id);
        VarItem owner_elsewhere;
        VarItem owner_there;
        auto elsewhere = create_audio_effect(c.type_id, &owner_elsewhere, nullptr, nullptr);
        auto there = create_audio_effect(c.type_id, &owner_there, nullptr, nullptr);
        ASSERT_TRUE(elsewhere && there);
        // Every value ramps over 100 ms: each read of the cursor differs.
        KeyAcrossTime(*elsewhere, 100);
        KeyAcrossTime(*there, 100);
        owner_elsewhere.SetTime(0);
        // Owners at 0 and 40 ms, both applied from 40: output must match, then applying from 0
        // must differ.
        owner_there.SetTime(40);
        std::vector<std::int16_t> a(source.size()), b(source.size()), early(source.size());
        ASSERT_TRUE(elsewhere->apply(source.data(), a.data(), bytes, 40));
        ASSERT_TRUE(there->apply(source.data(), b.data(), bytes, 40));
        EXPECT_EQ(a, b);
        ASSERT_TRUE(there->apply(source.data(), early.data(), bytes, 0));
        EXPECT_NE(early, b);
    }
}

// The first call shows that these arguments succeed; each later call changes one thing so that
// apply refuses it.
TEST(EffectTest, ApplyRefusesOneSurfaceTwiceEmptyRectanglesAndLostSurfaces) {
    VarItem owner;
    auto effect = create_video_effect(effect_type::kOpacity, &owner, nullptr, nullptr);
    auto a = Surface::Create(4, 4);
    auto b = Surface::Create(4, 4);
    EXPECT_TRUE(effect->apply(*a, *b, 0, 0, 4, 4, 0));
    EXPECT_FALSE(effect->apply(*a, *a, 0, 0, 4, 4, 0));
    // left and right are both 2, giving a rectangle of zero width.
    EXPECT_FALSE(effect->apply(*a, *b, 2, 0, 2, 4, 0));
    EXPECT_FALSE(effect->apply(*a, *b, 4, 4, 9, 9, 0)); // wholly off the surfaces
    b->set_lost(true);
    EXPECT_FALSE(effect->apply(*a, *b, 0, 0, 4, 4, 0));
}

// --- Menus ----------------------------------------------------------------------

std::vector<std::string> Captions(const std::vector<MenuEntry>& entries) {
    // Texts of one menu level, in order; submenus are not opened.
    std::vector<std::string> out;
    for (const MenuEntry& e : entries)
        out.push_back(e.text);
    return out;
}

// Returns the first submenu entry with this caption, or null; plain commands with the same text
// are ignored.
const MenuEntry* Submenu(const Menu& menu, const std::string& caption) {
    for (const MenuEntry& e : menu.entries)
        if (e.type == MenuEntry::Type::Submenu && e.text == caption)
            return &e;
    return nullptr;
}

// Built with false, true, the top level ends with Extra Output and Plugin Effects.
TEST(EffectMenuTest, ClipMenuHasTheSubmenusInOrderWithExtraOutputAndPlugins) {
    const Menu menu = BuildVideoEffectMenu(false, true);
    EXPECT_EQ(Captions(menu.entries),
              (std::vector<std::string>{"Basic Effects", "Key Effects", "Convolution Filters",
                                        "Adjust With", "Patterns / Loops", "Others", "Extra Output",
                                        "Plugin Effects"}));
    EXPECT_EQ(Captions(Submenu(menu, "Basic Effects")->submenu),
              (std::vector<std::string>{"Opacity", "Adjuster", "Mapper", "Left Side Right",
                                        "Up Side Down"}));
    EXPECT_EQ(Captions(Submenu(menu, "Convolution Filters")->submenu),
              (std::vector<std::string>{"Key Smoother", "Blur", "Edge Detect"}));
    const MenuEntry* others = Submenu(menu, "Others");
    ASSERT_TRUE(others);
    EXPECT_EQ(Captions(others->submenu),
              (std::vector<std::string>{"Wipe", "Rotator", "Square Root", "Bubble", "Frames"}));
    // The last entry under Others, Frames, is itself a submenu holding two entries.
    EXPECT_EQ(others->submenu.back().submenu.size(), 2u);
    EXPECT_EQ(Submenu(menu, "Key Effects")->submenu.size(), 18u);
    EXPECT_EQ(Submenu(menu, "Adjust With")->submenu.size(), 18u);
    // The two "Brightness Key" entries are different types.
    EXPECT_TRUE(menu.Find(effect_type::kBrightnessKey));
    EXPECT_TRUE(menu.Find(effect_type::kBrightnessColorKey));
    EXPECT_TRUE(menu.CanChoose(effect_type::kExtraOutput));
    EXPECT_TRUE(menu.CanChoose(effect_type::kPluginEffects));
}

// Built with true, false, the key group, key smoother, extra output and plug-ins are all gone, yet
// kRgbKeyColor stays choosable under Adjust With.
TEST(EffectMenuTest, MasterMenuLeavesOutKeysKeySmootherAndExtraOutput) {
    const Menu menu = BuildVideoEffectMenu(true, false);
    EXPECT_EQ(Captions(menu.entries),
              (std::vector<std::string>{"Basic Effects", "Convolution Filters", "Adjust With",
                                        "Patterns / Loops", "Others"}));
    for (int type : {effect_type::kRgbKey, effect_type::kCircleKey, effect_type::kKeySmoother,
                     effect_type::kExtraOutput, effect_type::kPluginEffects})
        EXPECT_FALSE(menu.Find(type)) << type;
    EXPECT_TRUE(menu.CanChoose(effect_type::kBlur));
    EXPECT_TRUE(menu.CanChoose(effect_type::kRgbKeyColor));
}

TEST(EffectMenuTest, EveryEnabledChoiceIsMadeByTheFactory) {
    const Menu menu = BuildVideoEffectMenu(false, false);
    int commands = 0;
    // A std::function is used so the lambda can call itself on nested submenus.
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const auto& entries) {
        for (const MenuEntry& e : entries) {
            if (e.type == MenuEntry::Type::Submenu) {
                walk(e.submenu);
                continue;
            }
            ++commands;
            VarItem owner;
            // An entry is enabled exactly when the factory can make its type.
            EXPECT_EQ(!e.disabled, create_video_effect(e.id, &owner, nullptr, nullptr) != nullptr)
                << e.id;
        }
    };
    walk(menu.entries);
    // One term per group's commands; Others counts 6, four direct entries plus two under Frames,
    // for 55 in all.
    EXPECT_EQ(commands, 5 + 18 + 3 + 18 + 4 + 6 + 1);

    const Menu audio = BuildAudioEffectMenu(false);
    EXPECT_EQ(Captions(audio.entries),
              (std::vector<std::string>{"Volume/Pan", "4-Band Compressor / Expander"}));
    // With true, the audio menu ends with the plug-in entry.
    EXPECT_EQ(BuildAudioEffectMenu(true).entries.back().id, effect_type::kPluginEffects);
}

} // namespace
} // namespace vellum
