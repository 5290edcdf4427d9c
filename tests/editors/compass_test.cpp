/*
 * Tests the compass key handler alone and together with a rectangle editor. Parameterised runs
 * send numpad and Escape keys to one CompassState, then check the resulting mode bits and the
 * flags of the last key. Further tests cover the stop request on Escape, the commands for the
 * snapshot and F1 keys, the caption for each direction, F9 choosing the edge or corner nearest the
 * pointer, and arrow keys moving the chosen edges of a bound RectEditor. The handler changes the
 * state it is given in place, so each check starts from a state built for it.
 */
#include "editors/compass.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "editors/rect_editor.h"

namespace vellum {
namespace {

// Numpad digits are taken as consecutive codes from kVkNumpad0, so kNumpad(8) is kVkNumpad0 + 8.
constexpr int kNumpad(int n) { return kVkNumpad0 + n; }

// The keys go in order to a single state; only the mode after all of them and the outcome of the
// final key are compared.
struct KeyRun {
    const char* name;
    std::vector<int> keys;
    int mode;            // the compass mode afterwards
    ResultFlags last;    // the flags of the last key
};

// gtest prints a failing parameter through PrintTo, so a failure shows the run's name instead of
// its raw fields.
void PrintTo(const KeyRun& k, std::ostream* os) { *os << k.name; }

class CompassKeysTest : public ::testing::TestWithParam<KeyRun> {};

// Once a direction is chosen, a second direction key leaves it alone (8 then 4 stays north).
// Numpad 5 and Escape clear the mode to 0 and give flags that differ from a choice. After
// clearing, a new direction can be chosen.
INSTANTIATE_TEST_SUITE_P(
    NumpadAndEscape, CompassKeysTest,
    ::testing::Values(
        KeyRun{"Numpad8Then4StaysNorth", {kNumpad(8), kNumpad(4)}, kCompassNorth, 0},
        KeyRun{"Numpad7", {kNumpad(7)}, kCompassNorth | kCompassWest, 0x180},
        KeyRun{"Numpad9", {kNumpad(9)}, kCompassNorth | kCompassEast, 0x180},
        KeyRun{"Numpad4", {kNumpad(4)}, kCompassWest, 0x180},
        KeyRun{"Numpad6", {kNumpad(6)}, kCompassEast, 0x180},
        KeyRun{"Numpad1", {kNumpad(1)}, kCompassSouth | kCompassWest, 0x180},
        KeyRun{"Numpad2", {kNumpad(2)}, kCompassSouth, 0x180},
        KeyRun{"Numpad3", {kNumpad(3)}, kCompassSouth | kCompassEast, 0x180},
        KeyRun{"Numpad5Clears", {kNumpad(3), kNumpad(5)}, 0, 0x280},
        KeyRun{"EscapeClears", {kNumpad(8), kVkEscape}, 0, 0x280},
        KeyRun{"ChosenAgainAfterClearing", {kNumpad(8), kNumpad(5), kNumpad(2)}, kCompassSouth,
               0x180}));

TEST_P(CompassKeysTest, ModeFollowsTheKeys) {
    const KeyRun& run = GetParam();
    CompassState state;
    KeyOutcome out;
    // Each call overwrites out, so only the last key's outcome survives; no editor is passed, so
    // the keys act on the state alone.
    for (int key : run.keys)
        out = HandleCompassKey(state, key, 0, 0, nullptr);
    EXPECT_EQ(state.mode, run.mode);
    EXPECT_EQ(out.flags, run.last);
}

TEST(CompassKeys, EscapeAsksTheRootToStopAndOtherKeysNameTheirWork) {
    CompassState state;
    KeyOutcome esc = HandleCompassKey(state, kVkEscape, 0, 0, nullptr);
    EXPECT_TRUE(esc.stop_request);
    KeyOutcome print = HandleCompassKey(state, kVkSnapshot, 0, 0, nullptr);
    EXPECT_EQ(print.command, kCmdCopyImageToClipboard);
    EXPECT_FALSE(print.stop_request);
    EXPECT_TRUE(HandleCompassKey(state, kVkF1, 0, 0, nullptr).help);
    // A letter is not a compass key: it is left unhandled and sets no flags.
    KeyOutcome other = HandleCompassKey(state, 'A', 0, 0, nullptr);
    EXPECT_FALSE(other.handled);
    EXPECT_EQ(other.flags, 0u);
}

// Each diagonal, being two bits together, has its own caption id, apart from the four single
// directions; mode 0 has caption 0.
TEST(CompassKeys, CaptionsNameEveryDirection) {
    EXPECT_EQ(CompassCaption(kCompassNorth | kCompassWest), 497);
    EXPECT_EQ(CompassCaption(kCompassNorth | kCompassEast), 498);
    EXPECT_EQ(CompassCaption(kCompassSouth | kCompassWest), 499);
    EXPECT_EQ(CompassCaption(kCompassSouth | kCompassEast), 500);
    EXPECT_EQ(CompassCaption(kCompassNorth), 510);
    EXPECT_EQ(CompassCaption(kCompassSouth), 511);
    EXPECT_EQ(CompassCaption(kCompassEast), 512);
    EXPECT_EQ(CompassCaption(kCompassWest), 513);
    EXPECT_EQ(CompassCaption(0), 0);
}

// The editor edits the rectangle held by variables 49 to 52, over a 200 x 100 frame inside a 300 x
// 200 layout. It is stored once, so those variables hold its edges before any key arrives.
class CompassEditorTest : public ::testing::Test {
protected:
    CompassEditorTest() {
        editor.set_parent(&tree.owner);
        editor.Layout(Rect{0, 0, 300, 200});
        editor.SetFrameRect(Rect{0, 0, 200, 100});
        editor.Bind(&tree.owner, 49);
        editor.set_value({0.25, 0.25, 0.75, 0.75}); // pixels (50, 25)-(150, 75)
        editor.Store();
    }
    // Reads variables 49 to 52 back as left, top, right and bottom.
    NormalizedRect Now() {
        const VariableTable& v = tree.owner.variables();
        return {v.value(49), v.value(50), v.value(51), v.value(52)};
    }

