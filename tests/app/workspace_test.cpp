/*
 * Tests the workspace and its root clip, first with no window (a Workspace built with three
 * nulls), then inside a started Program. Covered are root and child defaults, how SetTime scrolls
 * the view and reaches clips below, when the worker is woken, run bits, apply, undo and reset, the
 * preview job, control order, the status line, HandleResult and opening a project from the command
 * line. Worker tests install CountPreview as the preview job and use Settle to wait for posted
 * work without withdrawing a preview that has not yet started.
 */
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "../platform/qt_test_application.h"
#include "../project/project_builder.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "app/worker_thread.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "project/clip_model.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "project/workspace_settings.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Atomic because the worker thread increments it while the test thread reads it.
std::atomic<int> g_previews{0};
// A preview job that only counts its runs; tests zero the counter after settling.
void CountPreview(Workspace&) {
    g_previews.fetch_add(1);
}

// Waits until the worker has run what was posted.
void Settle(Workspace& workspace) {
    ASSERT_NE(workspace.worker(), nullptr);
    // Not WaitIdle: it withdraws a preview that has not started yet.
    while (workspace.worker()->pending_command() != kWorkerNone || !workspace.worker()->idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The new clip is handed to the arrangement, which owns it; the returned pointer is not owning.
Clip* AddClip(Clip& arrangement, int start, int length) {
    Clip* child = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
    child->SetRange(start, length);
    return child;
}

TEST(RootClip, StartsEmptyWithItsDefaults) {
    // Three nulls: no window, so nothing is laid out and no Program exists.
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    EXPECT_TRUE(root.is_workspace());
    EXPECT_TRUE(root.is_arrangement());
    EXPECT_EQ(root.GetID(), kRootClipId);
    EXPECT_EQ(root.GetStart(), 0);
    EXPECT_EQ(root.GetLength(), 10000);
    EXPECT_EQ(root.clip_count(), 0);
    EXPECT_EQ(root.video_effect_count() + root.audio_effect_count(), 0);
    EXPECT_EQ(root.tempo_grid().values(), TempoGridValues{});
    EXPECT_EQ(workspace.status_text(), "* * * * *");

    const ClipHeader& h = root.header();
    EXPECT_EQ(h.length, 10000);
    EXPECT_EQ(h.video_format, 82);
    EXPECT_EQ(h.frame_rate, 134);
    EXPECT_EQ(h.auto_adjust_make_strip, 1);
    EXPECT_EQ(HeaderText(h.title), "");
    EXPECT_EQ(HeaderText(h.author), CurrentWorkspaceSettings().author);
    EXPECT_EQ(HeaderText(h.copyright), CurrentWorkspaceSettings().copyright);
    // A fresh root has nothing uncommitted: its header matches the committed copy byte for byte,
    // and it is not dirty.
    EXPECT_EQ(std::memcmp(&root.header(), &root.committed(), sizeof(ClipHeader)), 0);
    EXPECT_FALSE(root.dirty());

    ASSERT_NE(root.GetSurface(), nullptr);
    // The root has its own 1024 × 768 surface, and the cache can make pictures for it.
    EXPECT_EQ(root.GetSurface()->width(), 1024);
    EXPECT_EQ(root.GetSurface()->height(), 768);
    CompositeCache cache;
    ASSERT_TRUE(cache.EnsurePictures(root));
    ASSERT_NE(cache.picture(root, 5), nullptr);
    EXPECT_EQ(cache.picture(root, 5)->width(), 320);
    ASSERT_NE(workspace.worker(), nullptr);
    // Even without a window the root's worker has a thread running.
    EXPECT_TRUE(workspace.worker()->has_thread());
}

TEST(ChildClip, HasNoWindowWorkerOrSurface) {
    Clip child(nullptr);
    EXPECT_FALSE(child.is_workspace());
    EXPECT_FALSE(child.is_arrangement());
    // Only a root clip has a workspace; Of returns null for a child.
    EXPECT_EQ(Workspace::Of(child), nullptr);
    EXPECT_EQ(child.GetSurface(), nullptr);
    CompositeCache cache;
    // With no surface the cache makes no pictures and hands out no picture.
    EXPECT_FALSE(cache.EnsurePictures(child));
    EXPECT_EQ(cache.picture(child, 0), nullptr);
    EXPECT_EQ(child.GetLength(), 10000);
    EXPECT_EQ(child.controls().find(kCtlMakeStrip)->GetID(), kCtlMakeStrip);
}

// A time to set, and the view start expected afterwards.
struct ViewCase {
    int time;
    int view_start;
};

TEST(RootClip, SetTimeKeepsTheCurrentTimeInView) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    root.header().view_span = 2000;
    // With a 2000 span over length 10000 the expected starts fit centring the time, clamped to
    // 0..8000: 5000 → 4000, 500 → 0, 9900 → 8000. The cases run in order on the same root.
    const ViewCase cases[] = {{500, 0}, {5000, 4000}, {9900, 8000}, {0, 0}, {10000, 8000}};
    for (const ViewCase& c : cases) {
        root.SetTime(c.time);
        EXPECT_EQ(root.header().view_start, c.view_start) << c.time;
    }
    // While the scroller holds the pointer the view is the user's.
    root.set_capture(root.controls().find(kCtlArrangementScroller));
    root.SetTime(500);
    EXPECT_EQ(root.header().view_start, 8000);
}

TEST(RootClip, SetTimeReachesEveryClipAndEffectBelow) {
    test::ScopedFakes fakes;
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    // The sub-arrangement starts at 1000 with an offset of 250.
    Clip* sub = AddClip(root, 1000, 5000);
    sub->set_arrangement(true);
    sub->RestoreOffset(250);
    Clip* inner = AddClip(*sub, 100, 1000);
    test::FakeEffect* effect = test::AddVideoEffect(*inner, 28);
    root.SetTime(1500);
    // 1500 − 1000 + 250 = 750 for the sub, 750 − 100 = 650 for the inner clip, and the effect
    // takes the inner clip's 650.
    EXPECT_EQ(sub->time(), 1500 - sub->GetStart() + 250);
    EXPECT_EQ(inner->time(), sub->time() - 100);
    EXPECT_EQ(effect->time(), inner->time());
}

TEST(RootClip, SetTimeWakesTheWorkerUnlessHeldOrMaking) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    // Only a preview job is installed; the other two are null.
    workspace.SetWorkerJobs({CountPreview, nullptr, nullptr});
    g_previews = 0;
    // One time change posts one preview.
    root.SetTime(100);
    Settle(workspace);
    EXPECT_EQ(g_previews.load(), 1);

    workspace.HoldWorker();
    root.SetTime(200);
    // While held, a time change posts nothing.
    EXPECT_EQ(workspace.worker()->pending_command(), kWorkerNone);
    workspace.ReleaseWorker();
    workspace.ReleaseWorker(); // one too many: the count stays at 0
    EXPECT_EQ(workspace.hold_count(), 0);

    // While a make runs, a time change posts nothing either.
    workspace.SetRunBits(kRunMaking);
    root.SetTime(300);
    EXPECT_EQ(workspace.worker()->pending_command(), kWorkerNone);
    workspace.ClearRunBits(kRunMaking);
    Settle(workspace);
    // Still 1: neither the held nor the making time change left a preview to run later.
    EXPECT_EQ(g_previews.load(), 1);
}

