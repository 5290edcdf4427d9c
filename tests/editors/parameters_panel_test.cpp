/*
 * Tests a panel that lists an owner's variables as rows. Each test starts with both rectangle
 * groups from the fixture, a heading and an animated switch, then lays the panel out at 200 x 200
 * and binds it to the owner. Input arrives as messages at panel coordinates, and commands go
 * through Command. The checks cover row layout, stepping the owner's time between key frames for
 * all variables, one row or one variable, slider drags undone by Escape, switch toggles, values
 * typed through the scripted desktop, the group selector and variable sets, name lookup of
 * sub-items, help and status texts, and painting. The process-wide variable sets are cleared
 * before and after each test, so no test sees another's sets.
 */
#include "editors/parameters_panel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "editor_fixture.h"
#include "editors/value_entry.h"
#include "editors/variable_commands.h"
#include "platform/canvas.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "prefs/preferences.h"

namespace vellum {
namespace {

// Rows are 16 pixels from y = 16 (under the selector); the panel is 200 wide,
// so a slider runs from x = 104 to x = 195 inclusive.
constexpr Rect kPanel{0, 0, 200, 200};
constexpr int kSliderLeft = 104;
// The slider is 92 pixels wide, so its last pixel is kSliderRight - 1, which is 195.
constexpr int kSliderRight = 196; // exclusive

class ParametersPanelTest : public ::testing::Test {
protected:
    ParametersPanelTest() {
        // TheVariableSets is shared by every panel, so sets left by an earlier test would change
        // which groups the selector offers.
        TheVariableSets().Clear();
        VariableTable& table = tree.owner.variables();
        // The fixture's owner has both rectangles; add a switch group.
        table.register_variable(Heading("IDS_STR_FONTVARS", 426));
        table.register_variable(VariableDesc{"IDS_STR_ITALIC", 388, 0, 1, 0, kVarAnimatedSwitch});
        panel.set_parent(&tree.owner);
        panel.Layout(kPanel);
        panel.Bind(&tree.owner);
    }
    ~ParametersPanelTest() override { TheVariableSets().Clear(); }

    // Flags start at 0xFFFF rather than 0, so a result of 0 shows that Command wrote it. Command
    // must also report the command as taken.
    ResultFlags Run(int command) {
        ResultFlags flags = 0xFFFF;
        EXPECT_TRUE(panel.Command(nullptr, command, &flags));
        return flags;
    }
    ResultFlags Send(uint32_t message, int x, int y, WParam wparam = 0) {
        return panel.ItemMessage(nullptr, message, x, y, wparam);
    }
    // Linear search for a variable's position in the table, -1 if absent. row_rect is indexed by
    // this position, not by the id.
    int Index(int id) {
        VariableTable& table = tree.owner.variables();
        for (int i = 0; i < table.count(); ++i)
            if (table.at(i)->id() == id)
                return i;
        return -1;
    }
    Variable& Var(int id) { return *tree.owner.variables().find_by_id(id); }
    // The middle of the row makes a click land inside it; the row at 16..32 gives 24.
    int CentreY(int id) {
        const Rect r = panel.row_rect(Index(id));
        return (r.top + r.bottom) / 2;
    }

