/*
 * Runs the make loop with a plug-in that records every call, over a 2 s gradient project that the
 * tests expect at 320 x 240. Each test builds MakeSettings with Settings, runs them through the
 * fixture's RunMake, which adds the workspace's stop token and a composite cache, then checks what
 * the plug-in saw: times, audio slice sizes, Begin and End counts, and the fields the job filled
 * in before Begin. The stop token belongs to the workspace, so tests that trigger a stop clear it
 * afterwards. Other tests cover the frame and byte arithmetic, mute flags and the worker command
 * that runs a pending make.
 */
#include "make/make_job.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/make_start.h"
#include "app/workspace.h"
#include "compose/composite_cache.h"
#include "platform/stop_token.h"
#include "project/clip.h"
#include "make/export_job.h"
#include "plugin/plugin_interface.h"
#include "platform/surface.h"
#include "project/clip_model.h"
#include "project/open_media.h"

namespace vellum {
namespace {

// Keeps what the make handed over, and can refuse Begin or stop the make
// after a number of pictures.
struct RecordingExport : ExportPlugin {
    // Hands the base its table built from this type, which the tests rely on for the make to reach
    // the members below.
    RecordingExport() { InitExportPlugin(this, &ExportPluginTable<RecordingExport>::kTable); }

    // Counts calls. When written_name is set it writes that name back as the output, as a plug-in
    // whose format changes the extension would. The return value lets a test force a failed Begin.
    bool Begin(void*) {
        ++begins;
        if (!written_name.empty())
            SetExportText(output_file, output_file_given, written_name);
        return begin_succeeds;
    }
    bool End() { return ++ends, true; }
    bool ShowOptions(void*) { return true; }
    // frame.pixels may be null, and then 0 is recorded. The stop is requested inside the
    // stop_after-th call, so that frame is already written; this is why frames_done equals
    // stop_after.
    bool WriteVideo(int t, const FrameAccess& frame) {
        video_times.push_back(t);
        width_seen = frame.width;
        first_pixel = frame.pixels ? frame.pixels[0] : 0;
        if (stop && static_cast<int>(video_times.size()) == stop_after)
            stop->Request();
        return true;
    }
    // One call per frame period; count is the slice's byte size.
    bool WriteAudio(int t, const std::uint8_t*, int count) {
        audio_times.push_back(t);
        audio_sizes.push_back(count);
        return true;
    }
    bool CanExport(bool, bool) { return true; }
    // Matches the "out.rec" name that Settings gives.
    const char* FileExtension(bool, bool) { return ".rec"; }

    bool begin_succeeds = true;
    std::string written_name; // what Begin says it writes instead of the given name
    int begins = 0;
    int ends = 0;
    std::vector<int> video_times;
    std::vector<int> audio_times;
    std::vector<int> audio_sizes;
    int width_seen = 0;
    std::uint32_t first_pixel = 0;
    // Null means the plug-in never requests a stop.
    StopToken* stop = nullptr;
    int stop_after = 0;
};

class Make : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SetVideoFormat(root_, 82));
        root_.SetRange(0, 2000);
        Clip* gradient = root_.AppendClip(std::make_unique<Clip>(nullptr));
        ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
        gradient->SetRange(0, 2000);
    }
    // Always points at the fixture's plug-in; a test that needs another plug-in overwrites
    // s.plugin.
    MakeSettings Settings(int start, int end, int fps, bool video, bool audio) {
        MakeSettings s;
        s.plugin = &plugin_;
        s.output_file = "out.rec";
        s.start_ms = start;
        s.end_ms = end;
        s.frames_per_second = fps;
        s.video_present = video;
        s.audio_present = audio;
        return s;
    }
    MakeResult RunMake(const Clip& root, const MakeSettings& settings) {
        return vellum::RunMake(root, settings, workspace_.stop_token(), cache_);
    }

    Workspace workspace_{nullptr, nullptr, nullptr};
    // A reference into workspace_, so it must stay declared after workspace_: members are
    // initialised in declaration order.
    Clip& root_ = workspace_.root();
    CompositeCache cache_;
    RecordingExport plugin_;
};