TEST(RootClip, WorkerCommandsClearTheirRunBits) {
    Workspace workspace(nullptr, nullptr, nullptr);
    // With no workspace the callback returns 0.
    EXPECT_EQ(WorkerCallback(kWorkerMake, nullptr), 0);
    workspace.SetRunBits(kRunMaking | kRunPlaying);
    // The make command clears only the making bit and leaves playing set.
    EXPECT_EQ(WorkerCallback(kWorkerMake, &workspace), 1);
    EXPECT_EQ(workspace.run_state(), kRunPlaying);
    EXPECT_EQ(WorkerCallback(kWorkerPlay, &workspace), 1);
    EXPECT_EQ(workspace.run_state(), 0u);
    // An unknown command number still returns 1.
    EXPECT_EQ(WorkerCallback(42, &workspace), 1);
}

TEST(Clip, StartLengthAndOffsetGoIntoTheHeader) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    Clip* clip = AddClip(root, 1000, 4000);
    EXPECT_EQ(clip->header().start, 1000);
    EXPECT_EQ(clip->header().length, 4000);
    // An offset of 300 moves the start to 1300 and shortens the length to 3700, in the header too;
    // offset 0 puts both back.
    EXPECT_EQ(clip->SetOffset(300), kResultChanged);
    EXPECT_EQ(clip->GetStart(), 1300);
    EXPECT_EQ(clip->GetLength(), 3700);
    EXPECT_EQ(clip->header().start, 1300);
    EXPECT_EQ(clip->header().length, 3700);
    EXPECT_EQ(clip->header().offset, 300);
    clip->SetOffset(0);
    EXPECT_EQ(clip->header().start, 1000);
    EXPECT_EQ(clip->header().length, 4000);
    // No clamping on a clip's range.
    clip->SetRange(-5, 0);
    EXPECT_EQ(clip->GetStart(), -5);
    EXPECT_EQ(clip->GetLength(), 0);
}