    testing::EditorTree tree;
    ParametersPanel panel;
};

// Variables 45 to 52 fill the rows from y 16 to y 144. Heading 426 takes no row, so 388 comes
// straight after at 144.
TEST_F(ParametersPanelTest, RowsListValuesOnlyInTableOrder) {
    // Headings (422, 423, 426) take no row; the values follow each other.
    EXPECT_TRUE(panel.row_rect(Index(422)).empty());
    EXPECT_EQ(panel.row_rect(Index(45)), (Rect{0, 16, 200, 32}));
    EXPECT_EQ(panel.row_rect(Index(48)), (Rect{0, 64, 200, 80}));
    EXPECT_EQ(panel.row_rect(Index(49)), (Rect{0, 80, 200, 96}));
    EXPECT_EQ(panel.row_rect(Index(388)), (Rect{0, 144, 200, 160}));
    // A panel too short for every row leaves the last ones out.
    panel.Layout(Rect{0, 0, 200, 64});
    EXPECT_FALSE(panel.row_rect(Index(46)).empty());
    EXPECT_TRUE(panel.row_rect(Index(47)).empty());
}

// Only a key strictly later than now is a stop. From 1000 the key at 1000 itself is skipped, so
// the next stop is 1500 on another variable.
TEST_F(ParametersPanelTest, NextKeyFrameFindsTheEarliestLaterKeyOfAnyVariable) {
    Var(45).set_key(1000, 0.5);
    Var(50).set_key(1500, 0.5);
    Var(51).set_key(3000, 0.5);
    // The fixture's root passes its time on to the owner, so the steps below read the owner's
    // time.
    tree.root.SetTime(1000);
    EXPECT_EQ(Run(kCmdNextKeyFrame), kResultHandled);
    EXPECT_EQ(tree.owner.time(), 1500);
    EXPECT_EQ(Run(kCmdNextKeyFrame), kResultHandled);
    EXPECT_EQ(tree.owner.time(), 3000);
    // Nothing later: the time stays and nothing asks for a redraw.
    EXPECT_EQ(Run(kCmdNextKeyFrame), 0u);
    EXPECT_EQ(tree.owner.time(), 3000);
    EXPECT_EQ(Run(kCmdPreviousKeyFrame), kResultHandled);
    EXPECT_EQ(tree.owner.time(), 1500);
}

// The only key, at 1000, is later than 0, so there is no earlier one to go to.
TEST_F(ParametersPanelTest, PreviousKeyFrameAtTheStartDoesNothing) {
    Var(45).set_key(1000, 0.5);
    tree.root.SetTime(0);
    EXPECT_EQ(Run(kCmdPreviousKeyFrame), 0u);
    EXPECT_EQ(tree.owner.time(), 0);
}

TEST_F(ParametersPanelTest, HeadingsNeverTakePartInStepping) {
    // A heading with key frames (as a damaged project might bring) is skipped.
    Var(422).set_key(700, 1.0);
    Var(45).set_key(2000, 0.5);
    tree.root.SetTime(0);
    Run(kCmdNextKeyFrame);
    EXPECT_EQ(tree.owner.time(), 2000);
}

// Only the current row's keys are stops. From 600, the next stop for row 45 is 2500, and 46's key
// at 800 is passed over.
TEST_F(ParametersPanelTest, RowStepsFollowTheRowsOwnKeyFrames) {
    Var(45).set_key(500, 0.1);
    Var(46).set_key(800, 0.1);
    Var(45).set_key(2500, 0.1);
    tree.root.SetTime(600);
    // A right press picks the row (the menu is dismissed).
    Send(kMsgRButtonDown, 20, CentreY(45));
    EXPECT_EQ(panel.current_row(), Index(45));
    EXPECT_EQ(Run(kCmdNextKeyFrameValue), kResultHandled);
    EXPECT_EQ(tree.owner.time(), 2500);
    EXPECT_EQ(Run(kCmdPreviousKeyFrameValue), kResultHandled);
    EXPECT_EQ(tree.owner.time(), 500);
    // From 500, row 45 has no earlier key, so nothing is handled.
    EXPECT_EQ(Run(kCmdPreviousKeyFrameValue), 0u);
}

// Command is called on the Variable itself, not on the panel, and moves the owner's time along
// that variable's keys only.
TEST_F(ParametersPanelTest, AVariableStepsTheOwnersTimeToItsOwnKeyFrames) {
    Variable& top = Var(46);
    top.set_key(300, 0.1);
    top.set_key(900, 0.2);
    Var(47).set_key(500, 0.3); // another variable's key frame is not a stop
    tree.root.SetTime(300);
    ResultFlags flags = 0;
    ASSERT_TRUE(top.Command(nullptr, kCmdNextKeyFrameValue, &flags));
    EXPECT_EQ(flags, kResultHandled);
    EXPECT_EQ(tree.owner.time(), 900);
    top.Command(nullptr, kCmdNextKeyFrameValue, &flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(tree.owner.time(), 900);
    top.Command(nullptr, kCmdPreviousKeyFrameValue, &flags);
    EXPECT_EQ(tree.owner.time(), 300);
    // A command id it does not know is reported as not taken.
    EXPECT_FALSE(top.Command(nullptr, 12345, &flags));
}

// Variable 49 ranges from -20 to 20. A press writes the value at the current time, 400, so it also
// adds a key there next to the key at 0.
TEST_F(ParametersPanelTest, SliderDragSetsValuesAcrossTheRangeAndEscapePutsThemBack) {
    Variable& left = Var(49); // -20..20
    left.set_key(0, 0.0);
    tree.root.SetTime(400);
    const int y = CentreY(49);
    const ResultFlags press = Send(kMsgLButtonDown, kSliderLeft, y);
    EXPECT_TRUE(press & kResultCapture);
    EXPECT_DOUBLE_EQ(left.value_at(400), -20.0);
    EXPECT_TRUE(left.key_at(400));
    Send(kMsgMouseMove, 5000, y); // past the end: the maximum
    EXPECT_DOUBLE_EQ(left.value_at(400), 20.0);
    // The middle pixel, 149, lands within half a unit of 0.
    Send(kMsgMouseMove, (kSliderLeft + kSliderRight - 1) / 2, y);
    EXPECT_NEAR(left.value_at(400), 0.0, 0.5);
    // Escape removes the key the drag added, leaving only the key at 0.
    const ResultFlags esc = Send(kMsgKeyUp, 0, 0, kVkEscape);
    EXPECT_TRUE(esc & kResultRelease);
    EXPECT_FALSE(left.key_at(400));
    EXPECT_EQ(left.key_count(), 1);

    // A release keeps the value.
    Send(kMsgLButtonDown, kSliderRight - 1, y);
    EXPECT_TRUE(Send(kMsgLButtonUp, kSliderRight - 1, y) & kResultRelease);
    EXPECT_DOUBLE_EQ(left.value_at(400), 20.0);
    EXPECT_EQ(tree.owner.variables().current_variable_id(), 49);
}

// Each press flips the switch between 0 and 1 at once, without starting a drag.
TEST_F(ParametersPanelTest, SwitchRowsToggleOnAPress) {
    Variable& italic = Var(388);
    const int y = CentreY(388);
    EXPECT_TRUE(Send(kMsgLButtonDown, kSliderLeft + 2, y) & kResultChanged);
    EXPECT_DOUBLE_EQ(italic.value_at(0), 1.0);
    EXPECT_FALSE(panel.dragging());
    Send(kMsgLButtonDown, kSliderLeft + 2, y);
    EXPECT_DOUBLE_EQ(italic.value_at(0), 0.0);
}

TEST_F(ParametersPanelTest, DoubleClickAsksForTheValueAndRefusesWhatIsNoNumber) {
    Variable& top = Var(46);
    const int y = CentreY(46);
    // The text, empty, NaN, huge-exponent and trailing-junk entries are each refused without
    // adding a key to 46.
    for (const char* bad : {"abc", "", "nan", "1e99", "0.5x"}) {
        tree.desktop.QueueText(std::string(bad));
        Send(kMsgLButtonDblClk, 20, y);
        EXPECT_EQ(top.key_count(), 0) << bad;
    }
    tree.desktop.QueueText(std::string(" 0.25 "));
    Send(kMsgLButtonDblClk, 20, y);
    EXPECT_DOUBLE_EQ(top.value_at(0), 0.25);
    // A value beyond the range is held at its end.
    tree.desktop.QueueText(std::string("7"));
    Send(kMsgLButtonDblClk, 20, y);
    EXPECT_DOUBLE_EQ(top.keys()[0].value, 1.0);
    // The popup showed the value as "%01.3f".
    const std::vector<Question> asked = tree.desktop.questions();
    const auto& request = std::get<TextEntryRequest>(asked.back().request);
    EXPECT_EQ(request.initial, "0.250");
}

// Seconds are cut toward zero at the millisecond: 1.2345 gives 1234, and -0.0019 gives -1 from
// -1.9. Surrounding spaces are accepted. 1e9 seconds, which would be 1e12 ms, is refused, as are
// non-numbers, infinity and a trailing unit.
TEST(ValueEntry, SecondsBecomeTruncatedMilliseconds) {
    struct Case {
        const char* text;
        std::optional<int> ms;
    };
    for (const Case& c : {Case{"1.2345", 1234}, Case{"0", 0}, Case{"-0.0019", -1},
                          Case{"2.5", 2500}, Case{"  3 ", 3000}, Case{"1e9", std::nullopt},
                          Case{"x", std::nullopt}, Case{"inf", std::nullopt},
                          Case{"1.5s", std::nullopt}})
        EXPECT_EQ(ParseSecondsText(c.text), c.ms) << c.text;
    EXPECT_EQ(FormatSecondsText(1234), "1.234");
    EXPECT_EQ(FormatValueText(0.5), "0.500");
}

// Entered text is parsed as seconds, so 1.2345 goes to 1234 ms; a text that does not parse leaves
// the time as it was.
TEST_F(ParametersPanelTest, DoubleClickOnAKeyFrameButtonGoesToAnEnteredTime) {
    const Rect next = panel.next_button().rect();
    tree.desktop.QueueText(std::string("1.2345"));
    Send(kMsgLButtonDblClk, next.left + 2, next.top + 2);
    EXPECT_EQ(tree.owner.time(), 1234);
    tree.desktop.QueueText(std::string("soon"));
    Send(kMsgLButtonDblClk, next.left + 2, next.top + 2);
    EXPECT_EQ(tree.owner.time(), 1234);
}

// Each press on the selector moves to the next group. Group 422 shows 45 but not 49; group 423
// puts 49 in the first row.
TEST_F(ParametersPanelTest, GroupSelectorCyclesThroughGroupsAndSets) {
    EXPECT_EQ(panel.group(), kIdsAllParameters);
    const Rect selector = panel.selector().rect();
    Send(kMsgLButtonDown, selector.left + 5, selector.top + 5);
    EXPECT_EQ(panel.group(), 422);
    EXPECT_FALSE(panel.row_rect(Index(45)).empty());
    EXPECT_TRUE(panel.row_rect(Index(49)).empty());
    Send(kMsgLButtonDown, selector.left + 5, selector.top + 5);
    EXPECT_EQ(panel.group(), 423);
    EXPECT_EQ(panel.row_rect(Index(49)), (Rect{0, 16, 200, 32}));
    // Hovering names the selector.
    Send(kMsgMouseMove, selector.left + 5, selector.top + 5);
    EXPECT_EQ(tree.root.statuses.back(), kIdsClickGroups);
    // After the last set the choice comes round to every parameter.
    ASSERT_TRUE(panel.set_group(703));
    Send(kMsgLButtonDown, selector.left + 5, selector.top + 5);
    EXPECT_EQ(panel.group(), kIdsAllParameters);
    EXPECT_FALSE(panel.set_group(57)); // no heading of this table
}

// The menu choice is applied to the row under the right press. Names are then found regardless of
// case, as the lower-case Contains check passes.
TEST_F(ParametersPanelTest, VariableSetsGatherRowsByName) {
    // The row menu: "Add to Variable Set" > "Variable Set 3".
    tree.desktop.QueueMenuChoice(696);
    Send(kMsgRButtonDown, 20, CentreY(51));
    tree.desktop.QueueMenuChoice(696);
    Send(kMsgRButtonDown, 20, CentreY(388));
    EXPECT_TRUE(TheVariableSets().Contains(696, "ids_dst_r"));
    ASSERT_TRUE(panel.set_group(696));
    EXPECT_EQ(panel.row_rect(Index(51)), (Rect{0, 16, 200, 32}));
    EXPECT_EQ(panel.row_rect(Index(388)), (Rect{0, 32, 200, 48}));
    EXPECT_TRUE(panel.row_rect(Index(45)).empty());
    // Removing from the set shown.
    tree.desktop.QueueMenuChoice(kCmdRemoveFromVariableSet);
    // Y 24 is the first row, which in set 696 holds 51; removing it moves 388 up to y 16.
    Send(kMsgRButtonDown, 20, 24);
    EXPECT_FALSE(TheVariableSets().Contains(696, "IDS_DST_R"));
    EXPECT_EQ(panel.row_rect(Index(388)), (Rect{0, 16, 200, 32}));

    // 693 and 704 are refused as set ids, while 694 is accepted. A second add of the same name in
    // other case is refused.
    VariableSets sets;
    EXPECT_FALSE(sets.Add(693, "IDS_X"));
    EXPECT_FALSE(sets.Add(704, "IDS_X"));
    EXPECT_TRUE(sets.Add(694, "IDS_X"));
    EXPECT_FALSE(sets.Add(694, "ids_x"));
}

TEST_F(ParametersPanelTest, SubItemsAnswerToTheirSkinNamesAndIds) {
    struct Name {
        const char* text;
        UIControl* part;
    };
    // Parts are found by skin name, ignoring case, with an optional '#' or "IDS_" prefix, or by
    // numeric id.
    for (const Name& n : {Name{"PARAMETERS", &panel.area()}, Name{"#parameters", &panel.area()},
                          Name{"IDS_PARAMETERS", &panel.area()}, Name{"clickgroups", &panel.selector()},
                          Name{"#IDS_NEXTKEYFRAME", &panel.next_button()},
                          Name{"PrevKeyFrame", &panel.previous_button()},
                          Name{"494", &panel.area()}, Name{"#191", &panel.selector()},
                          Name{"614", &panel.next_button()}, Name{"615", &panel.previous_button()}})
        EXPECT_EQ(panel.FindObject(n.text), n.part) << n.text;
    // Partial names, lone prefixes, an empty text and an id that belongs to no part all give null.
    for (const char* none : {"", "#", "IDS_", "PARAM", "613", "IDS_494x"})
        EXPECT_EQ(panel.FindObject(none), nullptr) << none;
}

// F1 over a row gives the variable's id as the help topic; over the previous-frame button it gives
// that button's command.
TEST_F(ParametersPanelTest, HelpNamesWhatIsUnderThePointer) {
    Send(kMsgKeyUp, 20, CentreY(47), kVkF1);
    EXPECT_EQ(tree.root.topics.back(), 47);
    const Rect previous = panel.previous_button().rect();
    Send(kMsgKeyUp, previous.left + 1, previous.top + 1, kVkF1);
    EXPECT_EQ(tree.root.topics.back(), kCmdPreviousKeyFrame);
}

TEST_F(ParametersPanelTest, KeyFrameButtonsShareTheBottomRowAndSayWhatTheyDo) {
    const Rect previous = panel.previous_button().rect();
    const Rect next = panel.next_button().rect();
    EXPECT_EQ(previous.bottom, kPanel.bottom);
    EXPECT_EQ(next.top, previous.top);
    EXPECT_EQ(previous.left, kPanel.left);
    EXPECT_EQ(next.right, kPanel.right);
    EXPECT_TRUE(Intersect(previous, next).empty());
    // The two buttons split the width, each losing at most the gap between them.
    EXPECT_GE(previous.width(), kPanel.width() / 2 - ParametersPanel::kButtonGap);
    // A wide panel has room for the captions (the window's test checks
    // that a narrow one falls back to the arrows in real fonts).
    panel.Layout(Rect{0, 0, 600, 200});
    EXPECT_NE(panel.ButtonCaption(kCmdPreviousKeyFrame).find(StringById(kCmdPreviousKeyFrame)),
              std::string::npos);
    EXPECT_NE(panel.ButtonCaption(kCmdNextKeyFrame).find(StringById(kCmdNextKeyFrame)), std::string::npos);
    panel.Layout(kPanel);
    // Either way the status line names the step under the pointer.
    Send(kMsgMouseMove, previous.left + 2, previous.top + 2);
    EXPECT_EQ(tree.root.statuses.back(), kCmdPreviousKeyFrame);
    Send(kMsgMouseMove, next.right - 2, next.top + 2);
    EXPECT_EQ(tree.root.statuses.back(), kCmdNextKeyFrame);
}

// The skin has no element for the panel, so the look given to set_look is what gets painted.
TEST_F(ParametersPanelTest, TheListTakesTheWindowsLookWhereTheSkinHasNone) {
    ASSERT_EQ(Preferences().FindElement(kIdsParameters), nullptr);
    ParametersLook look;
    look.ground = 0x102030;
    look.stripe = 0x203040;
    panel.set_look(look);
    auto surface = Surface::Create(200, 200);
    ASSERT_TRUE(surface);
    {
        Canvas canvas(*surface);
        canvas.FillRect(kPanel, 0x123456);
        panel.Paint(&canvas, PaintArgs{});
    }
    // A colour is painted onto a 1 x 1 surface and read back, so expected and actual pixels
    // compare in the surface's format rather than ColorRef's byte order.
    auto painted = [](ColorRef c) {
        auto one = Surface::Create(1, 1);
        Canvas(*one).FillRect(Rect{0, 0, 1, 1}, c);
        SurfaceLock lock(*one);
        return lock.row(0)[0] & 0xFFFFFF;
    };
    SurfaceLock lock(*surface);
    ASSERT_TRUE(lock);
    auto at = [&](int x, int y) { return lock.row(y)[x] & 0xFFFFFF; };
    // Below the last row, and the first and second rows' grounds.
    EXPECT_EQ(at(10, 175), painted(look.ground));
    EXPECT_EQ(at(5, CentreY(45) - 6), painted(look.ground));
    EXPECT_EQ(at(5, CentreY(46) - 6), painted(look.stripe));
}

// Keys at time 0 on 45 and 388 mark those rows. Paint returns 1 once it has drawn.
TEST_F(ParametersPanelTest, PaintMarksRowsWithAKeyFrameNow) {
    Var(45).set_key(0, 0.5);
    Var(388).set_key(0, 1.0);
    auto surface = Surface::Create(200, 200);
    ASSERT_TRUE(surface);
    {
        Canvas canvas(*surface);
        canvas.FillRect(kPanel, 0x123456);
        EXPECT_EQ(panel.Paint(&canvas, PaintArgs{}), 1);
    }
    SurfaceLock lock(*surface);
    ASSERT_TRUE(lock);
    auto at = [&](int x, int y) { return lock.row(y)[x] & 0xFFFFFF; };
    const int keyed_y = CentreY(45), plain_y = CentreY(46);
    // The keyed row's ground differs from the plain row's.
    EXPECT_NE(at(60, keyed_y - 6), at(60, plain_y - 6));
    // The slider is filled to the middle of its track, not beyond.
    const uint32_t fill = at(kSliderLeft + 10, keyed_y);
    EXPECT_NE(fill, at(kSliderRight - 10, keyed_y));
    // The switch on is a filled box.
    EXPECT_NE(at(kSliderLeft + 4, CentreY(388)), at(kSliderLeft + 30, CentreY(388)));
}

} // namespace
} // namespace vellum
