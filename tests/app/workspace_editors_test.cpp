/*
 * Tests that drive the real main window through its frame's window procedure to check the two
 * rectangle editors and the parameters panel bound to the current clip. Covered are handle drags,
 * Esc, compass keys, the right-button menu, F1 help, print screen, clip deletion and undo, and
 * lookup by macro name. The fixture starts a Program in a per-process temp folder with a scripted
 * desktop, adds one gradient clip, makes it current, and waits for a first published preview so
 * the output frame has a laid-out place. Each test posts mouse and key messages and reads edges
 * back from the clip's variables at its current time. The last test only takes a screenshot of the
 * demo project, and only under a real display with a shot folder set.
 */
#include "app/workspace_editors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform/qt_test_application.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "app/workspace_commands.h"
#include "app/workspace.h"
#include "browser/info_browser.h"
#include "macro/object_commands.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/scripted_desktop.h"
#include "platform/window_messages.h"
#include "project/clip.h"
#include "project/clip_editing.h"
#include "variables/registrations.h"
#include "variables/var_item.h"
#include "variables/variable.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Numpad codes are taken as consecutive from kVkNumpad0, so numpad 8 is kVkNumpad0 + 8; the
// compass test builds numpad 4 the same way.
constexpr int kVkNumpad8 = kVkNumpad0 + 8;

// A client-area pixel, passed to Post as a mouse message's x and y.
struct Point {
    int x = 0;
    int y = 0;
};

// The real window with one clip, current, and a first preview composited:
// the editors lie where the last paint put them.
class WorkspaceEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(EnsureTestApplication(), nullptr);
        // The process id in the folder name keeps test processes that run side by side apart;
        // remove_all then clears anything left by an earlier run with the same id.
        dir_ = fs::temp_directory_path() / ("vellum-editors-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        fs::create_directories(dir_ / "data");
        // The program folder and XDG_DATA_HOME must point into the temp folder before the Program
        // is constructed and started.
        SetProgramFolderForTesting((dir_ / "program").string());
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        // Set before Start so every menu, question and clipboard call of the program goes to the
        // scripted desktop, which the tests queue answers on and read records from.
        SetCurrentDesktop(&desktop_);
        program_ = std::make_unique<Program>("");
        // Start returns 0 on success; any other value fails the whole fixture.
        ASSERT_EQ(program_->Start(), 0);
        Clip& r = root();
        // Gives the root a range starting at 0 with length 8000, before the clip is generated
        // under it.
        r.SetRange(0, 8000);
        clip_ = NewGeneratedClip(r, kClipTypeGradient);
        ASSERT_NE(clip_, nullptr);
        // Making the clip current is what binds the editors and the panel to it.
        r.set_current_clip(clip_);
        // This first layout happens before any preview exists, so the output frame has no place
        // yet.
        Paint();
        // The preview needs a composite before the output frame has a place.
        // (Waiting for the worker would take back a preview not yet begun.)
        workspace().WakeWorker();
        // Polls up to 500 times at 10 ms, about five seconds, for the published count to leave 0.
        for (int i = 0; i < 500 && workspace().preview_handover().published() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(workspace().preview_handover().published(), 0u);
        // Waiting for idle only after a preview is published keeps the second layout from racing
        // the worker.
        ASSERT_TRUE(workspace().WaitWorkerIdle());
        // The second layout puts the editors over the now-composited output frame; the tests use
        // the positions it leaves.
        Paint();
    }
    void TearDown() override {
        // The program is destroyed first, while the scripted desktop and program folder it started
        // with are still set.
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        fs::remove_all(dir_);
    }
    Clip& root() { return *program_->frame()->root_clip(); }
    Workspace& workspace() { return *Workspace::Of(root()); }
    WorkspaceEditors& editors() { return workspace().editors(); }
    // Lays the root out over the window's client rectangle; handle and row rectangles read
    // afterwards come from this layout.
    void Paint() { root().Layout(program_->window()->ClientRect()); }
    void Post(uint32_t message, int x, int y, WParam wparam) {
        bool handled = false;
        // Packs y into the high 16 bits and x into the low 16, e.g. x = 300, y = 200 gives 200 ×
        // 65536 + 300 = 13107500.
        const intptr_t lparam = static_cast<intptr_t>((static_cast<uint32_t>(y) << 16) |
                                                      (static_cast<uint32_t>(x) & 0xFFFF));
        // The message goes straight into the frame's window procedure, not through a queue, so its
        // effect is visible on return; the handled flag is ignored.
        program_->frame()->WindowProc(program_->window(), message, wparam, lparam, &handled);
    }
    // Keys go in as key-up messages with the key code in wparam and the pointer at 0,0.
    void Key(int key) { Post(kMsgKeyUp, 0, 0, static_cast<WParam>(key)); }
    // Reads the value at the clip's own current time, the same time at which the edits set it.
    double Edge(const VariableDesc& edge) {
        return clip_->variables().value(edge.id, clip_->time());
    }
    // Integer division rounds down, e.g. left 10, right 21 gives x = 15.
    static Point Centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    fs::path dir_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
    // Not owned; the root owns the clip. Set to null once a test destroys it.
    Clip* clip_ = nullptr;
};