TEST(Clip, UndoGoesBackToTheLastApply) {
    test::ScopedFakes fakes;
    test::ScratchFolder folder("undo");
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    Clip* clip = test::AddMedia(root, folder, "film.avi", 0, 4000);
    // Apply commits the tree; the applied header is copied to compare with after the undo.
    root.Apply();
    const ClipHeader applied = clip->header();

    clip->SetStart(700);
    clip->header().track = 4;
    // The changed result makes the clip dirty, as the assert checks after a key is added.
    clip->HandleResult(kResultChanged);
    test::Key(*clip, 45, 100, 0.5);
    ASSERT_TRUE(clip->dirty());
    // Undo from the root puts the header back byte for byte, drops the new key and clears dirty.
    root.Undo();
    EXPECT_EQ(clip->GetStart(), applied.start);
    EXPECT_EQ(std::memcmp(&clip->header(), &applied, sizeof applied), 0);
    EXPECT_EQ(clip->variables().find_by_id(45)->key_count(), 0);
    EXPECT_FALSE(clip->dirty());

    // Not dirty: the header stays as it is, the variables still go back.
    clip->header().track = 9;
    test::Key(*clip, 46, 100, 0.5);
    ASSERT_FALSE(clip->dirty());
    clip->Undo();
    EXPECT_EQ(clip->header().track, 9);
    EXPECT_EQ(clip->variables().find_by_id(46)->key_count(), 0);
}

TEST(Clip, ApplyCommitsTheWholeTree) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    Clip* clip = AddClip(root, 0, 1000);
    clip->header().audio_mute = 1;
    root.tempo_grid().SetBeatsPerMinute(90);
    // Apply answers kResultHandled and commits the child's header, so the child is not dirty.
    EXPECT_EQ(root.Apply(), kResultHandled);
    EXPECT_EQ(clip->committed().audio_mute, 1);
    EXPECT_FALSE(clip->dirty());
    root.tempo_grid().SetBeatsPerMinute(150);
    root.HandleResult(kResultChanged);
    // Undo goes back to the 90 that was applied, not to the default tempo.
    root.Undo();
    EXPECT_EQ(root.tempo_grid().values().beats_per_minute, 90);
}

TEST(Clip, ResetEmptiesAndRestoresEveryDefault) {
    test::ScopedFakes fakes;
    test::ScratchFolder folder("reset");
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    // Builds a project with clips, effects and an audio master so Reset has something to empty.
    test::BuildFullProject(root, folder);
    root.SetTime(1234);
    root.Reset();
    EXPECT_EQ(root.clip_count(), 0);
    EXPECT_EQ(root.video_effect_count(), 0);
    EXPECT_EQ(root.current_clip(), nullptr);
    EXPECT_EQ(root.audio_master(), nullptr);
    EXPECT_EQ(root.time(), 0);
    EXPECT_EQ(root.GetLength(), 10000);
    EXPECT_EQ(root.header().frame_rate, 134);
    EXPECT_EQ(root.header().locators[0], 0);
    EXPECT_EQ(HeaderText(root.header().title), "");
    EXPECT_EQ(root.tempo_grid().values(), TempoGridValues{});
    EXPECT_TRUE(root.frame_rect().empty()); // until the format is applied again
    // A reset root counts as dirty, and no hold on the worker is left.
    EXPECT_TRUE(root.dirty());
    EXPECT_EQ(workspace.hold_count(), 0);
}

