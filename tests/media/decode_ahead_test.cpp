// Pictures drawn ahead on the pool's threads: a clip's FrameAt must find
// exactly what it would have drawn itself, whatever was asked ahead, however
// the readers passed between clips meanwhile, and while clips come and go.

#include "media/shared_media.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../platform/scratch_folder.h"
#include "media_files.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

constexpr int kFps = 10; // frame i covers [100 i, 100 i + 100) ms

uint32_t ColourOf(int frame) {
    return 0x200000u | static_cast<uint32_t>(frame * 3) << 8 | 0x10u;
}

uint32_t ColourAt(int32_t ms) {
    return Opaque(ColourOf(ms * kFps / 1000));
}

// Waits until the pool has drawn everything asked ahead.
void WaitForAhead() {
    for (int i = 0; i < 2000 && CountSharedMedia().ahead_pending > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class DecodeAheadTest : public ::testing::Test {
protected:
    void SetUp() override { SetSharedMediaLimits(DefaultSharedMediaLimits()); }
    void TearDown() override {
        SettleDecodeAhead();
        SetSharedMediaLimits(DefaultSharedMediaLimits());
    }

    // Lossless pictures, one colour per frame.
    std::string Film(const std::string& name, int frames) {
        VideoPlan video = VideoPlan::Steady(frames, kFps, ColourOf);
        video.codec = "ffv1";
        video.pixel_format = "bgr0";
        const std::string path = folder_ / name;
        EXPECT_TRUE(WriteMedia(path, "matroska", &video, nullptr));
        return path;
    }

    ScratchFolder folder_;
};

constexpr int32_t kNone = -1000000;

struct Ask {
    int clip;
    int32_t ms;
    int32_t ahead; // asked ahead before the frame began, or kNone
};

struct Seen {
    bool drawn;
    uint32_t pixel;
    bool operator==(const Seen&) const = default;
};

// Frames of rendering on one film of 20 frames (1900 ms): right guesses,
// wrong guesses, seeks back, times past the end and before the start (the
// clip keeps its last picture), two clips at one time, clips that skip frames.
const std::vector<std::vector<Ask>> kFrames = {
    {{0, 0, kNone}, {1, 1000, kNone}, {2, 500, kNone}},
    {{0, 100, 100}, {1, 1100, 1100}, {2, 600, 600}},
    {{0, 200, 200}, {1, 1200, 1300}, {2, 700, 1800}},
    {{0, 300, 300}, {2, 100, 800}},
    {{0, 400, 400}, {1, 1950, 1950}, {2, 150, 150}, {3, 400, 400}},
    {{0, 500, 500}, {1, 1850, 5000}, {3, 500, -5}},
    {{1, 1900, 1900}, {0, 1300, 600}, {3, -5, 600}},
    {{0, 1400, 1400}, {1, 0, 0}, {2, 1400, 1400}, {3, 1400, 1400}},
    {{2, 1450, 1500}, {0, 1450, 1500}},
    {{0, 1500, 1500}, {1, 50, 100}, {2, 1500, 1500}, {3, 1700, 1700}},
};

// The scenario played once without asking ahead and once asking ahead, with
// the pool's threads let finish before some frames and raced in others.
std::vector<Seen> Play(const std::shared_ptr<SharedMediaFile>& file, bool ahead,
                       bool keep_pictures) {
    std::vector<std::unique_ptr<MediaUser>> clips;
    for (int i = 0; i < 4; ++i)
        clips.push_back(std::make_unique<MediaUser>(file));
    std::vector<Seen> seen;
    for (std::size_t f = 0; f < kFrames.size(); ++f) {
        if (ahead) {
            for (const Ask& ask : kFrames[f])
                if (ask.ahead != kNone)
                    clips[ask.clip]->DecodeAhead(ask.ahead);
            if (f % 2 == 0)
                WaitForAhead();
        }
        BeginSharedMediaFrame();
        for (const Ask& ask : kFrames[f]) {
            const bool drawn = clips[ask.clip]->FrameAt(ask.ms);
            seen.push_back({drawn, FrameColour(clips[ask.clip]->picture())});
        }
        // With a reader for each, every clip of the frame keeps its picture
        // till the frame ends.
        for (const Ask& ask : kFrames[f]) {
            if (keep_pictures) {
                EXPECT_TRUE(clips[ask.clip]->keeps_picture()) << "frame " << f;
            }
        }
    }
    return seen;
}

TEST_F(DecodeAheadTest, ClipsSeeWhatTheyWouldHaveDrawnThemselves) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("film.mkv", 20));
    ASSERT_TRUE(file);
    const int64_t drawn_before = CountSharedMedia().drawn_ahead;
    // Readers enough for every clip, two that pass between the clips of a
    // frame, and one that every clip takes in turn.
    for (const SharedMediaLimits limits :
         {DefaultSharedMediaLimits(), SharedMediaLimits{2, 2}, SharedMediaLimits{1, 1}}) {
        SCOPED_TRACE(testing::Message() << limits.video_readers << " readers");
        SetSharedMediaLimits(limits);
        const bool keep = limits.video_readers >= 4;
        const std::vector<Seen> alone = Play(file, false, keep);
        const std::vector<Seen> ahead = Play(file, true, keep);
        ASSERT_EQ(alone.size(), ahead.size());
        std::size_t i = 0;
        for (std::size_t f = 0; f < kFrames.size(); ++f)
            for (const Ask& ask : kFrames[f]) {
                EXPECT_EQ(ahead[i], alone[i]) << "frame " << f << " clip " << ask.clip << " at "
                                              << ask.ms << " (ahead " << ask.ahead << ")";
                if (ask.ms >= 0 && ask.ms < 1900) {
                    EXPECT_EQ(alone[i].pixel, ColourAt(ask.ms)) << "frame " << f;
                }
                ++i;
            }
    }
    // The threads did draw ahead: the check above was not only of FrameAt.
    EXPECT_GT(CountSharedMedia().drawn_ahead, drawn_before);
    EXPECT_EQ(CountSharedMedia().ahead_pending, 0);
}