// 15 fps over 1000 ms puts frame i at i * 1000 / 15, rounded down: 66, 133 and 933 for frames 1, 2
// and 14. Audio goes out once per video frame, at the same times.
TEST_F(Make, OneSecondAtFifteenFramesGivesEvenFramesAndSlices) {
    const MakeResult r = RunMake(root_, Settings(0, 1000, 15, true, true));
    EXPECT_TRUE(r.begun);
    EXPECT_TRUE(r.made);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.frames, 15);
    ASSERT_EQ(plugin_.video_times.size(), 15u);
    EXPECT_EQ(plugin_.video_times[0], 0);
    EXPECT_EQ(plugin_.video_times[1], 66);
    EXPECT_EQ(plugin_.video_times[2], 133);
    EXPECT_EQ(plugin_.video_times[14], 933);
    EXPECT_EQ(plugin_.audio_times, plugin_.video_times);
    int total = 0;
    for (int bytes : plugin_.audio_sizes) {
        // Slices alternate in size because the frame boundaries fall on uneven millisecond steps;
        // 11640 and 11816 are the bytes for 0 to 66 and 66 to 133 ms.
        EXPECT_TRUE(bytes == 11640 || bytes == 11816) << bytes;
        total += bytes;
    }
    // The slices cover the second without gap or overlap, to the sample.
    EXPECT_GE(total, 176400 - 15 * 4);
    // The lower bound allows 4 bytes short per frame.
    EXPECT_LE(total, 176400);
    EXPECT_EQ(plugin_.begins, 1);
    EXPECT_EQ(plugin_.ends, 1);
    EXPECT_EQ(plugin_.width_seen, 320);
    // The plug-in sees the composite: the gradient is opaque.
    EXPECT_EQ(plugin_.first_pixel >> 24, 0xFFu);
    // The job reached the plug-in before Begin.
    EXPECT_STREQ(plugin_.output_file, "out.rec");
    EXPECT_EQ(plugin_.width, 320);
    EXPECT_EQ(plugin_.height, 240);
    EXPECT_DOUBLE_EQ(plugin_.frames_per_second, 15.0);
    EXPECT_STREQ(plugin_.software, "Vellum V2.28");
    EXPECT_FALSE(workspace_.making());
}

// The result names the file the plug-in writes: the given name, or the one
// Begin wrote back when its format changed the extension.
TEST_F(Make, TheResultNamesTheFileThePluginWrites) {
    const struct {
        const char* written_by_plugin;
        const char* reported;
    } cases[] = {{"", "out.rec"}, {"out.mp4", "out.mp4"}};
    for (const auto& c : cases) {
        RecordingExport plugin;
        plugin.written_name = c.written_by_plugin;
        MakeSettings settings = Settings(0, 1000, 15, true, false);
        settings.plugin = &plugin;
        const MakeResult r = RunMake(root_, settings);
        ASSERT_TRUE(r.begun);
        EXPECT_EQ(r.output_file, c.reported);
    }
}

// 500 to 1500 ms at 10 fps gives 10 frames at 500, 600 and on to 1400. With audio off, WriteAudio
// is never called.
TEST_F(Make, TimesAreOffsetByTheStripStart) {
    RunMake(root_, Settings(500, 1500, 10, true, false));
    ASSERT_EQ(plugin_.video_times.size(), 10u);
    EXPECT_EQ(plugin_.video_times.front(), 500);
    EXPECT_EQ(plugin_.video_times.back(), 1400);
    EXPECT_TRUE(plugin_.audio_times.empty());
}

TEST(MakeArithmetic, FrameCountsTimesAndSliceBytes) {
    // 50 ms is shorter than one 66.7 ms frame, so the count is 0. A negative length also gives 0.
    EXPECT_EQ(MakeFrameCount(15, 1000), 15);
    EXPECT_EQ(MakeFrameCount(15, 50), 0);
    EXPECT_EQ(MakeFrameCount(30, 600000), 18000);
    EXPECT_EQ(MakeFrameCount(15, -100), 0);
    // 600000 * 17999 / 18000 = 599966.67, truncated to 599966. An index equal to the count lands
    // at start + length: 1000 + 600000.
    EXPECT_EQ(MakeFrameTime(0, 600000, 18000, 17999), 599966);
    EXPECT_EQ(MakeFrameTime(1000, 600000, 18000, 18000), 601000);
    // A product past 32 bits: a long strip at the highest rate.
    EXPECT_EQ(MakeFrameTime(0, 2000000000, 60000000, 59999999), 1999999966);
    EXPECT_EQ(MakeAudioBytes(0, 66), 11640);
    EXPECT_EQ(MakeAudioBytes(66, 133), 11816);
    EXPECT_EQ(MakeAudioBytes(0, 1000), 176400);
}

// Begin and End still run around an empty strip, but made stays false because no frame was
// written.
TEST_F(Make, AStripShorterThanAFrameMakesNothingButStillEnds) {
    const MakeResult r = RunMake(root_, Settings(0, 50, 15, true, true));
    EXPECT_EQ(r.frames, 0);
    EXPECT_TRUE(r.begun);
    EXPECT_FALSE(r.made);
    EXPECT_EQ(plugin_.begins, 1);
    EXPECT_EQ(plugin_.ends, 1);
    EXPECT_TRUE(plugin_.video_times.empty());
}

