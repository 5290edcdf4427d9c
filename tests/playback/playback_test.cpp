#include "app/playback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../media/media_files.h"
#include "../platform/qt_test_application.h"
#include "../platform/scratch_folder.h"
#include "../project/project_builder.h"
#include "app/workspace.h"
#include "platform/main_window.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/open_media.h"
#include "view/theme.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs the interface thread's tasks until `done` or the time runs out.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    const auto give_up = Clock::now() + milliseconds(ms);
    while (!done()) {
        if (Clock::now() > give_up)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(milliseconds(2));
    }
    QCoreApplication::processEvents();
    return true;
}

bool Playing(const Workspace& w) { return (w.run_state() & kRunPlaying) != 0; }

std::string WriteSound(const ScratchFolder& folder, int ms) {
    test::AudioPlan audio;
    audio.rate = 44100;
    audio.channels = 2;
    audio.samples = 44100LL * ms / 1000;
    const std::string path = folder / "sound.wav";
    EXPECT_TRUE(test::WriteMedia(path, "wav", nullptr, &audio));
    return path;
}

Clip* AddSound(Clip& root, const std::string& path, int start, int length) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(root.frame()));
    if (!clip || !OpenMedia(*clip, path))
        return nullptr;
    clip->SetRange(start, length);
    return clip;
}

// A window, its workspace with a picture (and, when asked, sound) over the
// first `length` ms, and the silent sound sink.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        window_ = MainWindow::Create("playback");
        ASSERT_TRUE(window_);
        workspace_ = std::make_unique<Workspace>(nullptr, nullptr, window_.get());
        workspace_->playback().set_sound_sink(SoundSink::kSilent);
    }
    void TearDown() override {
        workspace_.reset();
        window_.reset();
    }

    Clip& root() { return workspace_->root(); }

    void Arrange(int length, bool sound) {
        root().SetRange(0, length);
        ASSERT_NE(test::AddGenerated(root(), kClipTypeGradient, 0, length), nullptr);
        if (sound) {
            ASSERT_NE(AddSound(root(), WriteSound(folder_, length), 0, length), nullptr);
        }
    }

    ScratchFolder folder_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Workspace> workspace_;
};

TEST(FramePacer, FramesAreDueAtWholePeriodsAndLateOnceTheNextIsDue) {
    const auto start = Clock::time_point(std::chrono::seconds(100));
    const FramePacer pacer(start, 25);
    struct Case {
        int frame;
        int due_us;
        int root_time; // from 1000
    };
    for (const Case& c : {Case{0, 0, 1000}, Case{1, 40000, 1040}, Case{24, 960000, 1960},
                          Case{25, 1000000, 2000}}) {
        EXPECT_EQ(pacer.due(c.frame) - start, std::chrono::microseconds(c.due_us)) << c.frame;
        EXPECT_EQ(pacer.time_of(c.frame, 1000), c.root_time) << c.frame;
    }
    EXPECT_TRUE(pacer.in_time(1, start + milliseconds(79)));
    EXPECT_FALSE(pacer.in_time(1, start + milliseconds(80)));
    EXPECT_TRUE(pacer.in_time(1, start)); // early is in time: it waits

    // 15 fps does not divide a second: times truncate, periods are 66 or 67 ms.
    const FramePacer fifteen(start, 15);
    EXPECT_EQ(fifteen.time_of(1, 0), 66);
    EXPECT_EQ(fifteen.time_of(2, 0), 133);
    EXPECT_EQ(fifteen.time_of(15, 0), 1000);
    EXPECT_EQ(FramePacer(start, 0).fps(), 1);
}

TEST_F(PlaybackTest, PlaysTheArrangementInRealTimeWithItsSoundAndTheTimeFollows) {
    Arrange(2000, true);
    const auto began = Clock::now();
    ASSERT_TRUE(StartArrangementPlayback(*workspace_));
    EXPECT_TRUE(Playing(*workspace_));
    EXPECT_FALSE(StartArrangementPlayback(*workspace_)); // one at a time

    // The root's time moves while the job runs, driven by the interface thread.
    int followed = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (Playing(*workspace_) && root().time() > 0)
                followed = root().time();
            return !Playing(*workspace_);
        },
        20000));
    const auto took = Clock::now() - began;
    EXPECT_GT(followed, 0);
    EXPECT_LT(followed, 2000);
    EXPECT_GE(took, milliseconds(1900)); // the wall clock paces it
    EXPECT_LT(took, milliseconds(6000));

    const PlaybackFigures figures = workspace_->playback().figures();
    EXPECT_EQ(figures.shown + figures.dropped, 30u); // 2 s at 15 fps, each shown or dropped
    EXPECT_GE(figures.shown, 1u);
    EXPECT_GE(figures.composited, figures.shown);
    EXPECT_NEAR(static_cast<double>(figures.sound_frames), 88200.0, 30.0);
    EXPECT_FALSE(figures.sound_heard);
    EXPECT_GE(figures.time, 1866); // the last frame, when it was shown

    // The end lands on the interface thread: the root at the last frame
    // shown, the figures in the status line, the stop request clear.
    ASSERT_TRUE(PumpUntil(
        [&] { return workspace_->status_text().find("Played") != std::string::npos; }, 5000));
    EXPECT_EQ(root().time(), figures.time);
    EXPECT_NE(workspace_->status_text().find(std::to_string(figures.shown) + " frames shown"),
              std::string::npos);
    EXPECT_FALSE(workspace_->stop_token().requested());
    EXPECT_GE(workspace_->preview_handover().published(), figures.shown);
    // The window shows the frames: the preview's middle holds a picture.
    const Rect preview = workspace_->layout().preview;
    ASSERT_FALSE(preview.empty());
    SurfaceLock lock(window_->BackBuffer());
    ASSERT_TRUE(lock);
    const uint32_t middle =
        lock.row((preview.top + preview.bottom) / 2)[(preview.left + preview.right) / 2];
    const uint32_t ground = (theme::kGround & 0xFFu) << 16 | (theme::kGround & 0xFF00u) |
                            (theme::kGround >> 16 & 0xFFu);
    EXPECT_NE(middle & 0xFFFFFFu, ground);
}