TEST_F(DecodeAheadTest, APictureDrawnAheadIsFoundWithoutDrawingAgain) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("film.mkv", 20));
    ASSERT_TRUE(file);
    MediaUser clip(file);
    BeginSharedMediaFrame();
    ASSERT_TRUE(clip.FrameAt(300));
    const int64_t drawn = CountSharedMedia().drawn_ahead;
    clip.DecodeAhead(700);
    WaitForAhead();
    ASSERT_EQ(CountSharedMedia().drawn_ahead, drawn + 1);
    // The surface was drawn over: the clip no longer holds the picture of 300.
    EXPECT_FALSE(clip.keeps_picture());
    BeginSharedMediaFrame();
    ASSERT_TRUE(clip.FrameAt(700));
    EXPECT_TRUE(clip.keeps_picture());
    EXPECT_EQ(FrameColour(clip.picture()), ColourAt(700));
    // Past the end, drawn ahead: no picture, the clip keeps the one of 700.
    clip.DecodeAhead(4000);
    WaitForAhead();
    BeginSharedMediaFrame();
    EXPECT_FALSE(clip.FrameAt(4000));
    EXPECT_EQ(FrameColour(clip.picture()), ColourAt(700));
    // Asking ahead for what the clip already shows draws nothing.
    const int64_t before = CountSharedMedia().drawn_ahead;
    clip.DecodeAhead(700);
    WaitForAhead();
    EXPECT_EQ(CountSharedMedia().drawn_ahead, before);
}

