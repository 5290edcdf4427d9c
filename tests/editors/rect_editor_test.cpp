/*
 * Tests RectEditor, which edits a rectangle kept in four consecutive variables of an owner (left,
 * top, right, bottom) as fractions of a frame given in pixels. The fixture binds the editor to the
 * rectangle from id 49 over a 200 x 100 frame, so one pixel is 0.005 across and 0.01 down. It also
 * clears the process-wide rectangle clipboard before and after each test. Put sets a value and
 * stores it, keying the four edges at the owner's current time; commands, menu choices, typed
 * text, macro verbs and mouse messages then change the stored curves, which Now reads back at the
 * current time. Drags need a press, moves and a release or Escape in that order.
 */
#include "editors/rect_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "editor_fixture.h"
#include "platform/canvas.h"
#include "platform/surface.h"

namespace vellum {
namespace {

using testing::EditorTree;

constexpr int kDst = 49; // destination left; its range (-20..20) keeps moves outside the frame
constexpr Rect kFrame{0, 0, 200, 100};
constexpr ColorRef kGround = 0x123456;

// The other three edges are read from the three ids after left_id, so the four edges must be
// consecutive variables.
NormalizedRect Stored(VarItem& owner, int left_id, int t) {
    const VariableTable& v = owner.variables();
    return {v.value(left_id, t), v.value(left_id + 1, t), v.value(left_id + 2, t),
            v.value(left_id + 3, t)};
}

// Edges come from pixel arithmetic in doubles, so each is compared within 1e-9 instead of exactly.
void ExpectRect(const NormalizedRect& got, const NormalizedRect& want) {
    EXPECT_NEAR(got.left, want.left, 1e-9);
    EXPECT_NEAR(got.top, want.top, 1e-9);
    EXPECT_NEAR(got.right, want.right, 1e-9);
    EXPECT_NEAR(got.bottom, want.bottom, 1e-9);
}

class RectEditorTest : public ::testing::Test {
protected:
    RectEditorTest() {
        // Every editor shares this clipboard; an earlier copy left in it would turn paste on.
        TheRectClipboard() = {};
        editor.set_parent(&tree.owner);
        editor.Layout(Rect{0, 0, 300, 200});
        editor.SetFrameRect(kFrame);
        editor.Bind(&tree.owner, kDst);
    }
    ~RectEditorTest() override { TheRectClipboard() = {}; }