TEST_F(PlaybackTest, StopEndsItBetweenFramesWithoutTheInterfaceWaiting) {
    Arrange(10000, true);
    ASSERT_TRUE(TogglePlayback(*workspace_));
    ASSERT_TRUE(PumpUntil([&] { return workspace_->playback().figures().shown >= 3; }, 10000));
    const auto asked = Clock::now();
    EXPECT_TRUE(TogglePlayback(*workspace_)); // stops
    EXPECT_LT(Clock::now() - asked, milliseconds(50));
    ASSERT_TRUE(PumpUntil([&] { return !Playing(*workspace_); }, 2000));
    EXPECT_LT(workspace_->playback().figures().time, 5000);
    EXPECT_FALSE(workspace_->stop_token().requested());
    EXPECT_FALSE(StopPlayback(*workspace_)); // nothing left to stop

    // Play / Stop through the menu command starts it again, and its own
    // answer (a repaint that wakes the preview) must not replace the
    // playing before the worker took it.
    workspace_->MenuCommand(window_.get(), kCmdPlayStop);
    EXPECT_TRUE(Playing(*workspace_));
    ASSERT_TRUE(PumpUntil([&] { return workspace_->playback().figures().shown >= 1; }, 5000));
    workspace_->MenuCommand(window_.get(), kCmdPlayStop);
    ASSERT_TRUE(PumpUntil([&] { return !Playing(*workspace_); }, 2000));
}

TEST_F(PlaybackTest, WaitingForTheWorkerStopsAPlayingInsteadOfWaitingForItsEnd) {
    Arrange(10000, false);
    ASSERT_TRUE(StartArrangementPlayback(*workspace_));
    ASSERT_TRUE(PumpUntil([&] { return workspace_->playback().figures().shown >= 2; }, 10000));
    const auto asked = Clock::now();
    {
        EditScope edit(root());
        EXPECT_FALSE(Playing(*workspace_));
        root().header().track = 0;
    }
    EXPECT_LT(Clock::now() - asked, milliseconds(1500));

    // So does anything else that waits for the worker (loading a project,
    // starting a make).
    ASSERT_TRUE(StartArrangementPlayback(*workspace_));
    ASSERT_TRUE(PumpUntil([&] { return workspace_->playback().figures().shown >= 2; }, 10000));
    const auto held = Clock::now();
    workspace_->HoldWorker();
    EXPECT_FALSE(Playing(*workspace_));
    EXPECT_LT(Clock::now() - held, milliseconds(1500));
    workspace_->ReleaseWorker();
}

// A clock that runs 50 ms ahead at every reading: compositing always looks
// too slow, so frames are dropped rather than shown late, and the playing
// does not fall behind by queueing them.
std::atomic<int> g_readings{0};
Clock::time_point RunningAhead() {
    return Clock::now() + milliseconds(50) * g_readings.fetch_add(1);
}

TEST_F(PlaybackTest, LateFramesAreDroppedNotQueued) {
    Arrange(2000, true);
    g_readings = 0;
    workspace_->playback().set_now(&RunningAhead);
    const auto began = Clock::now();
    ASSERT_TRUE(StartArrangementPlayback(*workspace_));
    ASSERT_TRUE(PumpUntil([&] { return !Playing(*workspace_); }, 10000));
    workspace_->playback().set_now(nullptr);
    const PlaybackFigures figures = workspace_->playback().figures();
    EXPECT_EQ(figures.shown + figures.dropped, 30u);
    EXPECT_GE(figures.dropped, 25u);
    EXPECT_LT(Clock::now() - began, milliseconds(1900));
    // The sound was made for every period all the same.
    EXPECT_NEAR(static_cast<double>(figures.sound_frames), 88200.0, 30.0);
    EXPECT_NE(PlaybackStatusText(figures, false).find(std::to_string(figures.dropped) + " dropped"),
              std::string::npos);
}