// One rendering thread with many clips on one file: pictures asked ahead for
// every clip of the next frame, clips gone and made while their pictures are
// drawn, the bound on readers changed, the pool settled in the middle.
void RenderHard(const std::shared_ptr<SharedMediaFile>& file, int duration_ms, bool vary_limits,
                int frames) {
    constexpr int kClips = 12;
    std::vector<std::unique_ptr<MediaUser>> clips;
    for (int i = 0; i < kClips; ++i)
        clips.push_back(std::make_unique<MediaUser>(file));
    const auto active = [](int frame, int i) { return (frame + i) % 7 != 0; };
    const auto time = [duration_ms](int frame, int i) {
        // Forward at 40 ms a frame, a jump back every 17 frames.
        const int jump = (frame / 17) * 900;
        return (frame * 40 + i * 450 + jump) % duration_ms;
    };
    for (int frame = 0; frame < frames; ++frame) {
        BeginSharedMediaFrame();
        for (int i = 0; i < kClips; ++i) {
            if (!active(frame, i))
                continue;
            const int32_t ms = time(frame, i);
            ASSERT_TRUE(clips[i]->FrameAt(ms)) << "frame " << frame << " clip " << i;
            ASSERT_EQ(FrameColour(clips[i]->picture()), ColourAt(ms))
                << "frame " << frame << " clip " << i << " at " << ms;
        }
        for (int i = 0; i < kClips; ++i)
            if (active(frame + 1, i))
                clips[i]->DecodeAhead(time(frame + 1, i));
        if (frame % 25 == 24)
            clips[frame % kClips] = std::make_unique<MediaUser>(file);
        if (vary_limits && frame % 30 == 29)
            SetSharedMediaLimits(frame % 60 == 29 ? SharedMediaLimits{3, 3}
                                                  : DefaultSharedMediaLimits());
        if (frame % 40 == 39)
            SettleDecodeAhead();
    }
}

TEST_F(DecodeAheadTest, ManyClipsOnOneFileWhileClipsComeAndGo) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("long.mkv", 100));
    ASSERT_TRUE(file);
    const int64_t drawn_before = CountSharedMedia().drawn_ahead;
    RenderHard(file, FactsOf(*file).duration_ms, true, 150);
    SettleDecodeAhead();
    EXPECT_EQ(CountSharedMedia().ahead_pending, 0);
    EXPECT_GT(CountSharedMedia().drawn_ahead, drawn_before);
}

TEST_F(DecodeAheadTest, TwoRenderingThreadsOnFilesOfTheirOwn) {
    std::shared_ptr<SharedMediaFile> one = OpenSharedMediaFile(Film("one.mkv", 60));
    std::shared_ptr<SharedMediaFile> two = OpenSharedMediaFile(Film("two.mkv", 60));
    ASSERT_TRUE(one && two);
    std::thread other([&two] { RenderHard(two, FactsOf(*two).duration_ms, false, 80); });
    RenderHard(one, FactsOf(*one).duration_ms, false, 80);
    other.join();
    // Clips gone with pictures still asked for: nothing is left drawing.
    SettleDecodeAhead();
    EXPECT_EQ(CountSharedMedia().ahead_pending, 0);
}

TEST_F(DecodeAheadTest, AClipGoneBeforeItsPictureIsDrawnLeavesNothingBehind) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("film.mkv", 20));
    ASSERT_TRUE(file);
    for (int round = 0; round < 20; ++round) {
        auto clip = std::make_unique<MediaUser>(file);
        BeginSharedMediaFrame();
        ASSERT_TRUE(clip->FrameAt(round * 90 % 1900));
        clip->DecodeAhead((round * 90 + 800) % 1900);
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        clip.reset();
        // The reader passes on to a new clip, which sees its own time.
        MediaUser next(file);
        BeginSharedMediaFrame();
        ASSERT_TRUE(next.FrameAt(round * 50));
        EXPECT_EQ(FrameColour(next.picture()), ColourAt(round * 50)) << round;
    }
    file.reset();
    EXPECT_EQ(CountSharedMedia().ahead_pending, 0);
}

} // namespace
} // namespace vellum