TEST_F(WorkspaceEditorsTest, TheEditorsAreBoundToTheCurrentClipAndLieOverTheirRegions) {
    EXPECT_EQ(editors().source().owner(), clip_);
    EXPECT_EQ(editors().destination().owner(), clip_);
    // Edge 0 of each editor is its left edge, tied to that rectangle's own variable.
    EXPECT_EQ(editors().destination().edge_id(0), kDestinationLeft.id);
    EXPECT_EQ(editors().source().edge_id(0), kSourceLeft.id);
    EXPECT_EQ(editors().panel().owner(), clip_);
    const Rect output = workspace().output_frame_screen_rect();
    ASSERT_FALSE(output.empty());
    // The destination editor's frame is exactly the output frame the preview was composited into.
    EXPECT_EQ(editors().destination().frame_rect(), output);
    // The panel's centre lies inside the parameters region of the workspace layout.
    EXPECT_TRUE(workspace().layout().params.contains(Centre(editors().panel().rect()).x,
                                                     Centre(editors().panel().rect()).y));
}

TEST_F(WorkspaceEditorsTest, ADragOnTheDestinationCornerChangesTheClipsRectangle) {
    RectEditor& r2 = editors().destination();
    ASSERT_FALSE(workspace().output_frame_screen_rect().empty());
    // The press lands at the centre of the south-east handle, so it hits that handle and not the
    // body.
    const Point corner = Centre(r2.HandleRect(RectHandle::kSouthEast));
    const Rect frame = r2.frame_rect();
    // A corner scales about the centre, keeping the shape.
    Post(kMsgLButtonDown, corner.x, corner.y, kMkLButton);
    // The press captures the pointer, so later moves go to this drag even if they leave the
    // handle.
    EXPECT_TRUE(editors().captured());
    // The corner moves in by an eighth, then by a quarter of the frame. With scaling about the
    // centre, a quarter inward moves every edge in by 0.25: left and top 0 → 0.25, right and
    // bottom 1 → 0.75. The 0.02 tolerance absorbs pixel rounding.
    Post(kMsgMouseMove, corner.x - frame.width() / 8, corner.y - frame.height() / 8, kMkLButton);
    Post(kMsgMouseMove, corner.x - frame.width() / 4, corner.y - frame.height() / 4, kMkLButton);
    Post(kMsgLButtonUp, corner.x - frame.width() / 4, corner.y - frame.height() / 4, 0);
    // The release ends the capture.
    EXPECT_FALSE(editors().captured());
    EXPECT_NEAR(Edge(kDestinationLeft), 0.25, 0.02);
    EXPECT_NEAR(Edge(kDestinationTop), 0.25, 0.02);
    EXPECT_NEAR(Edge(kDestinationRight), 0.75, 0.02);
    EXPECT_NEAR(Edge(kDestinationBottom), 0.75, 0.02);
    // After the release the pointer is free: a move does not drag.
    Post(kMsgMouseMove, corner.x, corner.y, 0);
    EXPECT_NEAR(Edge(kDestinationRight), 0.75, 0.02);
    // The source rectangle is another one.
    EXPECT_DOUBLE_EQ(clip_->variables().value(kSourceRight.id, clip_->time()), 1.0);
}