TEST_F(Make, AStopEndsTheLoopAndEndStillRuns) {
    // Overlapped, the make has drawn ahead when the stop comes; what it drew
    // beyond the stop must not reach the file either.
    for (const bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "overlapped" : "one thread");
        RecordingExport plugin;
        plugin.stop = &workspace_.stop_token();
        plugin.stop_after = 3;
        MakeSettings s = Settings(0, 1000, 15, true, true);
        s.plugin = &plugin;
        s.pipelined = pipelined;
        workspace_.stop_token().Clear();
        const MakeResult r = RunMake(root_, s);
        EXPECT_TRUE(r.stopped);
        EXPECT_TRUE(r.made);
        EXPECT_EQ(r.frames_done, 3);
        // Exactly the three frames before the stop are written, with their audio. made stays true
        // because End finishes the partial file.
        EXPECT_EQ(plugin.video_times, (std::vector<int>{0, 66, 133}));
        EXPECT_EQ(plugin.audio_times, plugin.video_times);
        EXPECT_EQ(plugin.ends, 1);
        EXPECT_FALSE(workspace_.making());
    }
    workspace_.stop_token().Clear();
}

TEST_F(Make, AudioOnlyLocksNoPicture) {
    // 5 fps gives 200 ms periods; each slice is 176400 / 5 = 35280 bytes.
    const MakeResult r = RunMake(root_, Settings(0, 1000, 5, false, true));
    EXPECT_TRUE(r.made);
    EXPECT_TRUE(plugin_.video_times.empty());
    EXPECT_EQ(plugin_.audio_times, (std::vector<int>{0, 200, 400, 600, 800}));
    EXPECT_EQ(plugin_.audio_sizes, std::vector<int>(5, 35280));
    EXPECT_EQ(plugin_.video_present, 0);
}

// One frame over 1.999 s at 1 fps: the longest period a make can have still
// fits the audio block in one slice.
TEST_F(Make, TheLongestFramePeriodFitsTheAudioBlock) {
    // 1999 ms at 1 fps counts as one frame, so the whole strip is one 352620-byte slice.
    RunMake(root_, Settings(0, 1999, 1, false, true));
    EXPECT_EQ(plugin_.audio_sizes, std::vector<int>{352620});
}

TEST_F(Make, ALostMakePictureStopsAfterThatFrame) {
    // The root's make picture is the one the make on a single thread hands over.
    ASSERT_TRUE(cache_.EnsurePictures(root_));
    // The lost flag is cleared again right after the run so the cache is left usable. The stop
    // token is cleared at the end because the run ends stopped.
    cache_.picture(root_, 3)->set_lost(true);
    MakeSettings s = Settings(0, 1000, 15, true, true);
    s.pipelined = false;
    const MakeResult r = RunMake(root_, s);
    cache_.picture(root_, 3)->set_lost(false);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(plugin_.video_times.empty());
    // The audio of that first frame period still went out.
    EXPECT_EQ(plugin_.audio_times.size(), 1u);
    EXPECT_EQ(plugin_.ends, 1);
    workspace_.stop_token().Clear();
}

TEST_F(Make, FailedBeginOrRefusedJobWritesNothing) {
    plugin_.begin_succeeds = false;
    MakeResult r = RunMake(root_, Settings(0, 1000, 15, true, true));
    EXPECT_FALSE(r.begun);
    EXPECT_FALSE(r.made);
    // After a failed Begin, End is not called.
    EXPECT_EQ(plugin_.ends, 0);
    EXPECT_TRUE(plugin_.video_times.empty());

    plugin_.begin_succeeds = true;
    MakeSettings s = Settings(0, 1000, 15, true, true);
    // An empty output name makes the job refuse. begins stays at 1, so Begin is not reached a
    // second time.
    s.output_file = "";
    r = RunMake(root_, s);
    EXPECT_TRUE(r.job_refused);
    EXPECT_EQ(plugin_.begins, 1);
    EXPECT_FALSE(workspace_.making());
}

TEST_F(Make, ContentFollowsMuteFlags) {
    bool audio = true;
    bool video = false;
    // Both flags are overwritten. The project has only a gradient, so audio turns false and video
    // true.
    FindMakeContent(root_, &audio, &video);
    EXPECT_FALSE(audio);
    EXPECT_TRUE(video);
    root_.clip(0)->header().video_mute = 1;
    FindMakeContent(root_, &audio, &video);
    EXPECT_FALSE(video);
}

TEST_F(Make, TheWorkerRunsThePendingMake) {
    // Must come before HandleWorkerCommand, or command 4 has no make job to run.
    InstallMakeJob(workspace_);
    workspace_.SetPendingMake(Settings(0, 1000, 2, true, false));
    EXPECT_EQ(workspace_.HandleWorkerCommand(4), 1);
    // 2 fps over 1000 ms: frames at 0 and 500 ms.
    EXPECT_EQ(plugin_.video_times, (std::vector<int>{0, 500}));
    EXPECT_TRUE(workspace_.last_make_result().made);
    // Nothing pending: a second command 4 makes nothing.
    workspace_.HandleWorkerCommand(4);
    EXPECT_EQ(plugin_.video_times.size(), 2u);
}

} // namespace
} // namespace vellum