// Worker command 3 is RenderPreview: the root at its current time, with the
// selection overlay, into the workspace's own cache.
TEST(RootClip, ThePreviewJobCompositesTheRootAtItsTime) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    // Installs RenderPreview as the preview job; clearing the jobs right after keeps the worker
    // from running it on its own.
    InstallPreviewJob(workspace);
    EXPECT_EQ(workspace.worker_jobs().preview, &RenderPreview);
    workspace.SetWorkerJobs({});
    Clip* gradient = AddClip(root, 1000, 2000);
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    root.SetTime(1500);
    // With the worker idle, RenderPreview runs here on the test thread.
    workspace.WaitWorkerIdle();
    RenderPreview(workspace);
    CompositeCache expected;
    // The expected picture is composited into a separate cache at the same time, with the preview
    // option.
    ASSERT_TRUE(CompositeRoot(root, 1500, expected, CompositeOptions{kCompositePreview}));
    Surface* shown = workspace.render_cache().picture(root, kPictureOutput);
    ASSERT_NE(shown, nullptr);
    SurfaceLock a(*shown);
    SurfaceLock b(*expected.picture(root, kPictureOutput));
    // Compares one pixel at (10, 10) of the two output pictures.
    EXPECT_EQ(a.row(10)[10], b.row(10)[10]);
    // The low 24 bits are non-zero, so the pixel holds colour and not a blank ground.
    EXPECT_NE(a.row(10)[10] & 0xFFFFFFu, 0u); // the gradient, not the empty ground
}

// --- With a window ------------------------------------------------------------

class WindowedRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(EnsureTestApplication(), nullptr);
        // The process id and the test name give every test its own folder.
        root_dir_ = fs::temp_directory_path() /
                    ("vellum-clip-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The caller's TMPDIR is kept to put back at teardown.
        if (const char* tmp = std::getenv("TMPDIR"))
            saved_tmpdir_ = tmp;
        fs::remove_all(root_dir_);
        fs::create_directories(root_dir_ / "program");
        fs::create_directories(root_dir_ / "tmp");
        SetProgramFolderForTesting((root_dir_ / "program").string());
        ::setenv("TMPDIR", (root_dir_ / "tmp").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_dir_ / "data").c_str(), 1);
        SetCurrentDesktop(&desktop_);
    }
    void TearDown() override {
        // The program goes first; TMPDIR is then put back, or unset if there was none.
        program_.reset();
        if (saved_tmpdir_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        fs::remove_all(root_dir_);
    }
    Clip& Start(const std::string& command_line = "") {
        program_ = std::make_unique<Program>(command_line);
        // EXPECT rather than ASSERT, since this helper returns a reference; the root is returned
        // even after a failed start.
        EXPECT_EQ(program_->Start(), 0);
        return *program_->frame()->root_clip();
    }

    fs::path root_dir_;
    std::string saved_tmpdir_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
};

TEST_F(WindowedRootTest, ControlsAndStatusesComeInTheirOrder) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    EXPECT_EQ(workspace.construction_statuses(),
              (std::vector<int>{574, 600, 367, 477, 342, 98, 356, 335, 323, 556, 593, 220}));
    for (int i = 0; i < kClipControlCount; ++i) {
        UIControl& control = root.controls().at(i);
        EXPECT_EQ(control.GetID(), kClipControls[i].id) << i;
        EXPECT_TRUE(control.initialised()) << i;
        EXPECT_EQ(control.parent(), &root);
        // Registered with the clip right after its parameter set, in order.
        EXPECT_EQ(root.child(i + 1), &control) << i;
    }
    EXPECT_EQ(root.controls().find(kCtlStop)->second_id(), 629);
    EXPECT_EQ(root.controls().find(kCtlMake)->second_id(), 93);
    EXPECT_EQ(root.controls().find(1)->second_id(), 1);
    EXPECT_EQ(StringById(354), "Arangement Slider");
    EXPECT_EQ(StringById(509), "F");
    EXPECT_EQ(root.controls().scale_output(), 1.0);

    // Laid out when the window paints: inside the client area, clear of the
    // status band.
    root.Layout(program_->window()->ClientRect());
    const Rect client = program_->window()->ClientRect();
    for (UIControl& control : root.controls().all()) {
        EXPECT_FALSE(control.rect().empty());
        // Each control's rectangle lies wholly inside the client area.
        EXPECT_EQ(Intersect(control.rect(), client), control.rect());
    }
}