TEST_F(WorkspaceEditorsTest, EscDuringADragPutsTheRectangleBack) {
    RectEditor& r2 = editors().destination();
    const Point corner = Centre(r2.HandleRect(RectHandle::kSouthEast));
    Post(kMsgLButtonDown, corner.x, corner.y, kMkLButton);
    // A fixed 60 × 40 pixel move inward from the corner.
    Post(kMsgMouseMove, corner.x - 60, corner.y - 40, kMkLButton);
    // Checks that the drag did change the edge, so the later 1.0 shows a restore and not an edit
    // that never happened.
    ASSERT_LT(Edge(kDestinationRight), 1.0);
    // Esc both ends the drag and releases the capture.
    Key(kVkEscape);
    EXPECT_FALSE(r2.dragging());
    EXPECT_FALSE(editors().captured());
    // Both edges are back exactly at 1.0, their values before the press.
    EXPECT_DOUBLE_EQ(Edge(kDestinationRight), 1.0);
    EXPECT_DOUBLE_EQ(Edge(kDestinationBottom), 1.0);
}

TEST_F(WorkspaceEditorsTest, APressOnAPanelRowMakesItCurrent) {
    ParametersPanel& panel = editors().panel();
    int row = -1;
    // Picks the first row past rows 0 and 1 that has a variable, is not a heading and has a
    // laid-out rectangle; the variable count bounds the scan.
    for (int i = 0; i < clip_->variables().count() && row < 0; ++i) {
        const Variable* v = panel.row_variable(i);
        if (v && !v->is_heading() && !panel.row_rect(i).empty() && i > 1)
            row = i;
    }
    // Fails if the panel showed no such row.
    ASSERT_GE(row, 0);
    const Rect r = panel.row_rect(row);
    // Presses 3 pixels inside the row's left edge, at its vertical middle.
    Post(kMsgLButtonDown, r.left + 3, (r.top + r.bottom) / 2, kMkLButton);
    Post(kMsgLButtonUp, r.left + 3, (r.top + r.bottom) / 2, 0);
    EXPECT_EQ(panel.current_row(), row);
    // The curve commands work on the row the user picked.
    EXPECT_EQ(clip_->variables().current_variable_id(), panel.row_variable(row)->id());
    // A press on a row leaves no capture after the release.
    EXPECT_FALSE(editors().captured());
}

TEST_F(WorkspaceEditorsTest, TheCompassKeysMoveTheChosenEdgeOfTheCurrentRectangle) {
    const double top = Edge(kDestinationTop);
    // Numpad 8 picks the north edge for the arrow keys.
    Key(kVkNumpad8);
    EXPECT_EQ(editors().compass().mode, kCompassNorth);
    // Up lowers the top edge's value and leaves the other three edges at their full-frame values.
    Key(kVkUp);
    EXPECT_LT(Edge(kDestinationTop), top);
    EXPECT_DOUBLE_EQ(Edge(kDestinationLeft), 0.0);
    EXPECT_DOUBLE_EQ(Edge(kDestinationRight), 1.0);
    EXPECT_DOUBLE_EQ(Edge(kDestinationBottom), 1.0);
    // Left and right move no north edge; another numpad key is ignored
    // until Esc clears the direction.
    const double moved = Edge(kDestinationTop);
    // While north is chosen, Left changes nothing, and numpad 4 does not replace the direction.
    Key(kVkLeft);
    Key(kVkNumpad0 + 4);
    EXPECT_EQ(editors().compass().mode, kCompassNorth);
    EXPECT_DOUBLE_EQ(Edge(kDestinationTop), moved);
    EXPECT_DOUBLE_EQ(Edge(kDestinationLeft), 0.0);
    // Esc resets the compass mode to 0.
    Key(kVkEscape);
    EXPECT_EQ(editors().compass().mode, 0);
    // Esc with nothing running leaves no stop request standing.
    EXPECT_FALSE(workspace().stop_token().requested());
    // With no direction chosen, Down moves nothing.
    Key(kVkDown);
    EXPECT_DOUBLE_EQ(Edge(kDestinationTop), moved);
}

