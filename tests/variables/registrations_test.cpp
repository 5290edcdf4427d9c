/*
 * Checks the variable groups in kRegistrationGroups against a hand-written table of every group's
 * entries, then checks rules every group must keep, then registers a few groups into a
 * VariableTable to see how they combine. Documented maps a group label to its rows in registration
 * order. The first test walks the real groups, looks each label up and compares entry by entry,
 * and at the end counts the labels it saw so that a documented group with no real table fails.
 * Colour turns a row's colour letter into the ColorRef value the entries hold.
 */
#include "variables/registrations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "variables/variable_table.h"

namespace vellum {
namespace {

// The registered variables as the program's documentation lists them, group
// by group in registration order: name, id, min, max, default, flags, curve
// colour ('r', 'g', 'b' or '-'), second colour ('b' only for the chroma
// tolerance). Headings carry no bounds.
struct Row {
    const char* name;
    int id;
    // Same order as the VariableDesc fields minimum, maximum and default_value that they are
    // compared with.
    double min, max, def;
    // Compared as it stands with VariableDesc::flags; the test gives the bits no meaning of its
    // own.
    unsigned flags;
    char colour;
    // Defaults to '-' so that only rows which give it expect a second colour.
    char colour2 = '-';
};

// Heading rows have zero bounds and default and flags 7; GroupsAreWellFormed requires the first
// entry of every group to carry kVarHeading, so both tests pass together only while kVarHeading is
// 7.
Row H(const char* name, int id) {
    return {name, id, 0, 0, 0, 7, '-'};
}

const std::map<std::string, std::vector<Row>>& Documented() {
    // A function-local static, so the map is built once on first call and shared by every lookup.
    // IDS_RED, IDS_GREEN and IDS_BLUE appear under both key groups with the same ids but different
    // flags.
    static const std::map<std::string, std::vector<Row>> rows = {
        {"source rectangle",
         {H("IDS_SRC_RECT", 422),
          {"IDS_SRC_L", 45, 0, 1, 0, 0, '-'},
          {"IDS_SRC_T", 46, 0, 1, 0, 0, '-'},
          {"IDS_SRC_R", 47, 0, 1, 1, 0, '-'},
          {"IDS_SRC_B", 48, 0, 1, 1, 0, '-'}}},
        {"destination rectangle",
         {H("IDS_DST_RECT", 423),
          {"IDS_DST_L", 49, -20, 20, 0, 0, '-'},
          {"IDS_DST_T", 50, -20, 20, 0, 0, '-'},
          {"IDS_DST_R", 51, -20, 20, 1, 0, '-'},
          {"IDS_DST_B", 52, -20, 20, 1, 0, '-'}}},
        {"clip variables",
         {H("IDS_CLIP_VARS", 425),
          {"IDS_CLIPTIMEMAPPER", 231, 0, 1, 0, 0, '-'},
          {"IDS_START_OPACITY", 554, -1, 1, 1, 0, '-'}}},
        {"foreground colour",
         {H("IDS_COLOR_FG", 394),
          {"IDS_COLOR_FG_R", 399, 0, 1, 1, 0, 'r'},
          {"IDS_COLOR_FG_G", 400, 0, 1, 1, 0, 'g'},
          {"IDS_COLOR_FG_B", 401, 0, 1, 1, 0, 'b'},
          {"IDS_COLOR_FG_A", 402, 0, 1, 1, 0, '-'}}},
        {"background colour",
         {H("IDS_COLOR_BG", 393),
          {"IDS_COLOR_BG_R", 395, 0, 1, 0, 0, 'r'},
          {"IDS_COLOR_BG_G", 396, 0, 1, 0, 0, 'g'},
          {"IDS_COLOR_BG_B", 397, 0, 1, 0, 0, 'b'},
          {"IDS_COLOR_BG_A", 398, 0, 1, 0, 0, '-'}}},
        {"font",
         {H("IDS_STR_FONTVARS", 426),
          {"IDS_STR_FONTSIZE", 280, 5, 500, 32, 0, '-'},
          {"IDS_STR_FONTWEIGHT", 281, 0, 1, 0.5, 0, '-'},
          {"IDS_STR_ITALIC", 388, 0, 1, 0, 72, '-'},
          {"IDS_STR_UNDERLINE", 389, 0, 1, 0, 72, '-'}}},
        {"shadow",
         {H("IDS_STR_SHADOWVARS", 427),
          {"IDS_STR_SDIST", 390, 0, 1, 0.02, 0, '-'},
          {"IDS_STR_SANG", 391, -1, 1, 0, 0, '-'},
          {"IDS_STR_SINS", 392, 0, 1, 0, 0, '-'}}},
        {"gradient left top",
         {H("IDS_COLOR_LT", 655),
          {"IDS_COLOR_LT_R", 656, 0, 1, 1, 0, 'r'},
          {"IDS_COLOR_LT_G", 657, 0, 1, 1, 0, 'g'},
          {"IDS_COLOR_LT_B", 658, 0, 1, 1, 0, 'b'},
          {"IDS_COLOR_LT_A", 659, 0, 1, 1, 0, '-'}}},
        {"gradient left bottom",
         {H("IDS_COLOR_LB", 670),
          {"IDS_COLOR_LB_R", 671, 0, 1, 1, 0, 'r'},
          {"IDS_COLOR_LB_G", 672, 0, 1, 0, 0, 'g'},
          {"IDS_COLOR_LB_B", 673, 0, 1, 0, 0, 'b'},
          {"IDS_COLOR_LB_A", 674, 0, 1, 1, 0, '-'}}},
        {"gradient right top",
         {H("IDS_COLOR_RT", 660),
          {"IDS_COLOR_RT_R", 661, 0, 1, 0, 0, 'r'},
          {"IDS_COLOR_RT_G", 662, 0, 1, 1, 0, 'g'},
          {"IDS_COLOR_RT_B", 663, 0, 1, 0, 0, 'b'},
          {"IDS_COLOR_RT_A", 664, 0, 1, 1, 0, '-'}}},
        {"gradient right bottom",
         {H("IDS_COLOR_RB", 665),
          {"IDS_COLOR_RB_R", 666, 0, 1, 0, 0, 'r'},
          {"IDS_COLOR_RB_G", 667, 0, 1, 0, 0, 'g'},
          {"IDS_COLOR_RB_B", 668, 0, 1, 1, 0, 'b'},
          {"IDS_COLOR_RB_A", 669, 0, 1, 1, 0, '-'}}},
        {"effect rectangle",
         {H("IDS_EFF_RECT", 424),
          {"IDS_EFF_L", 53, 0, 1, 0, 0, '-'},
          {"IDS_EFF_T", 54, 0, 1, 0, 0, '-'},
          {"IDS_EFF_R", 55, 0, 1, 1, 0, '-'},
          {"IDS_EFF_B", 56, 0, 1, 1, 0, '-'}}},
        {"effect switches",
         {H("IDS_EFFECT_SWITCHES", 521),
          {"IDS_EFFECT_ENABLE", 519, 0, 1, 1, 104, '-'},
          {"IDS_EFFECT_TOGGLE", 520, 0, 1, 1, 72, '-'}}},
        {"effect singles",
         {H("IDS_EFFECT_VARS", 428),
          {"IDS_EFFECT_LEVEL", 74, 0, 1, 1, 0, '-'},
          {"IDS_VOLUME", 123, 0, 1, 1, 0, '-'},
          {"IDS_PAN", 150, -1, 1, 0, 0, '-'},
          {"IDS_OPACITY", 104, -1, 1, 0, 0, '-'},
          {"IDS_BRIGHTNESS1", 286, 0, 1, 0, 0, '-'},
          {"IDS_BRIGHTNESS2", 287, 0, 1, 1, 0, '-'},
          {"IDS_DISTORTX", 298, -1, 1, 0, 0, '-'},
          {"IDS_DISTORTY", 299, -1, 1, 0, 0, '-'},
          {"IDS_CENTERX", 269, 0, 1, 0.5, 0, '-'},
          {"IDS_CENTERY", 270, 0, 1, 0.5, 0, '-'},
          {"IDS_ANGLE", 267, -360, 360, 0, 0, '-'},
          {"IDS_ROTATIONS", 268, -100, 100, 0, 0, '-'},
          {"IDS_SMOOTHING", 277, 0.7, 0.99, 0.7, 0, '-'},
          {"IDS_PROGRESS", 276, -1, 1, 0, 0, '-'},
          {"IDS_WIPEANGLE", 283, 0, 360, 0, 0, '-'},
          {"IDS_EFF_PATDIS", 441, 0, 100, 0, 0, '-'},
          {"IDS_SHADOW_SIZE", 678, 0, 1, 0.25, 0, '-'},
          {"IDS_FRAME_SIZE", 685, 0, 0.25, 0.1, 0, '-'},
          {"IDS_FRAME_SHADING", 686, -1, 1, 0, 0, '-'}}},
        {"matrix", {H("IDS_MATRIXVARS_01", 438), {"IDS_MATRIX_SIZE", 73, 3, 32, 3, 0, '-'}}},
        {"compressor",
         {H("IDS_COMPRESS4", 514),
          {"IDS_COMP4", 518, 0, 1, 0.25, 0, '-'},
          {"IDS_COMP3", 517, 0, 1, 0.5, 0, '-'},
          {"IDS_COMP2", 516, 0, 1, 0.75, 0, '-'},
          {"IDS_COMP1", 515, 0, 1, 1, 0, '-'}}},
        {"adjuster",
         {H("IDS_ADJVARS_01", 430),
          {"IDS_ADJ_RED", 107, -1, 1, 0, 0, '-'},
          {"IDS_ADJ_GREEN", 108, -1, 1, 0, 0, '-'},
          {"IDS_ADJ_BLUE", 109, -1, 1, 0, 0, '-'},
          {"IDS_ADJ_SATURATION", 240, 0, 1, 1, 0, '-'},
          {"IDS_ADJ_OPACITY", 110, -1, 1, 0, 0, '-'}}},
        {"mapper",
         {H("IDS_MAPVARS_01", 431),
          {"IDS_MAP_RED_1", 113, 0, 1, 1, 0, 'r'},
          {"IDS_MAP_GREEN_1", 115, 0, 1, 1, 0, 'g'},
          {"IDS_MAP_BLUE_1", 117, 0, 1, 1, 0, 'b'},
          {"IDS_MAP_OPACITY_1", 119, 0, 1, 1, 0, '-'},
          {"IDS_MAP_RED_0", 112, 0, 1, 0, 0, 'r'},
          {"IDS_MAP_GREEN_0", 114, 0, 1, 0, 0, 'g'},
          {"IDS_MAP_BLUE_0", 116, 0, 1, 0, 0, 'b'},
          {"IDS_MAP_OPACITY_0", 118, 0, 1, 0, 0, '-'}}},
        {"radii",
         {H("IDS_RADII_01", 432),
          {"IDS_RADIUS_1", 187, 0, 1, 0.5, 0, '-'},
          {"IDS_RADIUS_2", 188, 0, 1, 0.25, 0, '-'}}},
        {"size",
         {H("IDS_SIZE_01", 433),
          {"IDS_SIZE1", 249, 0, 1, 1, 0, '-'},
          {"IDS_SIZE2", 250, 0, 1, 0.5, 0, '-'}}},
        {"rotate x",
         {H("IDS_EFF_ROTX", 443),
          {"IDS_ROTX_TOP_POS", 445, -10, 10, 0, 0, '-'},
          {"IDS_ROTX_TOP_FREQ", 448, 0.1, 10, 1, 0, '-'},
          {"IDS_ROTX_BOT_POS", 447, -10, 10, 0, 0, '-'},
          {"IDS_ROTX_BOT_FREQ", 455, 0.1, 10, 1, 0, '-'}}},
        {"rotate y",
         {H("IDS_EFF_ROTY", 449),
          {"IDS_ROTY_LEF_POS", 451, -10, 10, 0, 0, '-'},
          {"IDS_ROTY_LEF_FREQ", 454, 0.1, 10, 1, 0, '-'},
          {"IDS_ROTY_RIT_POS", 453, -10, 10, 0, 0, '-'},
          {"IDS_ROTY_RIT_FREQ", 456, 0.1, 10, 1, 0, '-'}}},
        {"rgb key",
         {H("IDS_RGBKEYVARS", 436),
          {"IDS_RED", 38, 0, 1, 0, 0, 'r'},
          {"IDS_GREEN", 39, 0, 1, 0, 0, 'g'},
          {"IDS_BLUE", 40, 0, 1, 0, 0, 'b'},
          {"IDS_RED_TOLERANCE", 42, 0, 1, 0.1, 0, 'r'},
          {"IDS_GREEN_TOLERANCE", 43, 0, 1, 0.1, 0, 'g'},
          {"IDS_BLUE_TOLERANCE", 44, 0, 1, 0.1, 0, 'b'}}},
        {"chroma key",
         {H("IDS_YUVKEYVARS", 437),
          {"IDS_RED", 38, 0, 1, 0, 3, 'r'},
          {"IDS_GREEN", 39, 0, 1, 0, 3, 'g'},
          {"IDS_BLUE", 40, 0, 1, 0, 3, 'b'},
          {"IDS_CHROMA_TOLERANCE", 242, 0, 1, 0.1, 0, 'r', 'b'},
          {"IDS_LUMA_TOLERANCE", 246, 0, 1, 0.1, 0, '-'}}},
        {"frame colour",
         {H("IDS_COLOR_FRAME", 680),
          {"IDS_COLOR_FRAME_R", 681, 0, 1, 0.5, 0, 'r'},
          {"IDS_COLOR_FRAME_G", 682, 0, 1, 0.5, 0, 'g'},
          {"IDS_COLOR_FRAME_B", 683, 0, 1, 0.5, 0, 'b'},
          {"IDS_COLOR_FRAME_A", 684, 0, 1, 1, 0, '-'}}},
    };
    // Returned by reference, which stays valid because the static outlives every caller.
    return rows;
}

// Red goes in the lowest byte and blue in the highest of the three, a 0x00BBGGRR layout; any other
// character, including '-', gives -1 for no colour.
ColorRef Colour(char c) {
    switch (c) {
    case 'r':
        return 0x0000FF;
    case 'g':
        return 0x00FF00;
    case 'b':
        return 0xFF0000;
    default:
        return -1;
    }
}

TEST(Registrations, EveryGroupMatchesTheDocumentedList) {
    std::set<std::string> seen;
    for (const RegistrationGroup& group : kRegistrationGroups) {
        const std::string label(group.label);
        SCOPED_TRACE(label);
        // ASSERT ends the test on an unknown label, since the at call below would otherwise throw.
        ASSERT_TRUE(Documented().count(label)) << "undocumented group";
        // A label met twice would quietly compare the same rows again, so duplicates are caught
        // here.
        EXPECT_TRUE(seen.insert(label).second) << "group listed twice";
        const std::vector<Row>& want = Documented().at(label);
        // Equal sizes are required before both vectors are indexed by i.
        ASSERT_EQ(group.entries.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const VariableDesc& got = group.entries[i];
            const Row& row = want[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(got.name, row.name);
            EXPECT_EQ(got.id, row.id);
            // EXPECT_EQ without a tolerance, so each bound must match the documented literal
            // exactly.
            EXPECT_EQ(got.minimum, row.min);
            EXPECT_EQ(got.maximum, row.max);
            EXPECT_EQ(got.default_value, row.def);
            EXPECT_EQ(got.flags, row.flags);
            EXPECT_EQ(got.colour, Colour(row.colour));
            // Rows without a second colour expect -1, so an entry with a stray second colour fails
            // here.
            EXPECT_EQ(got.colour2, Colour(row.colour2));
        }
    }
    // Every label seen was found in Documented, so equal counts mean no documented group is left
    // without a table.
    EXPECT_EQ(seen.size(), Documented().size()) << "a documented group has no table";
}

TEST(Registrations, GroupsAreWellFormed) {
    // Maps each name to the first id seen for it across all groups, since one name can be
    // registered in several groups.
    std::map<std::string_view, int> id_of;
    for (const RegistrationGroup& group : kRegistrationGroups) {
        SCOPED_TRACE(std::string(group.label));
        // An empty group would make entries[0] out of range, so the test stops here.
        ASSERT_FALSE(group.entries.empty());
        EXPECT_EQ(group.entries[0].flags, kVarHeading) << "a group opens with its heading";
        std::set<int> ids;
        for (std::size_t i = 0; i < group.entries.size(); ++i) {
            const VariableDesc& d = group.entries[i];
            SCOPED_TRACE(std::string(d.name));
            EXPECT_TRUE(d.name.starts_with("IDS_"));
            EXPECT_LE(d.name.size(), Variable::kMaxNameBytes);
            EXPECT_GE(d.id, 1);
            EXPECT_LE(d.id, 1023) << "variable ids are string ids";
            // Ids must be unique only within one group; the same id may appear in several groups.
            EXPECT_TRUE(ids.insert(d.id).second) << "id twice in one group";
            // emplace keeps the existing entry when the name is already present, so it->second is
            // the first id recorded for that name and the next check compares against it.
            auto [it, fresh] = id_of.emplace(d.name, d.id);
            EXPECT_EQ(it->second, d.id) << "one name, one id, everywhere";
            // Headings carry zero bounds, so the range and default checks start at the second
            // entry: min strictly below max, and the default inside them.
            if (i > 0) {
                EXPECT_NE(d.flags, kVarHeading) << "only the first entry heads the group";
                EXPECT_LT(d.minimum, d.maximum);
                EXPECT_GE(d.default_value, d.minimum);
                EXPECT_LE(d.default_value, d.maximum);
            }
        }
    }
}

TEST(Registrations, AnEffectTableListsRectangleSwitchesThenItsOwn) {
    // Registering groups one after another appends their entries in order, headings included,
    // giving the 5 + 3 + 7 entries listed below.
    VariableTable table;
    table.register_group(kEffectRectangleVars);
    table.register_group(kEffectSwitchVars);
    table.register_group(kRgbKeyVars);
    const char* order[] = {"IDS_EFF_RECT",      "IDS_EFF_L",           "IDS_EFF_T",
                           "IDS_EFF_R",         "IDS_EFF_B",           "IDS_EFFECT_SWITCHES",
                           "IDS_EFFECT_ENABLE", "IDS_EFFECT_TOGGLE",   "IDS_RGBKEYVARS",
                           "IDS_RED",           "IDS_GREEN",           "IDS_BLUE",
                           "IDS_RED_TOLERANCE", "IDS_GREEN_TOLERANCE", "IDS_BLUE_TOLERANCE"};
    ASSERT_EQ(table.count(), static_cast<int>(std::size(order)));
    for (int i = 0; i < table.count(); ++i)
        EXPECT_EQ(table.at(i)->name(), order[i]);
    // 44 is the id of IDS_BLUE_TOLERANCE, the last entry of the last group registered.
    EXPECT_EQ(table.current_variable_id(), 44);
    // The chroma key's colour entries stay out of the value list.
    VariableTable chroma;
    chroma.register_group(kChromaKeyVars);
    // In this group IDS_RED carries flags 3, where the rgb key group gives it 0.
    EXPECT_FALSE(chroma.find("IDS_RED")->has_value());
    // The documented second colour of the chroma tolerance is 'b'.
    EXPECT_EQ(chroma.find("IDS_CHROMA_TOLERANCE")->colour2(), kCurveBlue);
    // 246 is IDS_LUMA_TOLERANCE, the last entry of the chroma key group.
    EXPECT_EQ(chroma.current_variable_id(), 246);
}

} // namespace
} // namespace vellum