TEST_F(WindowedRootTest, StatusLineNeedsARectangleAndTheSetting) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    // A status shows only with a non-empty rectangle; an empty one returns false and clears the
    // text.
    EXPECT_TRUE(root.ShowStatus("hello", Rect{0, 0, 10, 10}));
    EXPECT_EQ(workspace.status_text(), "hello");
    EXPECT_FALSE(root.ShowStatus("gone", Rect{}));
    EXPECT_EQ(workspace.status_text(), "");
    // With status messages off, ShowStatusById returns false and the text stays empty.
    workspace.set_status_messages_on(false);
    EXPECT_FALSE(root.ShowStatusById(220, Rect{0, 0, 10, 10}));
    EXPECT_EQ(workspace.status_text(), "");
    // A control's status goes to the root; a clip without window keeps none.
    workspace.set_status_messages_on(true);
    EXPECT_TRUE(root.controls().at(0).ShowStatus("from below", Rect{0, 0, 5, 5}));
    EXPECT_EQ(workspace.status_text(), "from below");
    Clip* child = AddClip(root, 0, 100);
    // A child clip outside the tree's window shows nothing and leaves the root's text as it was.
    EXPECT_FALSE(child->ShowStatus("lost", Rect{0, 0, 5, 5}));
    EXPECT_EQ(workspace.status_text(), "from below");
}

TEST_F(WindowedRootTest, HandleResultClearsMarksAndWakesTheWorker) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    workspace.SetWorkerJobs({CountPreview, nullptr, nullptr});
    Clip* child = AddClip(root, 0, 100);
    child->set_arrangement(true);
    Clip* grandchild = AddClip(*child, 0, 100);
    root.set_marked(true);
    child->set_marked(true);
    grandchild->set_marked(true);
    // Clearing marks reaches the whole tree, and the answer adds kResultHandled to the result.
    EXPECT_EQ(root.HandleResult(kResultClearMarks), kResultClearMarks | kResultHandled);
    EXPECT_FALSE(root.marked() || child->marked() || grandchild->marked());

    // Settles before zeroing so a preview posted earlier is not counted.
    Settle(workspace);
    g_previews = 0;
    // A changed result makes the root dirty and posts one preview.
    EXPECT_EQ(root.HandleResult(kResultChanged), kResultChanged | kResultHandled);
    EXPECT_TRUE(root.dirty());
    Settle(workspace);
    EXPECT_EQ(g_previews.load(), 1);
}

TEST_F(WindowedRootTest, PreviewShowsDoneAndAMakeShowsNothing) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    workspace.WakeWorker();
    Settle(workspace);
    const Rect client = program_->window()->ClientRect();
    // After a preview, Layout returns the client rectangle and the status reads "Done!".
    EXPECT_EQ(root.Layout(client), client);
    EXPECT_EQ(workspace.status_text(), "Done!");

    workspace.SetRunBits(kRunMaking);
    // While a make runs, Layout returns an empty rectangle.
    EXPECT_TRUE(root.Layout(client).empty());
    workspace.ClearRunBits(kRunMaking);
}

TEST_F(WindowedRootTest, ACommandLineProjectOpensAtStartUp) {
    test::ScopedFakes fakes;
    test::ScratchFolder folder("startup-project");
    const std::string path = folder.path() + "/film.vpr";
    {
        Clip saved(nullptr, nullptr, nullptr);
        test::BuildFullProject(saved, folder);
        ASSERT_TRUE(test::SaveToFile(saved, path));
    }
    Clip& root = Start(path);
    // The saved project comes back with four clips, not dirty, and without asking the user
    // anything.
    EXPECT_EQ(root.clip_count(), 4);
    EXPECT_EQ(root.clip(2)->GetID(), kClipTypeSubArrangement);
    EXPECT_FALSE(root.dirty());
    EXPECT_TRUE(desktop_.questions().empty());
}

} // namespace
} // namespace vellum
