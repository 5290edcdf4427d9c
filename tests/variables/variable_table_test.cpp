/*
 * Tests VariableTable and the text commands a single Variable answers. Each test builds its own
 * table, registers variables one by one or as groups, and then checks the behaviour. The areas
 * covered are registration rules, which variable is current, lookups by name and id, by-id access
 * at the table's time or a given time, and the commit and revert edit step. Key-frame navigation,
 * which moves the table's time, and the parsing done by MacroCommand are tested as well.
 */
#include "variables/variable_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/string_table.h"
#include "variables/registrations.h"

namespace vellum {
namespace {

// Ids the tests look up after registering the source rectangle, destination rectangle and effect
// switch groups; they must match what those groups register.
constexpr int kSrcL = 45;
constexpr int kDstL = 49;
constexpr int kEffectEnable = 519;

// A second registration whose name differs only in ASCII case returns the same Variable. The id,
// bounds and default from the first call stay, while colours and flags take the later call's
// values.
TEST(VariableRegistration, FirstCallWinsBoundsLaterCallsSetColoursAndFlags) {
    VariableTable table;
    Variable* first = table.register_variable("IDS_X", 700, 0, 1, 0.5, kCurveRed, kNoColor, 0);
    Variable* again =
        table.register_variable("ids_x", 701, -5, 5, 3, kCurveBlue, kCurveGreen, kVarHold);
    ASSERT_NE(first, nullptr);
    // The same pointer for "ids_x" shows the name match ignores case.
    EXPECT_EQ(again, first);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(first->id(), 700);
    EXPECT_EQ(first->minimum(), 0);
    EXPECT_EQ(first->maximum(), 1);
    EXPECT_EQ(first->default_value(), 0.5);
    EXPECT_EQ(first->colour(), kCurveBlue);
    EXPECT_EQ(first->colour2(), kCurveGreen);
    EXPECT_EQ(first->flags(), kVarHold);
}

// 130 registrations against a cap of kMaxVariables (128): indices 0 to 127 succeed, and 128 and
// 129 return nullptr and add no entry.
TEST(VariableRegistration, HoldsAtMost128) {
    VariableTable table;
    for (int i = 0; i < 130; ++i) {
        Variable* v = table.register_variable("IDS_V" + std::to_string(i), 100 + i, 0, 1, 0,
                                              kNoColor, kNoColor, 0);
        EXPECT_EQ(v != nullptr, i < VariableTable::kMaxVariables) << i;
    }
    EXPECT_EQ(table.count(), 128);
    // "IDS_V128" is the 129th name, which was refused, so lookup finds nothing.
    EXPECT_EQ(table.find("IDS_V128"), nullptr);
    // A full table still updates an entry it has.
    Variable* v = table.register_variable("IDS_V3", 0, 0, 0, 0, kCurveRed, kCurveBlue, kVarHold);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->flags(), kVarHold);
    EXPECT_EQ(v->colour(), kCurveRed);
}

TEST(VariableRegistration, RefusesANameTooLongToStore) {
    VariableTable table;
    // A name of exactly kMaxNameBytes is accepted, and one byte more is refused with nullptr.
    const std::string longest(Variable::kMaxNameBytes, 'N');
    EXPECT_NE(table.register_variable(longest, 1, 0, 1, 0, kNoColor, kNoColor, 0), nullptr);
    EXPECT_EQ(table.register_variable(longest + "N", 2, 0, 1, 0, kNoColor, kNoColor, 0), nullptr);
}

// Only value-bearing registrations move the current id. A heading and a kVarHidden variable leave
// it at 10, while a plain variable or an animated switch takes over, and re-registering an
// existing name counts as well.
TEST(VariableRegistration, CurrentVariableIsTheLastValueBearingOne) {
    VariableTable table;
    struct Step {
        VariableDesc desc;
        // The id current_variable_id() must report right after registering desc.
        int current_after;
    };
    const Step steps[] = {
        {{"IDS_A", 10, 0, 1, 0, kVarPlain}, 10},
        {Heading("IDS_H", 11), 10},
        {{"IDS_HIDDEN", 12, 0, 1, 0, kVarHidden}, 10},
        {{"IDS_SW", 13, 0, 1, 0, kVarAnimatedSwitch}, 13},
        {{"IDS_A", 10, 0, 1, 0, kVarPlain}, 10}, // registering again counts too
    };
    for (const Step& s : steps) {
        table.register_variable(s.desc);
        EXPECT_EQ(table.current_variable_id(), s.current_after) << s.desc.name;
    }
    // set_value makes even the hidden variable 12 current. An unknown id (999) fails and leaves
    // the current id as it was.
    EXPECT_TRUE(table.set_value(12, 0, 0.5));
    EXPECT_EQ(table.current_variable_id(), 12) << "setting a value makes it current";
    EXPECT_FALSE(table.set_value(999, 0, 0.5));
    EXPECT_EQ(table.current_variable_id(), 12);
}

TEST(VariableRegistration, DisplayNameIsTheCaptionElseTheSymbolicName) {
    // Gives kSrcL a caption so display_name() prefers it to "IDS_SRC_L".
    SetTranslatedString(kSrcL, "Left Of Source");
    VariableTable table;
    table.register_group(kSourceRectangleVars);
    EXPECT_EQ(table.find_by_id(kSrcL)->display_name(), "Left Of Source");
    // Removes the caption again so the translated strings hold nothing this test set.
    ClearTranslatedStrings();
    // An id that the string table has no text for.
    Variable* bare = table.register_variable("IDS_NOTEXT", 2000, 0, 1, 0, kNoColor, kNoColor, 0);
    EXPECT_EQ(bare->display_name(), "IDS_NOTEXT");
}

// Built directly from a VariableDesc, with no table passing colours, colour2 stays
// kCurveSecondDefault.
TEST(VariableRegistration, VariablesOutsideATableKeepTheConstructionColours) {
    Variable v(VariableDesc{"IDS_LOOSE", 5, 0, 1, 0});
    EXPECT_EQ(v.colour2(), kCurveSecondDefault);
}

// find ignores ASCII case but needs the whole name, so "IDS_SRC_LX" is no match. find_by_id
// reaches the same Variable.
TEST(VariableTableLookup, NamesIgnoreAsciiCase) {
    VariableTable table;
    table.register_group(kSourceRectangleVars);
    Variable* upper = table.find("IDS_SRC_L");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(table.find("ids_src_l"), upper);
    EXPECT_EQ(table.find("Ids_Src_L"), upper);
    EXPECT_EQ(table.find("IDS_SRC_LX"), nullptr);
    EXPECT_EQ(table.find_by_id(kSrcL), upper);
}

// Every by-id accessor returns false, or 0.0 for value(), for an id the table lacks.
// Out-parameters are left as they were (v stays -1), and neither changed() nor
// has_pending_changes() is set.
TEST(VariableTableAccess, UnknownIdsChangeNothing) {
    VariableTable table;
    table.register_group(kSourceRectangleVars);
    // Commits whatever registration left pending so the final two checks see only the effect of
    // the unknown-id calls.
    table.commit_all();
    constexpr int kUnknown = 4242;
    double v = -1, lo = -1, hi = -1;
    EXPECT_EQ(table.value(kUnknown), 0.0);
    EXPECT_FALSE(table.value_and_range(kUnknown, 0, &v, &lo, &hi));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(table.set_value(kUnknown, 0, 0.5));
    EXPECT_FALSE(table.has_key_frame(kUnknown));
    EXPECT_FALSE(table.delete_key_frame(kUnknown));
    EXPECT_FALSE(table.delete_key_frames_before(kUnknown));
    EXPECT_FALSE(table.delete_key_frames_after(kUnknown));
    EXPECT_FALSE(table.go_to_next_key_frame(kUnknown));
    EXPECT_FALSE(table.go_to_previous_key_frame(kUnknown));
    EXPECT_FALSE(table.clear_key_frames(kUnknown));
    EXPECT_FALSE(table.changed());
    EXPECT_FALSE(table.has_pending_changes());
}

// Keys at 0 (0.0) and 1000 (10.0) interpolate linearly: at table time 250 the value is 2.5.
// value(id, 500) ignores the table time and gives 5.0, and at 2000, past the last key, it holds
// 10.0.
TEST(VariableTableAccess, ValuesAtTheOwnersTimeAndAtAGivenTime) {
    VariableTable table;
    table.register_group(kDestinationRectangleVars);
    ASSERT_TRUE(table.set_value(kDstL, 0, 0.0));
    ASSERT_TRUE(table.set_value(kDstL, 1000, 10.0));
    table.SetTime(250);
    EXPECT_DOUBLE_EQ(table.value(kDstL), 2.5);
    EXPECT_DOUBLE_EQ(table.value(kDstL, 500), 5.0);
    double v = 0, lo = 0, hi = 0;
    ASSERT_TRUE(table.value_and_range(kDstL, 2000, &v, &lo, &hi));
    EXPECT_EQ(v, 10.0);
    EXPECT_EQ(lo, -20.0);
    EXPECT_EQ(hi, 20.0);
    EXPECT_EQ(table.value(52), 1.0) << "a variable without key frames is its default";
}

// changed() is set by set_value and cleared by commit_all or revert_all. Both return
// kResultChanged when something was pending and 0 when nothing was.
TEST(VariableTableAccess, ChangedFlagFollowsTheEditStep) {
    VariableTable table;
    table.register_group(kSourceRectangleVars);
    EXPECT_FALSE(table.changed());
    table.set_value(kSrcL, 0, 0.5);
    EXPECT_TRUE(table.changed());
    EXPECT_EQ(table.commit_all(), kResultChanged);
    EXPECT_FALSE(table.changed());
    EXPECT_EQ(table.commit_all(), 0u) << "nothing left to commit";

    // The uncommitted 0.8 is dropped and the committed 0.5 comes back.
    table.set_value(kSrcL, 0, 0.8);
    EXPECT_EQ(table.revert_all(), kResultChanged);
    EXPECT_FALSE(table.changed());
    EXPECT_DOUBLE_EQ(table.value(kSrcL, 0), 0.5);

    // Clearing leaves no keys, so the value at 0 falls back to 0.0, and the clearing stays pending
    // until reverted.
    table.clear_key_frames(kSrcL);
    EXPECT_EQ(table.value(kSrcL, 0), 0.0);
    EXPECT_TRUE(table.has_pending_changes());
    table.revert_all();
    EXPECT_DOUBLE_EQ(table.value(kSrcL, 0), 0.5) << "clearing is undone too";

    // remove_all drops every variable even with an uncommitted edit, and resets changed() and the
    // current id to 0.
    table.set_value(kSrcL, 0, 0.1);
    table.remove_all();
    EXPECT_EQ(table.count(), 0);
    EXPECT_FALSE(table.changed());
    EXPECT_EQ(table.current_variable_id(), 0);
}

// Keys at 100, 200, 300 and 400 with the time at 300. Deleting before removes 100 and 200,
// deleting at 300 leaves only 400, and deleting after then fails because it needs a key at the
// current time.
TEST(VariableTableAccess, KeyFrameEditsActAtTheCurrentTime) {
    VariableTable table;
    table.register_group(kSourceRectangleVars);
    for (int t : {100, 200, 300, 400})
        table.set_value(kSrcL, t, t / 1000.0);
    table.SetTime(300);
    EXPECT_TRUE(table.has_key_frame(kSrcL));
    EXPECT_TRUE(table.delete_key_frames_before(kSrcL));
    EXPECT_EQ(table.find_by_id(kSrcL)->key_count(), 2);
    EXPECT_TRUE(table.delete_key_frame(kSrcL));
    EXPECT_FALSE(table.has_key_frame(kSrcL));
    EXPECT_FALSE(table.delete_key_frames_after(kSrcL)) << "no key frame at 300 any more";
    EXPECT_EQ(table.find_by_id(kSrcL)->key_count(), 1);
}

// From time 2000 the next key is 3000, and the variable's own time follows the table's. With no
// later key the call fails and the time stays; previous then goes to 1000, and nothing lies before
// it.
TEST(VariableTableAccess, GoToMovesTheOwnersTime) {
    VariableTable table;
    table.register_group(kSourceRectangleVars);
    table.set_value(kSrcL, 1000, 0.1);
    table.set_value(kSrcL, 3000, 0.3);
    table.SetTime(2000);
    EXPECT_TRUE(table.go_to_next_key_frame(kSrcL));
    EXPECT_EQ(table.time(), 3000);
    EXPECT_EQ(table.find_by_id(kSrcL)->time(), 3000) << "variables follow the owner's time";
    EXPECT_FALSE(table.go_to_next_key_frame(kSrcL));
    EXPECT_EQ(table.time(), 3000);
    EXPECT_TRUE(table.go_to_previous_key_frame(kSrcL));
    EXPECT_EQ(table.time(), 1000);
    EXPECT_FALSE(table.go_to_previous_key_frame(kSrcL));
    EXPECT_FALSE(table.go_to_next_key_frame(47)) << "a variable without key frames";
}

// The text commands a macro sends to a single variable.
TEST(VariableCommands, GetValueAndSetValueWithAllTheirWords) {
    // One command, whether MacroCommand succeeds, what it writes to result, and the value read at
    // 5000 afterwards.
    struct Case {
        const char* command;
        bool ok;
        std::string result;
        double value_after; // at the current time
    };
    // "Destination Left Edge" (-20..20, default 0) at time 5000, with the key
    // frames each case leaves behind carried into the next.
    const Case cases[] = {
        {"GetValue", true, "0.000000", 0},
        {"SetValue min", true, "", -20},
        {"SetValue MAXIMUM", true, "", 20},
        {"setvalue Dft", true, "", 0},
        {"SetValue 0.5", true, "0.000000", 0.5},
        {"  SetValue   -1.25  ", true, "0.500000", -1.25},
        {"SetValue 7.5abc", true, "-1.250000", 7.5}, // scanned like %f: trailing text ignored
        {"SetValue 99", true, "7.500000", 20},       // stored as given, read clamped
        {"GetValue", true, "20.000000", 20},
        {"SetValue abc", false, "", 20},
        {"SetValue nan", false, "", 20},
        {"SetValue", false, "", 20},
        {"SetValue 1 2", false, "", 20},
        {"GetValue now", false, "", 20},
        {"GetID", true, "49", 20},
        {"GetType", true, "UIItem", 20},
        {"Frobnicate", false, "", 20},
    };
    // The cases run in order on one variable, so each starts from the value the previous case
    // left.
    VariableTable table;
    table.register_group(kDestinationRectangleVars);
    table.SetTime(5000);
    Variable* dst_l = table.find_by_id(kDstL);
    for (const Case& c : cases) {
        // Preset so each case shows what the command wrote. Numeric SetValue writes the value
        // before the set (0.5 after "0.000000"), while the min, max and default words and every
        // failure write an empty string.
        std::string result = "stale";
        EXPECT_EQ(dst_l->MacroCommand(c.command, &result), c.ok) << c.command;
        EXPECT_EQ(result, c.result) << c.command;
        EXPECT_DOUBLE_EQ(dst_l->value_at(5000), c.value_after) << c.command;
    }
    // Every successful set happened at time 5000, so they all landed on one key frame.
    EXPECT_EQ(dst_l->key_count(), 1) << "every set landed on the key frame at 5000";
    EXPECT_EQ(dst_l->keys()[0].time, 5000);
}

// With bounds of ±1e300, "SetValue max" stores 1e300. GetValue writes its full %f form: 301
// integer digits, a point and 6 decimals, 308 characters.
TEST(VariableCommands, GetValueWritesEveryDigitOfALargeValue) {
    VariableTable table;
    Variable* wide =
        table.register_variable("IDS_WIDE", 7, -1e300, 1e300, 0, kNoColor, kNoColor, 0);
    // A null result pointer is accepted when the command has nothing to report.
    ASSERT_TRUE(wide->MacroCommand("SetValue max", nullptr));
    std::string result;
    ASSERT_TRUE(wide->MacroCommand("GetValue", &result));
    // 400 bytes hold the 308 characters plus the terminator.
    char want[400];
    std::snprintf(want, sizeof want, "%f", 1e300);
    EXPECT_EQ(result, want);
    EXPECT_EQ(result.size(), 308u);
}

// On a variable with no keys, the first SetValue inserts one at the table's time, 5000, holding
// the minimum -20.
TEST(VariableCommands, SetValueMinInsertsAKeyFrameAtTheCurrentTime) {
    VariableTable table;
    table.register_group(kDestinationRectangleVars);
    table.SetTime(5000);
    Variable* dst_l = table.find_by_id(kDstL);
    ASSERT_TRUE(dst_l->MacroCommand("SetValue min", nullptr));
    ASSERT_EQ(dst_l->key_count(), 1);
    EXPECT_EQ(dst_l->keys()[0].time, 5000);
    EXPECT_EQ(dst_l->keys()[0].value, -20.0);
}

// The table is built with an owner, which becomes each variable's parent. A SetValue marks the
// variable, its owner and the owner's parent dirty.
TEST(VariableCommands, SetValueMarksTheChainUpToTheRoot) {
    UIItem root, owner;
    owner.set_parent(&root);
    VariableTable table(&owner);
    table.register_group(kEffectSwitchVars);
    // Clears the dirty flags that construction and registration may have set, so the final checks
    // see only the commands' effect.
    root.set_dirty(false);
    owner.set_dirty(false);
    Variable* enable = table.find_by_id(kEffectEnable);
    EXPECT_EQ(enable->parent(), &owner);
    enable->set_dirty(false);
    // A single-value switch: the command succeeds although no key frame is
    // inserted at the second time.
    ASSERT_TRUE(enable->MacroCommand("SetValue 0", nullptr));
    // The second set at time 800 changes the single key instead of adding one, leaving key_count
    // at 1.
    table.SetTime(800);
    ASSERT_TRUE(enable->MacroCommand("SetValue 1", nullptr));
    EXPECT_EQ(enable->key_count(), 1);
    EXPECT_TRUE(enable->dirty());
    EXPECT_TRUE(owner.dirty());
    EXPECT_TRUE(root.dirty());
}

} // namespace
} // namespace vellum
