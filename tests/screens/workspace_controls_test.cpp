// The clip's controls on the window: what the pointer does over them, in a
// window of a usual size.

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <filesystem>
#include <string>

#include "app/app_frame.h"
#include "app/startup.h"
#include "app/workspace.h"
#include "media/still_output.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "platform/string_table.h"
#include <QWidget>
#include "project/clip.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, a ScriptedDesktop that records questions instead of
// showing them, and a started Program whose window is 1280 x 800 and already laid out; the tests
// then drive it with raw window messages through Send, not Qt events.
class WindowControlsTest : public ::testing::Test {
protected:
    // The program folder, XDG_DATA_HOME and the current desktop are all set before the Program is
    // created and started; TearDown undoes them only after the program is destroyed.
    void SetUp() override {
        // The fixture never creates a QApplication itself, so one must already exist; the
        // assertion stops the test at once otherwise.
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        // Joining the process id and the test's name keeps parallel runs and different tests
        // apart; remove_all clears what an earlier run with the same id and name left behind.
        dir_ = fs::temp_directory_path() /
               ("vellum-controls-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        SetProgramFolderForTesting((dir_ / "program").string());
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        SetCurrentDesktop(&desktop_);
        program_ = std::make_unique<Program>("");
        ASSERT_EQ(program_->Start(), 0);
        // workspace_ does not own the workspace and is only valid while program_ lives, which is
        // why TearDown resets program_ first.
        workspace_ = Workspace::Of(*program_->frame()->root_clip());
        window().widget()->window()->resize(1280, 800);
        QApplication::processEvents();
        // Laying out after the resize and the pending events gives every control its rectangle for
        // the 1280 x 800 client area; RectOf and Click read those rectangles.
        workspace_->root().Layout(window().ClientRect());
    }
    void TearDown() override {
        // The program goes before the desktop and program folder it was started with are cleared.
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        fs::remove_all(dir_);
    }
    MainWindow& window() { return *program_->window(); }
    // Keeps the window's picture beside the screenshots of the main window.
    void Shot(const std::string& name) {
        const fs::path folder = fs::path(VELLUM_PROGRAM).parent_path() / "tests" / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(SavePicture(window().BackBuffer(), (folder / name).string()));
    }
    // The rectangle is the one from the root clip's last Layout, so a test that changes what is
    // shown lays out again before asking.
    Rect RectOf(int id) { return workspace_->root().controls().find(id)->rect(); }
    // x and y are packed into the message's point argument; wparam carries key flags such as
    // kMkControl.
    void Send(uint32_t message, int x, int y, WParam wparam = 0) {
        window().Send(message, wparam, PackPoint(x, y));
    }
    // Moving first lets the control take the hover, then press and release land on the same point,
    // which a press needs in order to run. Example: a rectangle {10, 20, 50, 40} is clicked at
    // (30, 30).
    void Click(int id) {
        const Rect r = RectOf(id);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        Send(kMsgMouseMove, x, y);
        Send(kMsgLButtonDown, x, y);
        Send(kMsgLButtonUp, x, y);
    }

    fs::path dir_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
    Workspace* workspace_ = nullptr;
};

TEST_F(WindowControlsTest, HoverNamesTheControlInTheStatusLine) {
    // rfind(text, 0) == 0 is a prefix test: the status line must begin with the control's string,
    // whatever value follows it.
    for (int id : {342, 356, kCtlScaleWorkspaceOutput}) {
        const Rect r = RectOf(id);
        ASSERT_FALSE(r.empty()) << id;
        Send(kMsgMouseMove, r.left + 1, r.top + 1);
        EXPECT_EQ(workspace_->hover_control(), id);
        EXPECT_EQ(workspace_->status_text().rfind(StringById(id), 0), 0u)
            << workspace_->status_text();
    }
    // The scale slider was hovered last, so its line carries the value; 100 % is what a fresh
    // program shows.
    EXPECT_EQ(workspace_->status_text(), StringById(kCtlScaleWorkspaceOutput) + ": 100 %");
    Shot("hover-scale.png");
    // Off every control the highlight goes; the moves reach the window.
    const Rect timeline = workspace_->layout().timeline;
    // Five pixels inside the timeline lies off every control, so the hover is cleared to 0.
    Send(kMsgMouseMove, timeline.left + 5, timeline.top + 5);
    EXPECT_EQ(workspace_->hover_control(), 0);
}

TEST_F(WindowControlsTest, APressRunsWhenReleasedOnTheSameControl) {
    EXPECT_FALSE(workspace_->detail_shows_audio());
    // A full click runs the control and leaves no control pressed afterwards.
    Click(361);
    EXPECT_TRUE(workspace_->detail_shows_audio());
    EXPECT_EQ(workspace_->pressed_control(), 0);

    // Pressed on Video effects, released over Audio effects: abandoned.
    const Rect video = RectOf(362), audio = RectOf(361);
    // The press alone runs nothing; it only marks 362 as pressed until the release.
    Send(kMsgLButtonDown, video.left + 2, video.top + 2);
    EXPECT_EQ(workspace_->pressed_control(), 362);
    Shot("pressed-video-effects.png");
    Send(kMsgMouseMove, audio.left + 2, audio.top + 2);
    Send(kMsgLButtonUp, audio.left + 2, audio.top + 2);
    EXPECT_TRUE(workspace_->detail_shows_audio());
    EXPECT_EQ(workspace_->pressed_control(), 0);
    // A press and release both on 362 does run it, switching the detail back from audio.
    Click(362);
    EXPECT_FALSE(workspace_->detail_shows_audio());
}

TEST_F(WindowControlsTest, StopActsOnlyWhileSomethingRuns) {
    // With no run bit set the Stop control does not request a stop; kRunPlaying makes the same
    // click request one.
    Click(kCtlStop);
    EXPECT_FALSE(workspace_->stop_token().requested());
    workspace_->SetRunBits(kRunPlaying);
    Click(kCtlStop);
    EXPECT_TRUE(workspace_->stop_token().requested());
    // Clearing the bit and the token returns the workspace to its idle state.
    workspace_->ClearRunBits(kRunPlaying);
    workspace_->stop_token().Clear();
}

TEST_F(WindowControlsTest, TheScaleSliderFollowsThePointer) {
    const Rect r = RectOf(kCtlScaleWorkspaceOutput);
    const int y = (r.top + r.bottom) / 2;
    // The test treats the slider's track as inset 6 pixels at each end, so this x is a quarter of
    // the way along. Example: a rectangle 112 wide gives a 100-pixel track and x = left + 31, so
    // 0.25 is expected.
    Send(kMsgLButtonDown, r.left + 6 + (r.width() - 12) / 4, y);
    EXPECT_NEAR(workspace_->root().controls().scale_output(), 0.25, 0.02);
    // Dragged past either end it stays in its range.
    Send(kMsgMouseMove, r.left - 500, y);
    EXPECT_DOUBLE_EQ(workspace_->root().controls().scale_output(), kScaleOutputMin);
    Send(kMsgMouseMove, r.right + 500, y);
    EXPECT_DOUBLE_EQ(workspace_->root().controls().scale_output(), kScaleOutputMax);
    // Releasing outside the control still ends the press.
    Send(kMsgLButtonUp, r.right + 500, y);
    EXPECT_EQ(workspace_->pressed_control(), 0);
}

TEST_F(WindowControlsTest, SkinEditingStillReachesThePaintedControls) {
    // Ctrl + right press on a placed control opens its skin menu.
    const Rect apply = RectOf(342);
    // kMkControl in wparam marks the Ctrl key; the scripted desktop records exactly one menu
    // question.
    Send(kMsgRButtonDown, apply.left + 2, apply.top + 2, kMkControl);
    ASSERT_EQ(desktop_.questions().size(), 1u);
    EXPECT_EQ(desktop_.questions().front().kind, QuestionKind::Menu);
    // A plain right press is left to the window.
    Send(kMsgRButtonDown, apply.left + 2, apply.top + 2);
    // A plain right press adds no question.
    EXPECT_EQ(desktop_.questions().size(), 1u);
}

TEST_F(WindowControlsTest, TheMakeShowsItsProgressAndItsStop) {
    Clip& root = workspace_->root();
    const Rect client = window().ClientRect();
    // 12 of 48 frames made gives 0.25 progress; the test expects Layout to return an empty
    // rectangle in this state.
    workspace_->SetRunBits(kRunMaking);
    workspace_->SetMakeProgress(12, 48);
    EXPECT_DOUBLE_EQ(workspace_->make_progress(), 0.25);
    EXPECT_TRUE(root.Layout(client).empty());
    // While the make runs its Stop stands beside the bar and answers.
    const Rect stop = RectOf(kCtlStop);
    // While making, Stop's rectangle is placed by ProgressStopRect from the progress bar's area.
    EXPECT_EQ(stop, ProgressStopRect(workspace_->layout().progress));
    Send(kMsgMouseMove, stop.left + 2, stop.top + 2);
    Shot("making.png");
    Click(kCtlStop);
    EXPECT_TRUE(workspace_->stop_token().requested());
    workspace_->ClearRunBits(kRunMaking);
    workspace_->stop_token().Clear();
    // Once the run bit is cleared, make_progress drops below zero, which the test reads as no make
    // running.
    EXPECT_LT(workspace_->make_progress(), 0.0);
    // Back in the tool row once the make is over.
    root.Layout(client);
    // A rectangle equals its intersection with tool_row only when it lies wholly inside the tool
    // row.
    EXPECT_EQ(Intersect(RectOf(kCtlStop), workspace_->layout().tool_row), RectOf(kCtlStop));
}

TEST_F(WindowControlsTest, TheDetailShowsOnlyTheCurrentClipsOwnPicture) {
    Clip& root = workspace_->root();
    Clip* a = root.AppendClip(std::make_unique<Clip>(nullptr));
    Clip* b = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(a && b);
    // Waits for the worker to finish what adding the clips posted, without running window events,
    // so it is idle before the picture is published by hand.
    while (workspace_->worker()->pending_command() != kWorkerNone || !workspace_->worker()->idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::unique_ptr<Surface> picture = Surface::Create(64, 48);
    ASSERT_NE(picture, nullptr);
    root.set_current_clip(a);
    // The clip's picture is a 64 x 48 surface with the rectangle {0, 0, 32, 24} inside it; both
    // have a 4:3 shape.
    workspace_->PublishCurrentClip(a, picture.get(), Rect{0, 0, 32, 24});
    root.Layout(window().ClientRect());
    const Rect shown = workspace_->source_frame_screen_rect();
    ASSERT_FALSE(shown.empty());
    // Fitted keeping its 4:3 shape.
    EXPECT_NEAR(shown.width() * 48.0 / 64.0, shown.height(), 1.0);
    // Another clip made current before the worker ran again: its picture
    // is not known yet, and the last clip's is not shown for it.
    root.set_current_clip(b);
    root.Layout(window().ClientRect());
    EXPECT_TRUE(workspace_->source_frame_screen_rect().empty());
    // A clip without a picture (sound) shows none either.
    workspace_->PublishCurrentClip(b, nullptr, Rect{});
    root.Layout(window().ClientRect());
    EXPECT_TRUE(workspace_->source_frame_screen_rect().empty());
    // The current clip is cleared before the fixture destroys the program.
    root.set_current_clip(nullptr);
}

} // namespace
} // namespace vellum