TEST_F(WorkspaceEditorsTest, TheRightButtonAndF1ReachTheRectangleUnderThePointer) {
    RectEditor& r2 = editors().destination();
    const Point inside = Centre(r2.rect());
    // The options menu, and its choice applied to the clip.
    desktop_.QueueMenuChoice(kCmdHalfSize);
    // A right press and release inside the destination rectangle opens its options menu.
    Post(kMsgRButtonDown, inside.x, inside.y, kMkRButton);
    Post(kMsgRButtonUp, inside.x, inside.y, 0);
    // No queued answer left means the menu was shown and took the choice.
    EXPECT_EQ(desktop_.pending_answers(), 0u);
    // Half size from the full 0..1 frame, kept centred, gives 0.25..0.75.
    EXPECT_NEAR(Edge(kDestinationLeft), 0.25, 1e-9);
    EXPECT_NEAR(Edge(kDestinationRight), 0.75, 1e-9);
    // F1 names what is under the pointer (the window reads the pointer's
    // place itself, so the root is given the key here).
    Paint();
    // Drops records from the menu step so only what F1 does is left.
    desktop_.ClearRecords();
    const Point corner = Centre(r2.HandleRect(RectHandle::kNorthWest));
    // The pointer place is passed as x and y, on the north-west corner handle.
    root().ItemMessage(program_->window(), kMsgKeyUp, corner.x, corner.y, kVkF1);
    // With a window the topic opens in the help pane.
    Workspace& workspace = *Workspace::Of(root());
    ASSERT_TRUE(workspace.help_open());
    ASSERT_FALSE(workspace.help_browser().history().empty());
    // The last topic in the help browser's history is the one for rectangle corners.
    EXPECT_EQ(workspace.help_browser().history().back().topic, kTopicRectCorners);
}

TEST_F(WorkspaceEditorsTest, PrintScreenCopiesTheWindowAsShown) {
    // Print screen puts exactly one picture on the scripted clipboard, sized as the client area.
    Key(kVkSnapshot);
    const std::vector<ClipboardPicture> copied = desktop_.clipboard();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].width, program_->window()->ClientRect().width());
    EXPECT_EQ(copied[0].height, program_->window()->ClientRect().height());
}

TEST_F(WorkspaceEditorsTest, DuringAMakeEscStopsItAndNothingIsEdited) {
    RectEditor& r2 = editors().destination();
    const Point corner = Centre(r2.HandleRect(RectHandle::kSouthEast));
    // Marks a make as running; only the run bit is set, no make is started.
    workspace().SetRunBits(kRunMaking);
    // During the make, the compass keys and the drag below all leave the edges at 0 and 1.
    Key(kVkNumpad8);
    Key(kVkUp);
    Post(kMsgLButtonDown, corner.x, corner.y, kMkLButton);
    Post(kMsgMouseMove, corner.x - 60, corner.y - 40, kMkLButton);
    Post(kMsgLButtonUp, corner.x - 60, corner.y - 40, 0);
    EXPECT_DOUBLE_EQ(Edge(kDestinationTop), 0.0);
    EXPECT_DOUBLE_EQ(Edge(kDestinationRight), 1.0);
    EXPECT_FALSE(editors().captured());
    // Esc now raises the stop request and clears the compass mode as well.
    Key(kVkEscape);
    EXPECT_TRUE(workspace().stop_token().requested());
    EXPECT_EQ(editors().compass().mode, 0);
    // Clears the run bit and the stop request so the program is destroyed with neither standing.
    workspace().ClearRunBits(kRunMaking);
    workspace().stop_token().Clear();
}