    // set_value must accept the rectangle before Store writes it at the owner's current time.
    void Put(const NormalizedRect& r) {
        ASSERT_TRUE(editor.set_value(r));
        editor.Store();
    }
    // Flags start at 0, so a command that sets none reads as 0.
    ResultFlags Run(int command) {
        ResultFlags flags = 0;
        editor.Command(nullptr, command, &flags);
        return flags;
    }
    ResultFlags Send(uint32_t message, int x, int y, WParam wparam = 0) {
        return editor.ItemMessage(nullptr, message, x, y, wparam);
    }
    NormalizedRect Now() { return Stored(tree.owner, kDst, tree.owner.time()); }
    // The top-level entries of the options menu, submenus left out.
    std::vector<int> TopLevel() {
        std::vector<int> ids;
        for (const MenuEntry& e : editor.OptionsMenu().entries)
            if (e.type == MenuEntry::Type::Command)
                ids.push_back(e.id);
        return ids;
    }
    // Only the top level is searched, so a command that sits in a submenu counts as not offered.
    bool Offers(int id) {
        const std::vector<int> ids = TopLevel();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    EditorTree tree;
    RectEditor editor;
};

// before is stored at 700 ms, the command is run, and after is the expected rectangle.
struct Placement {
    const char* name;
    int command;
    NormalizedRect before;
    NormalizedRect after;
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class RectPlacementTest : public RectEditorTest,
                          public ::testing::WithParamInterface<Placement> {};

// 0.4 of the frame each way, which is 80 x 40 pixels.
constexpr NormalizedRect kSquare{0.2, 0.2, 0.6, 0.6};

// Worked cases from the table: LeftToLeft keeps the size, moving left from 0.2 to 0 and right to
// 0.4. BeyondLeft sets right to 0, so left goes to -0.4. ToCenter centres the 0.25-wide rectangle
// across, at 0.375..0.625. ToWidth turns 40 x 40 pixels into 200 x 200, which is 2.0 of the
// frame's height, centred as -0.5..1.5. HalfSize and DoubleSize scale about the centre at 0.4.
// SnapEighths rounds each edge to the nearest eighth: 0.13 becomes 0.125 and 0.9 becomes 0.875.
INSTANTIATE_TEST_SUITE_P(
    EveryPlacement, RectPlacementTest,
    ::testing::Values(
        Placement{"Reset", kCmdResetRect, kSquare, {0, 0, 1, 1}},
        Placement{"LeftToLeft", kCmdLeftToLeft, kSquare, {0, 0.2, 0.4, 0.6}},
        Placement{"TopToTop", kCmdTopToTop, kSquare, {0.2, 0, 0.6, 0.4}},
        Placement{"RightToRight", kCmdRightToRight, kSquare, {0.6, 0.2, 1, 0.6}},
        Placement{"BottomToBottom", kCmdBottomToBottom, kSquare, {0.2, 0.6, 0.6, 1}},
        Placement{"BeyondLeft", kCmdBeyondLeft, kSquare, {-0.4, 0.2, 0, 0.6}},
        Placement{"BeyondTop", kCmdBeyondTop, kSquare, {0.2, -0.4, 0.6, 0}},
        Placement{"BeyondRight", kCmdBeyondRight, kSquare, {0.6, 0.2, 1.0, 0.6}},
        Placement{"BeyondBottom", kCmdBeyondBottom, kSquare, {0.2, 0.6, 0.6, 1.0}},
        Placement{"BeyondTopLeft", kCmdBeyondTopLeft, kSquare, {-0.4, -0.4, 0, 0}},
        Placement{"BeyondTopRight", kCmdBeyondTopRight, kSquare, {0.6, -0.4, 1.0, 0}},
        Placement{"BeyondBottomLeft", kCmdBeyondBottomLeft, kSquare, {-0.4, 0.6, 0, 1.0}},
        Placement{"BeyondBottomRight", kCmdBeyondBottomRight, kSquare, {0.6, 0.6, 1.0, 1.0}},
        Placement{"ToCenter", kCmdToCenter, {0.25, 0.25, 0.5, 0.75}, {0.375, 0.25, 0.625, 0.75}},
        Placement{"ToWidth", kCmdToWidth, {0.2, 0.2, 0.4, 0.6}, {0, -0.5, 1, 1.5}},
        Placement{"ToHeight", kCmdToHeight, {0.2, 0.2, 0.6, 0.4}, {-0.5, 0, 1.5, 1}},
        Placement{"HalfSize", kCmdHalfSize, kSquare, {0.3, 0.3, 0.5, 0.5}},
        Placement{"DoubleSize", kCmdDoubleSize, kSquare, {0, 0, 0.8, 0.8}},
        Placement{"SnapEighths", kCmdSnapEighths, {0.01, 0.13, 0.49, 0.9}, {0, 0.125, 0.5, 0.875}},
        Placement{"SnapToFrame", kCmdSnapToFrame, {0.03, 0.2, 0.98, 1.04}, {0, 0.2, 1, 1}}));

// Every placement must also leave a key on left at 700.
TEST_P(RectPlacementTest, StoresTheNewRectangleAtTheCurrentTime) {
    const Placement& p = GetParam();
    tree.root.SetTime(700);
    Put(p.before);
    const ResultFlags flags = Run(p.command);
    EXPECT_TRUE(flags & kResultChanged);
    ExpectRect(Now(), p.after);
    EXPECT_TRUE(tree.owner.variables().find_by_id(kDst)->key_at(700));
}

// MoveTo sets the top-left corner and keeps the 0.3 x 0.5 size. Nothing is stored; only the
// editor's value changes.
TEST_F(RectEditorTest, MoveToKeepsTheSize) {
    ASSERT_TRUE(editor.set_value({0.1, 0.2, 0.4, 0.7}));
    editor.MoveTo(-0.5, 0.25);
    ExpectRect(editor.value(), {-0.5, 0.25, -0.2, 0.75});
}

TEST_F(RectEditorTest, InvalidOrNonFiniteValuesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Put({0.1, 0.1, 0.9, 0.9});
    // Zero width, inverted edges, NaN and infinity are each refused, and the earlier value stays.
    EXPECT_FALSE(editor.set_value({0.5, 0.1, 0.5, 0.9}));
    EXPECT_FALSE(editor.set_value({0.6, 0.1, 0.5, 0.9}));
    EXPECT_FALSE(editor.set_value({nan, 0.1, 0.5, 0.9}));
    EXPECT_FALSE(editor.set_value({0, 0, 1, std::numeric_limits<double>::infinity()}));
    ExpectRect(editor.value(), {0.1, 0.1, 0.9, 0.9});
    // To Width of a rectangle that was never valid leaves it as it is.
    EXPECT_EQ(PlaceRect({0.5, 0.5, 0.5, 0.9}, kCmdToWidth)->left, 0.5);
}

TEST_F(RectEditorTest, OptionsMenuFollowsTheRectangleAndTheClipboard) {
    // Unkeyed, the edges read their defaults: exactly the frame.
    for (int absent : {kCmdRectPaste, kCmdRectPasteAspect, kCmdDeleteKeyFrame, kCmdLeftToLeft,
                       kCmdRightToRight, kCmdTopToTop, kCmdBottomToBottom, kCmdBeyondLeft,
                       kCmdBeyondRight, kCmdBeyondTop, kCmdBeyondBottomRight})
        EXPECT_FALSE(Offers(absent)) << absent;
    for (int present : {kCmdRectCopy, kCmdRectGotoPrevious, kCmdRectGotoNext, kCmdUseStartToEnd,
                        kCmdToCenter, kCmdToWidth, kCmdToHeight, kCmdResetRect})
        EXPECT_TRUE(Offers(present)) << present;
    // Moving out stays reachable through its submenu.
    EXPECT_TRUE(editor.OptionsMenu().CanChoose(kCmdBeyondRight));

    // With left and bottom on the frame's edges, the commands for those two edges stay absent, and
    // the commands for the other edges appear.
    Put({0, 0.2, 0.5, 1}); // left and bottom on the frame's edges
    Run(kCmdRectCopy);
    EXPECT_TRUE(Offers(kCmdRectPaste));
    EXPECT_TRUE(Offers(kCmdRectPasteAspect));
    EXPECT_TRUE(Offers(kCmdDeleteKeyFrame)); // Put left key frames
    EXPECT_FALSE(Offers(kCmdLeftToLeft));
    EXPECT_FALSE(Offers(kCmdBottomToBottom));
    EXPECT_TRUE(Offers(kCmdRightToRight));
    EXPECT_TRUE(Offers(kCmdTopToTop));
    EXPECT_TRUE(Offers(kCmdBeyondLeft));
    EXPECT_TRUE(Offers(kCmdBeyondBottomRight));

    // With no variables bound, the editor has no menu entries at all.
    RectEditor unbound;
    EXPECT_TRUE(unbound.OptionsMenu().entries.empty());
}

// With nothing copied, both pastes report no change and add no keys.
TEST_F(RectEditorTest, PasteWithAnEmptyClipboardChangesNothing) {
    Put({0.1, 0.2, 0.3, 0.4});
    const int keys = tree.owner.variables().find_by_id(kDst)->key_count();
    EXPECT_EQ(Run(kCmdRectPaste), 0u);
    EXPECT_EQ(Run(kCmdRectPasteAspect), 0u);
    ExpectRect(Now(), {0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(tree.owner.variables().find_by_id(kDst)->key_count(), keys);
}

// Copy records the rectangle in pixels and its width over height, 100 / 50 = 2, and reports no
// change of its own.
TEST_F(RectEditorTest, CopyAndPasteCarryTheRectangleAndItsPixelShape) {
    Put({0.25, 0.25, 0.75, 0.75}); // 100 x 50 pixels over the 200 x 100 frame
    EXPECT_EQ(Run(kCmdRectCopy), 0u);
    const RectClipboard& clip = TheRectClipboard();
    ASSERT_TRUE(clip.full);
    EXPECT_EQ(clip.pixels, (Rect{50, 25, 150, 75}));
    EXPECT_DOUBLE_EQ(clip.aspect, 2.0);

    Put({0, 0, 0.1, 0.1});
    EXPECT_TRUE(Run(kCmdRectPaste) & kResultChanged);
    ExpectRect(Now(), {0.25, 0.25, 0.75, 0.75});

    // A square clipboard over the 2:1 frame: 0.2 wide is 40 pixels, so 40
    // pixels high is 0.4 of the frame, centred.
    TheRectClipboard().aspect = 1.0;
    Put({0.1, 0.1, 0.3, 0.2});
    Run(kCmdRectPasteAspect);
    ExpectRect(Now(), {0.4, 0.3, 0.6, 0.7});

    // A NaN aspect is refused by the aspect paste, which leaves the rectangle as it was.
    TheRectClipboard().aspect = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Run(kCmdRectPasteAspect), 0u);
    ExpectRect(Now(), {0.4, 0.3, 0.6, 0.7});
}

TEST_F(RectEditorTest, KeyFrameStepsAndDeletesWorkOnTheFourEdges) {
    // Keys at 0, 1000 and 2000 with left at 0.1, 0.2 and 0.3.
    for (int t : {0, 1000, 2000}) {
        tree.root.SetTime(t);
        Put({0.1 * (t / 1000 + 1), 0.1, 0.9, 0.9});
    }
    tree.root.SetTime(1000);
    Run(kCmdRectGotoNext);
    EXPECT_EQ(tree.owner.time(), 2000);
    EXPECT_NEAR(editor.value().left, 0.3, 1e-9);
    const ResultFlags back = Run(kCmdPreviousKeyFrameRect);
    EXPECT_EQ(tree.owner.time(), 1000);
    EXPECT_TRUE(back & kResultRedraw);

    // At 1000 this removes the one earlier key, at 0, from all four edges, leaving 1000 and 2000
    // on each.
    EXPECT_TRUE(Run(kCmdDeletePreviousValues) & kResultChanged);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.owner.variables().find_by_id(kDst + i)->key_count(), 2) << i;
    // The key at 1000 goes from left, leaving only 2000.
    Run(kCmdDeleteKeyFrame);
    EXPECT_EQ(tree.owner.variables().find_by_id(kDst)->key_count(), 1);
    // Nothing at the current time any more: nothing to delete.
    EXPECT_EQ(Run(kCmdDeleteFollowingValues) & kResultChanged, 0u);
}

// The owner runs from 0 to 4000. Before the command, the keys sit at 0 and 3000.
TEST_F(RectEditorTest, UseStartToEndHoldsTheRectangleOverTheOwnersLength) {
    tree.owner.SetRange(0, 4000);
    tree.root.SetTime(0);
    Put({0, 0, 1, 1});
    tree.root.SetTime(3000);
    Put({0.2, 0.2, 0.4, 0.4});
    // The keys now sit at 0 and at the owner's end, 4000, and both hold the rectangle from the
    // current time, 3000. So at 100 ms the small rectangle already shows.
    Run(kCmdUseStartToEnd);
    const Variable* left = tree.owner.variables().find_by_id(kDst);
    ASSERT_EQ(left->key_count(), 2);
    EXPECT_EQ(left->keys()[0].time, 0);
    EXPECT_EQ(left->keys()[1].time, 4000);
    ExpectRect(Stored(tree.owner, kDst, 100), {0.2, 0.2, 0.4, 0.4});
}

TEST_F(RectEditorTest, RightPressOffersTheMenuAndRunsTheChoice) {
    Put(kSquare);
    tree.desktop.QueueMenuChoice(kCmdBeyondRight);
    // The right press opens the menu, and the queued choice runs at once, with the same result as
    // the BeyondRight row of the table.
    const ResultFlags flags = Send(kMsgRButtonDown, 100, 50);
    EXPECT_TRUE(flags & kResultChanged);
    ExpectRect(Now(), {0.6, 0.2, 1.0, 0.6});
    // Dismissed: nothing happens and the command is not handled.
    ResultFlags none = 1;
    EXPECT_FALSE(editor.Command(nullptr, kCmdRectOptions, &none));
    EXPECT_EQ(none, 0u);
}

TEST_F(RectEditorTest, EnteredValuesMustBeFourNumbersMakingARectangle) {
    Put({0.1, 0.1, 0.9, 0.9});
    // Each text is refused: not a number, three numbers, NaN, a value out of range, inverted
    // edges, and trailing words.
    for (const char* bad : {"abc", "0.1 0.2 0.3", "nan 0 1 1", "0 0 1e40 1", "0.5 0 0.4 1",
                            "0 0 1 1 junk"}) {
        tree.desktop.QueueText(std::string(bad));
        EXPECT_EQ(Run(kCmdEnterRectValues), 0u) << bad;
        ExpectRect(Now(), {0.1, 0.1, 0.9, 0.9});
    }
    // Commas between the numbers are accepted as well as spaces.
    tree.desktop.QueueText(std::string("0.25, 0.5, 0.75, 1"));
    Run(kCmdEnterRectValues);
    ExpectRect(Now(), {0.25, 0.5, 0.75, 1});
}

// --- Handles and drags ---------------------------------------------------------

TEST_F(RectEditorTest, HandlesAnswerToTheirMacroNames) {
    struct Name {
        const char* text;
        RectHandle handle;
    };
    // Handle names are matched regardless of case, in short and long forms (L and left). "west"
    // names a handle of its own, apart from "left".
    for (const Name& n : {Name{"NW", RectHandle::kNorthWest}, Name{"nw", RectHandle::kNorthWest},
                          Name{"Se", RectHandle::kSouthEast}, Name{"left", RectHandle::kLeft},
                          Name{"L", RectHandle::kLeft}, Name{"west", RectHandle::kWest},
                          Name{"b", RectHandle::kBottom}, Name{"NORTH", RectHandle::kNorth}}) {
        EXPECT_EQ(HandleByName(n.text), n.handle) << n.text;
        EXPECT_EQ(editor.FindObject(n.text), editor.handle_control(n.handle)) << n.text;
    }
    // Buttons are found by command id, with or without '#'. 614 has no button, and "northwest" is
    // not a handle name.
    EXPECT_EQ(editor.FindObject("375"), editor.button(375));
    EXPECT_EQ(editor.FindObject("#612"), editor.button(612));
    EXPECT_EQ(editor.FindObject("613"), editor.button(613));
    EXPECT_EQ(editor.FindObject("614"), nullptr);
    EXPECT_EQ(editor.FindObject("northwest"), nullptr);
    EXPECT_EQ(editor.FindObject(""), nullptr);
}

// GetRect writes the four edges with six decimals. SetRect refuses zero width and non-numbers,
// leaving the rectangle as it was.
TEST_F(RectEditorTest, MacroVerbsReadAndSetTheRectangle) {
    Put({0.25, 0.5, 0.75, 1});
    std::string answer;
    ASSERT_TRUE(editor.MacroCommand("GetRect", &answer));
    EXPECT_EQ(answer, "0.250000 0.500000 0.750000 1.000000");
    EXPECT_TRUE(editor.MacroCommand("SetRect 0 0 0.5 0.5", &answer));
    ExpectRect(Now(), {0, 0, 0.5, 0.5});
    EXPECT_FALSE(editor.MacroCommand("SetRect 0.5 0 0.5 0.5", &answer));
    EXPECT_FALSE(editor.MacroCommand("SetRect x 0 1 1", &answer));
    ExpectRect(Now(), {0, 0, 0.5, 0.5});
    // Command runs a menu command by number; here it shifts the half-size square from the left
    // half to the right half.
    EXPECT_TRUE(editor.MacroCommand("Command 64", &answer));
    ExpectRect(Now(), {0.5, 0, 1, 0.5});
    EXPECT_TRUE(editor.MacroCommand("GetType", &answer));
    EXPECT_EQ(answer, "UIItem");
}

// The status id, cursor shape and help topic expected when the pointer rests at (x, y).
struct Hover {
    const char* name;
    int x, y;
    int status;
    CursorShape cursor;
    int topic;
};

void PrintTo(const Hover& h, std::ostream* os) { *os << h.name; }

class RectHoverTest : public RectEditorTest, public ::testing::WithParamInterface<Hover> {};

// The rectangle (0.25, 0.25, 0.75, 0.75) lies at pixels (50, 25)-(150, 75).
INSTANTIATE_TEST_SUITE_P(
    StatusCursorAndHelp, RectHoverTest,
    ::testing::Values(
        Hover{"NorthWest", 50, 25, 201, CursorShape::SizeNWSE, 380},
        Hover{"SouthEast", 151, 76, 201, CursorShape::SizeNWSE, 380},
        Hover{"NorthEast", 149, 24, 201, CursorShape::SizeNESW, 380},
        Hover{"SouthWest", 50, 75, 201, CursorShape::SizeNESW, 380},
        Hover{"LeftStrip", 50, 35, 217, CursorShape::SizeWE, 376},
        Hover{"West", 49, 50, 217, CursorShape::SizeWE, 376},
        Hover{"East", 150, 50, 217, CursorShape::SizeWE, 377},
        Hover{"TopStrip", 70, 25, 217, CursorShape::SizeNS, 378},
        Hover{"North", 100, 24, 217, CursorShape::SizeNS, 378},
        Hover{"South", 100, 75, 217, CursorShape::SizeNS, 379},
        Hover{"Inside", 100, 50, 238, CursorShape::SizeAll, 381},
        Hover{"Elsewhere", 190, 95, 238, CursorShape::Arrow, 381}));

// A hover reports no flags; only the status line, the cursor and what F1 shows follow the pointer.
TEST_P(RectHoverTest, PointerShowsWhatADragWillDo) {
    const Hover& h = GetParam();
    Put({0.25, 0.25, 0.75, 0.75});
    EXPECT_EQ(Send(kMsgMouseMove, h.x, h.y), 0u);
    ASSERT_FALSE(tree.root.statuses.empty());
    EXPECT_EQ(tree.root.statuses.back(), h.status);
    EXPECT_EQ(tree.desktop.cursor(), h.cursor);
    Send(kMsgKeyUp, h.x, h.y, kVkF1);
    ASSERT_FALSE(tree.root.topics.empty());
    EXPECT_EQ(tree.root.topics.back(), h.topic);
}

TEST_F(RectEditorTest, EdgeDragFollowsThePointerButNeverPassesTheOppositeEdge) {
    Put({0.25, 0.25, 0.75, 0.75});
    // The press on the east edge starts a drag and takes the capture.
    EXPECT_EQ(Send(kMsgLButtonDown, 150, 50), kResultCapture | kResultHandled);
    // 180 pixels is 180 / 200 = 0.9 of the frame.
    Send(kMsgMouseMove, 180, 50);
    ExpectRect(Now(), {0.25, 0.25, 0.9, 0.75});
    // Far past the left edge and beyond the window: one pixel wide, still valid.
    Send(kMsgMouseMove, -100000, 50);
    const NormalizedRect r = Now();
    EXPECT_NEAR(r.right, 0.25 + 1.0 / 200, 1e-9);
    EXPECT_LT(r.left, r.right);
    EXPECT_EQ(Send(kMsgLButtonUp, -100000, 50) & kResultRelease, kResultRelease);
    EXPECT_FALSE(editor.dragging());

    Put({0.25, 0.25, 0.75, 0.75});
    // Dragged far down, the top stops one pixel (0.01) above the bottom.
    Send(kMsgLButtonDown, 100, 24); // the north handle
    Send(kMsgMouseMove, 100, 90000);
    const NormalizedRect n = Now();
    EXPECT_NEAR(n.top, 0.75 - 1.0 / 100, 1e-9);
    EXPECT_LT(n.top, n.bottom);
    Send(kMsgLButtonUp, 100, 90000);
}

TEST_F(RectEditorTest, MoveDragShiftsTheWholeRectangle) {
    Put({0.25, 0.25, 0.75, 0.75});
    Send(kMsgLButtonDown, 100, 50);
    // The moves add up to 40 and 20 pixels, which is 0.2 across and 0.2 down.
    Send(kMsgMouseMove, 120, 60);
    Send(kMsgMouseMove, 140, 70);
    ExpectRect(Now(), {0.45, 0.45, 0.95, 0.95});
    Send(kMsgLButtonUp, 140, 70);
}

TEST_F(RectEditorTest, CornerDragResizesAboutTheCentreKeepingTheShape) {
    Put({0.25, 0.25, 0.75, 0.75}); // centre (100, 50), 100 x 50 pixels
    Send(kMsgLButtonDown, 50, 25);
    // 60 across and 40 down from the centre: the 2:1 shape fits 60 x 30.
    Send(kMsgMouseMove, 40, 10);
    // 60 and 30 pixels each side of the centre (100, 50) give 40..160 by 20..80 pixels, which is
    // 0.2..0.8 both ways.
    ExpectRect(Now(), {0.2, 0.2, 0.8, 0.8});
    // Onto the centre: the smallest rectangle, still valid.
    Send(kMsgMouseMove, 100, 50);
    const NormalizedRect r = Now();
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
    Send(kMsgLButtonUp, 100, 50);
}

TEST_F(RectEditorTest, DragOfAKeyFramedRectangleStoresAKeyFrameAtTheCurrentTime) {
    tree.root.SetTime(0);
    Put({0, 0, 0.5, 0.5});
    tree.root.SetTime(2000);
    Put({0.5, 0.5, 1, 1});
    tree.root.SetTime(1000);
    // Halfway between the keys, the rectangle at 1000 is 0.25..0.75. A 20-pixel move adds 0.1
    // across, and the release keys all four edges at 1000.
    Send(kMsgLButtonDown, 75, 37); // inside (0.25..0.75 at 1000 ms)
    Send(kMsgMouseMove, 95, 37);
    Send(kMsgLButtonUp, 95, 37);
    for (int i = 0; i < 4; ++i) {
        const Variable* var = tree.owner.variables().find_by_id(kDst + i);
        EXPECT_EQ(var->key_count(), 3) << i;
        EXPECT_TRUE(var->key_at(1000)) << i;
    }
    ExpectRect(Stored(tree.owner, kDst, 1000), {0.35, 0.25, 0.85, 0.75});
}

TEST_F(RectEditorTest, EscapeDuringADragPutsTheCurvesBack) {
    tree.root.SetTime(0);
    Put({0, 0, 0.5, 0.5});
    tree.root.SetTime(2000);
    Put({0.5, 0.5, 1, 1});
    tree.root.SetTime(1000);
    Send(kMsgLButtonDown, 75, 37);
    // The moved rectangle is never kept. Escape removes the new key at 1000, so the value there is
    // interpolated between the two keys again.
    Send(kMsgMouseMove, 140, 80);
    const ResultFlags flags = Send(kMsgKeyUp, 140, 80, kVkEscape);
    EXPECT_TRUE(flags & kResultRelease);
    EXPECT_FALSE(editor.dragging());
    EXPECT_EQ(tree.owner.variables().find_by_id(kDst)->key_count(), 2);
    ExpectRect(Stored(tree.owner, kDst, 1000), {0.25, 0.25, 0.75, 0.75});

    // A key frame that was there keeps its old value.
    tree.root.SetTime(2000);
    // At 2000 the rectangle covers (100, 50)-(200, 100), so this press, in its middle, starts a
    // move.
    Send(kMsgLButtonDown, 150, 75);
    Send(kMsgMouseMove, 120, 60);
    Send(kMsgKeyUp, 120, 60, kVkEscape);
    EXPECT_EQ(tree.owner.variables().find_by_id(kDst)->key_count(), 2);
    ExpectRect(Stored(tree.owner, kDst, 2000), {0.5, 0.5, 1, 1});
}

// Each stray message reports no flags.
TEST_F(RectEditorTest, StrayMessagesChangeNothing) {
    Put({0.25, 0.25, 0.75, 0.75});
    EXPECT_EQ(Send(kMsgLButtonUp, 100, 50), 0u);  // a release without a press
    EXPECT_EQ(Send(kMsgMouseMove, 5000, 5000), 0u);
    EXPECT_EQ(Send(kMsgLButtonDown, 5000, 5000), 0u); // outside the editor
    EXPECT_EQ(Send(kMsgKeyUp, 100, 50, kVkEscape), 0u); // nothing to cancel
    ExpectRect(Now(), {0.25, 0.25, 0.75, 0.75});

    // A frame too large to measure is taken as none.
    RectEditor wide;
    wide.SetFrameRect(Rect{-2000000000, 0, 2000000000, 100});
    EXPECT_TRUE(wide.frame_rect().empty());

    // Without bound variables, a press and Store both do nothing.
    RectEditor unbound;
    unbound.Layout(Rect{0, 0, 300, 200});
    unbound.SetFrameRect(kFrame);
    EXPECT_EQ(unbound.ItemMessage(nullptr, kMsgLButtonDown, 100, 50, 0), 0u);
    EXPECT_EQ(unbound.Store(), 0u);
}

TEST_F(RectEditorTest, ButtonsLeaveTheCornerFreeAndNameTheirCommand) {
    Put({0, 0, 1, 1});
    const Rect corner = editor.HandleRect(RectHandle::kNorthWest);
    // last starts as a default Rect, and each button is checked only against the one before it.
    Rect last;
    for (int id : {kCmdPreviousKeyFrameRect, kCmdNextKeyFrameRect, kCmdRectOptions}) {
        const Rect button = editor.button(id)->rect();
        ASSERT_FALSE(button.empty()) << id;
        EXPECT_TRUE(Intersect(button, corner).empty()) << id;
        EXPECT_TRUE(Intersect(button, last).empty()) << id;
        last = button;
        // The glyph says little: hovering names the command.
        Send(kMsgMouseMove, button.left + 3, button.top + 3);
        ASSERT_FALSE(tree.root.statuses.empty());
        EXPECT_EQ(tree.root.statuses.back(), id);
    }
    // The corner's handle still takes a press.
    Send(kMsgLButtonDown, corner.left + corner.width() / 2, corner.top + corner.height() / 2);
    EXPECT_TRUE(editor.dragging());
    Send(kMsgLButtonUp, corner.left, corner.top);
}

TEST_F(RectEditorTest, KeyFrameButtonsStepThroughTime) {
    tree.root.SetTime(0);
    Put({0, 0, 0.5, 0.5});
    tree.root.SetTime(1500);
    Put({0.5, 0.5, 1, 1});
    tree.root.SetTime(0);
    const Rect next = editor.button(kCmdNextKeyFrameRect)->rect();
    ASSERT_FALSE(next.empty());
    // A press on the step button moves the owner from 0 to the key at 1500 and asks for a redraw.
    const ResultFlags flags = Send(kMsgLButtonDown, next.left + 2, next.top + 2);
    EXPECT_TRUE(flags & kResultRedraw);
    EXPECT_EQ(tree.owner.time(), 1500);
    const Rect previous = editor.button(kCmdPreviousKeyFrameRect)->rect();
    Send(kMsgLButtonDown, previous.left + 2, previous.top + 2);
    EXPECT_EQ(tree.owner.time(), 0);
}

TEST_F(RectEditorTest, CompassEdgeMovesKeepTheRectangleValid) {
    Put({0.25, 0.25, 0.75, 0.75});
    // Edge moves are given in pixels: 20 east is 0.1 and 10 south is 0.1.
    editor.MoveEdges(kCompassEast | kCompassSouth, 20, 10);
    ExpectRect(Now(), {0.25, 0.25, 0.85, 0.85});
    // A huge westward move stops the left edge one pixel short of the right edge at 0.85.
    editor.MoveEdges(kCompassWest, 100000, 0);
    const NormalizedRect r = Now();
    EXPECT_NEAR(r.left, 0.85 - 1.0 / 200, 1e-9);
    // Mode 0 names no edge, so nothing moves and the flags are 0.
    EXPECT_EQ(editor.MoveEdges(0, 5, 5), 0u);
}

TEST_F(RectEditorTest, ASourceRectangleStaysInsideItsFrame) {
    RectEditor source;
    source.set_parent(&tree.owner);
    source.Layout(Rect{0, 0, 300, 200});
    source.SetFrameRect(kFrame);
    // Variable 45 begins the source rectangle.
    source.Bind(&tree.owner, 45); // edges held to 0..1
    source.set_value({0.3, 0.1, 0.7, 0.9}); // pixels (60, 10)-(140, 90)
    source.Store();
    auto now = [&] { return Stored(tree.owner, 45, tree.owner.time()); };
    const Menu menu = source.OptionsMenu();
    // For this rectangle, the outward commands, ToWidth and DoubleSize cannot be chosen.
    // BeyondLeft run anyway changes nothing and clears the flags.
    for (int id : {kCmdBeyondLeft, kCmdBeyondRight, kCmdBeyondTopLeft, kCmdToWidth, kCmdDoubleSize})
        EXPECT_FALSE(menu.CanChoose(id)) << id;
    EXPECT_TRUE(menu.CanChoose(kCmdRightToRight));
    ResultFlags flags = 1;
    source.Command(nullptr, kCmdBeyondLeft, &flags);
    EXPECT_EQ(flags, 0u);
    ExpectRect(now(), {0.3, 0.1, 0.7, 0.9});

    // A move stops at the frame's edge with the size kept; an edge stops on it.
    source.ItemMessage(nullptr, kMsgLButtonDown, 100, 50, 0);
    // The move stops with left at 0 and keeps the width of 0.4.
    source.ItemMessage(nullptr, kMsgMouseMove, -500, 50, 0);
    ExpectRect(now(), {0, 0.1, 0.4, 0.9});
    source.ItemMessage(nullptr, kMsgLButtonUp, -500, 50, 0);
    // The right edge now lies at pixel 80, which is 0.4 of the frame.
    source.ItemMessage(nullptr, kMsgLButtonDown, 80, 50, 0); // the east handle
    source.ItemMessage(nullptr, kMsgMouseMove, 900, 50, 0);
    ExpectRect(now(), {0, 0.1, 1, 0.9});
    source.ItemMessage(nullptr, kMsgLButtonUp, 900, 50, 0);
    // A corner drag grows only as far as the frame allows about its centre.
    source.ItemMessage(nullptr, kMsgLButtonDown, 200, 90, 0); // south-east
    source.ItemMessage(nullptr, kMsgMouseMove, 4000, 4000, 0);
    const NormalizedRect r = now();
    EXPECT_GE(r.left, 0.0);
    EXPECT_LE(r.bottom, 1.0);
    EXPECT_LT(r.left, r.right);
    source.ItemMessage(nullptr, kMsgLButtonUp, 4000, 4000, 0);
}

TEST_F(RectEditorTest, PaintDrawsTheRectangleOverItsFrame) {
    Put({0.25, 0.25, 0.75, 0.75});
    auto surface = Surface::Create(300, 200);
    ASSERT_TRUE(surface);
    {
        Canvas canvas(*surface);
        canvas.FillRect(Rect{0, 0, 300, 200}, kGround);
        // Paint returns 1 once it has drawn the rectangle.
        EXPECT_EQ(editor.Paint(&canvas, PaintArgs{}), 1);
    }
    SurfaceLock lock(*surface);
    ASSERT_TRUE(lock);
    // The ground colour as the surface holds it (bytes blue, green, red).
    const uint32_t ground = lock.row(199)[299] & 0xFFFFFF;
    auto colour = [&](int x, int y) { return lock.row(y)[x] & 0xFFFFFF; };
    EXPECT_NE(colour(100, 25), ground);  // top edge
    EXPECT_NE(colour(149, 50), ground);  // right edge, inside the exclusive bound
    EXPECT_NE(colour(50, 25), ground);   // a corner handle
    EXPECT_EQ(colour(100, 50), ground);  // inside stays
    EXPECT_EQ(colour(250, 150), ground); // outside stays

    // An editor with no layout or binding draws nothing, and Paint returns 0.
    RectEditor hidden;
    Canvas canvas(*surface);
    EXPECT_EQ(hidden.Paint(&canvas, PaintArgs{}), 0);
}

} // namespace
} // namespace vellum