TEST_F(PlaybackTest, PlaysAClipsMediaFileAndTheTimeFollowsItsPosition) {
    root().SetRange(0, 10000);
    Clip* clip = AddSound(root(), WriteSound(folder_, 1500), 1000, 1500);
    ASSERT_NE(clip, nullptr);
    root().SetTime(1500); // half a second into the clip

    ASSERT_TRUE(StartClipPlayback(*workspace_, *clip));
    EXPECT_FALSE(StartArrangementPlayback(*workspace_));
    int followed = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (Playing(*workspace_))
                followed = std::max(followed, root().time());
            return !Playing(*workspace_);
        },
        10000));
    // It moved while playing, and ends at the clip's end at 2500 on the
    // root's line (from 1500).
    EXPECT_GT(followed, 1500);
    ASSERT_TRUE(PumpUntil(
        [&] { return workspace_->status_text().find("Played") != std::string::npos; }, 5000));
    EXPECT_GT(root().time(), 2300);
    EXPECT_LE(root().time(), 2510);
    // Played to its end: the stop request is clear for the next make.
    EXPECT_FALSE(workspace_->stop_token().requested());
    EXPECT_EQ(workspace_->playback().request().clip, nullptr);
}

TEST_F(PlaybackTest, AClipBeforeItsStartMovesTheTimeForwardToPlayFromItsBeginning) {
    root().SetRange(0, 10000);
    Clip* clip = AddSound(root(), WriteSound(folder_, 3000), 2000, 3000);
    ASSERT_NE(clip, nullptr);
    root().SetTime(0);
    ASSERT_EQ(clip->time(), -2000);
    ASSERT_TRUE(StartClipPlayback(*workspace_, *clip));
    EXPECT_EQ(root().time(), 2000);
    ASSERT_TRUE(PumpUntil([&] { return root().time() > 2100; }, 5000));
    EXPECT_TRUE(StopPlayback(*workspace_));
    ASSERT_TRUE(PumpUntil([&] { return !Playing(*workspace_); }, 3000));
    EXPECT_FALSE(workspace_->stop_token().requested());
}

// With an exclusive sound in the arrangement, playing a film plays that
// sound, and the film's own pictures are drawn from its reader in step.
TEST_F(PlaybackTest, WithAnExclusiveSoundTheFilmsPicturesFollowThatSound) {
    root().SetRange(0, 10000);
    test::VideoPlan video = test::VideoPlan::Steady(20, 10, [](int i) {
        return 0x102030u + static_cast<uint32_t>(i) * 0x0A0000u;
    });
    const std::string film_path = folder_ / "film.avi";
    ASSERT_TRUE(test::WriteMedia(film_path, "avi", &video, nullptr));
    Clip* film = root().AppendClip(std::make_unique<Clip>(root().frame()));
    ASSERT_TRUE(OpenMedia(*film, film_path));
    ASSERT_EQ(film->media()->kind(), ClipMedia::Kind::Avi);
    film->SetRange(0, 2000);
    Clip* sound = AddSound(root(), WriteSound(folder_, 1500), 0, 1500);
    ASSERT_NE(sound, nullptr);
    sound->header().track = 1;
    ASSERT_TRUE(root().SetAudioMaster(sound));
    root().SetTime(0);

    ASSERT_TRUE(StartClipPlayback(*workspace_, *film));
    int followed = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (Playing(*workspace_))
                followed = std::max(followed, root().time());
            return !Playing(*workspace_);
        },
        10000));
    // The sound's 1.5 s were played, and pictures of the film shown with it.
    EXPECT_GT(followed, 0);
    ASSERT_TRUE(PumpUntil(
        [&] { return workspace_->status_text().find("Played") != std::string::npos; }, 5000));
    EXPECT_GT(root().time(), 1300);
    EXPECT_LE(root().time(), 1510);
    EXPECT_GE(workspace_->playback().figures().shown, 5u);
    EXPECT_GE(workspace_->preview_handover().published(), 5u);
}

TEST_F(PlaybackTest, PlayingAClipWithoutTimedMediaOnlyClearsTheBit) {
    Arrange(2000, false);
    root().SetTime(700);
    Clip* picture = root().clip(0);
    ASSERT_TRUE(StartClipPlayback(*workspace_, *picture));
    ASSERT_TRUE(PumpUntil([&] { return !Playing(*workspace_); }, 2000));
    // Let the job's end reach the interface thread: it leaves the time alone.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(workspace_->playback().figures().shown, 0u);
    EXPECT_EQ(root().time(), 700);
    EXPECT_FALSE(workspace_->stop_token().requested());
}

} // namespace
} // namespace vellum