TEST_F(WorkspaceEditorsTest, ADeletedClipLeavesNoEditorBoundToIt) {
    RectEditor& r2 = editors().destination();
    const Point corner = Centre(r2.HandleRect(RectHandle::kSouthEast));
    // Deleted in the middle of a drag: the next messages neither follow
    // the gone clip nor keep the pointer.
    Post(kMsgLButtonDown, corner.x, corner.y, kMkLButton);
    // The drag is under way when the clip goes.
    ASSERT_TRUE(r2.dragging());
    {
        // The deletion runs inside an edit scope that closes before the next message is posted.
        EditScope edit(root());
        root().DestroyClip(clip_);
    }
    // The pointer now dangles, so it is cleared and never used again.
    clip_ = nullptr;
    // Moves, a release and compass keys after the deletion must touch no clip.
    Post(kMsgMouseMove, corner.x - 30, corner.y - 30, kMkLButton);
    Post(kMsgLButtonUp, corner.x - 30, corner.y - 30, 0);
    Key(kVkNumpad8);
    Key(kVkUp);
    EXPECT_FALSE(editors().source().bound());
    EXPECT_FALSE(editors().destination().bound());
    EXPECT_EQ(editors().panel().owner(), nullptr);
    EXPECT_FALSE(editors().captured());
    // A layout with no current clip does not bind the destination editor again.
    Paint();
    EXPECT_FALSE(editors().destination().bound());
}

TEST_F(WorkspaceEditorsTest, ACommandThatDeletesTheClipUnbindsTheEditorsAtOnce) {
    // The root's own command answers through HandleResult, which binds the
    // editors again before anything else runs.
    root().AddToSelection(clip_);
    // Answers Yes to the confirmation the command asks.
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    workspace().MenuCommand(program_->window(), kCmdDeleteClips);
    ASSERT_EQ(root().clip_count(), 0);
    EXPECT_EQ(editors().destination().owner(), nullptr);
    EXPECT_EQ(editors().source().owner(), nullptr);
    EXPECT_EQ(editors().panel().owner(), nullptr);
    // Undone, the clip comes back as a new object: the editors follow the
    // current clip, whatever it is now.
    workspace().MenuCommand(program_->window(), kCmdUndoStep);
    ASSERT_EQ(root().clip_count(), 1);
    Paint();
    // Compared with the root's current clip, not with the old pointer, since the restored clip is
    // a new object.
    EXPECT_EQ(editors().destination().owner(), root().current_clip());
    // The panel has an owner exactly when there is a current clip.
    EXPECT_EQ(editors().panel().owner() != nullptr, root().current_clip() != nullptr);
}

TEST_F(WorkspaceEditorsTest, MacrosReachTheRectanglesByName) {
    MacroObjects objects;
    // Names match without regard to case: "r1" finds the source and "R2" the destination.
    EXPECT_EQ(objects.Find(root(), "r1"), &editors().source());
    EXPECT_EQ(objects.Find(root(), "R2"), &editors().destination());
    // A dotted compass suffix names one handle control of a rectangle.
    EXPECT_EQ(objects.Find(root(), "r2.nw"),
              editors().destination().handle_control(RectHandle::kNorthWest));
    EXPECT_EQ(objects.Find(root(), "r1.se"),
              editors().source().handle_control(RectHandle::kSouthEast));
    std::string result;
    // SetRect takes four edge values; the checks show left 0.25 and bottom 0.75 set exactly.
    ASSERT_TRUE(editors().destination().MacroCommand("SetRect 0.25 0.25 0.75 0.75", &result));
    EXPECT_DOUBLE_EQ(Edge(kDestinationLeft), 0.25);
    EXPECT_DOUBLE_EQ(Edge(kDestinationBottom), 0.75);
}

} // namespace
} // namespace vellum

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "../platform/scratch_folder.h"
#include "project/clip_model.h"