    testing::EditorTree tree;
    RectEditor editor;
};

// The rectangle lies at pixels (50, 25)-(150, 75). For example, (40, 10) is above and left of the
// top-left corner, giving north-west. (100, 60) is 15 from the bottom edge and 35 from the top,
// giving south.
TEST_F(CompassEditorTest, F9TakesTheEdgeOrCornerNearestThePointer) {
    struct Case {
        int x, y, mode;
    };
    for (const Case& c : {Case{40, 10, kCompassNorth | kCompassWest},
                          Case{190, 95, kCompassSouth | kCompassEast},
                          Case{100, 5, kCompassNorth}, Case{160, 50, kCompassEast},
                          Case{100, 60, kCompassSouth}}) {
        CompassState state;
        const KeyOutcome out = HandleCompassKey(state, kVkF9, c.x, c.y, &editor);
        EXPECT_EQ(state.mode, c.mode) << c.x << "," << c.y;
        EXPECT_EQ(out.flags, 0x180u);
    }
    // Once a direction is chosen F9 is ignored too.
    CompassState state{kCompassWest};
    HandleCompassKey(state, kVkF9, 190, 95, &editor);
    EXPECT_EQ(state.mode, kCompassWest);
}

// One arrow press moves an edge by one frame pixel: 1/200 across and 1/100 down on the 200 x 100
// frame.
TEST_F(CompassEditorTest, ArrowKeysMoveTheEdgesOfTheChosenDirection) {
    CompassState state;
    // Without a direction the arrows are not ours.
    EXPECT_FALSE(HandleCompassKey(state, kVkRight, 0, 0, &editor).handled);
    // kVkNumpad0 + 3 is the same key as kNumpad(3).
    HandleCompassKey(state, kVkNumpad0 + 3, 0, 0, &editor); // south-east
    const KeyOutcome out = HandleCompassKey(state, kVkRight, 0, 0, &editor);
    EXPECT_TRUE(out.flags & kResultChanged);
    HandleCompassKey(state, kVkDown, 0, 0, &editor);
    const NormalizedRect r = Now();
    EXPECT_NEAR(r.right, 0.75 + 1.0 / 200, 1e-9);
    EXPECT_NEAR(r.bottom, 0.75 + 1.0 / 100, 1e-9);
    EXPECT_NEAR(r.left, 0.25, 1e-9);
    EXPECT_NEAR(r.top, 0.25, 1e-9);
    // North only: left and right arrows have no edge to move.
    state.mode = kCompassNorth;
    EXPECT_EQ(HandleCompassKey(state, kVkLeft, 0, 0, &editor).flags, 0u);
    EXPECT_NEAR(Now().left, 0.25, 1e-9);
}

} // namespace
} // namespace vellum