namespace vellum {
namespace {

// A picture of the window with the demo's gradient clip current: its
// rectangles over the clip detail and the preview, the panel in the
// parameters column. Taken under xvfb-run with VELLUM_SHOT_DIR set (the
// WindowShot test of tests/CMakeLists.txt).
TEST(WindowShot, DemoWithAGradientClipAndItsEditors) {
    // The folder to write pictures into; without it the test skips.
    const char* shot_dir = std::getenv("VELLUM_SHOT_DIR");
    // The offscreen platform has no screen to grab, so the test also skips there.
    if (!shot_dir || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "pictures are taken under xvfb-run with VELLUM_SHOT_DIR set";
    ASSERT_NE(EnsureTestApplication(), nullptr);
    // Config and data go to a scratch folder; the scoped variables are put back when the test
    // ends.
    testing_support::ScratchFolder folder;
    testing_support::ScopedEnv config("XDG_CONFIG_HOME", folder / "config");
    testing_support::ScopedEnv data("XDG_DATA_HOME", folder / "data");
    // The demo project is opened from the samps folder next to VELLUM_PROGRAM.
    const std::string program_folder = fs::path(VELLUM_PROGRAM).parent_path().string();
    SetProgramFolderForTesting(program_folder);
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    {
        Program program(program_folder + "/samps/demo.vpr");
        ASSERT_EQ(program.Start(), 0);
        // Lets Qt run events for a second so the window shows and paints.
        QTest::qWait(1000);
        Clip& root = *program.frame()->root_clip();
        Workspace& workspace = *Workspace::Of(root);
        // The sound clip the demo opens with has no rectangles to show.
        Clip* current = root.current_clip();
        // A current clip with no video shows no destination rectangle and leaves no current
        // rectangle.
        if (current && !HasVideo(*current)) {
            EXPECT_TRUE(workspace.editors().destination().rect().empty());
            EXPECT_EQ(workspace.editors().current_rect(), nullptr);
        }
        Clip* gradient = nullptr;
        // Takes the first clip that has a generator.
        for (int i = 0; i < root.clip_count() && !gradient; ++i)
            if (root.clip(i)->generator())
                gradient = root.clip(i);
        ASSERT_NE(gradient, nullptr);
        // Selects the clip, asks for a redraw, waits for it, then lays out again so the editors
        // bind to it.
        SelectClip(root, gradient, false);
        root.HandleResult(kResultRedraw);
        QTest::qWait(1500);
        root.Layout(program.window()->ClientRect());
        EXPECT_EQ(workspace.editors().destination().owner(), gradient);
        EXPECT_FALSE(workspace.editors().destination().rect().empty());
        EXPECT_FALSE(workspace.editors().source().rect().empty());
        QTest::qWait(300);
        // grabWindow(0) grabs the whole screen, not only the program window.
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        fs::create_directories(shot_dir);
        // The file name carries the picture's size, e.g. editors-1280x1024.png.
        ASSERT_TRUE(shot.save(QString::fromStdString(
            std::string(shot_dir) + "/editors-" + std::to_string(shot.width()) + "x" +
            std::to_string(shot.height()) + ".png")));
        // Shut down explicitly while the scripted desktop is still set; it is cleared after the
        // block.
        program.Shutdown();
    }
    SetCurrentDesktop(nullptr);
    SetProgramFolderForTesting("");
}

} // namespace
} // namespace vellum
