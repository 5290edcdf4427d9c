/*
 * Tests the shared media layer. OpenSharedMediaFile probes a file once and gives every caller the
 * same SharedMediaFile. MediaUser clips built on that file borrow video readers within frames of
 * rendering started by BeginSharedMediaFrame, while each clip reads sound with an audio reader of
 * its own. Films are written losslessly, so every decoded frame keeps the colour ColourOf gave it
 * and ColourAt can tell which frame a clip shows. CountSharedMedia counters are checked either as
 * differences or as absolute reader counts, and limits are reset around each test so that none
 * leak into the next.
 */
#include "media/shared_media.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <memory>
#include <vector>

#include "../platform/scratch_folder.h"
#include "media_files.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

constexpr int kFps = 10; // frame i covers [100 i, 100 i + 100) ms
constexpr int kFrames = 20;
// The last frame starts at 1900 ms and the container tells no frame length.
constexpr int kFilmMs = (kFrames - 1) * 1000 / kFps;

// Gives each frame its own middle byte: frame 3 gives 3 × 5 = 15, which makes 0x300F40.
uint32_t ColourOf(int frame) {
    return 0x300000u | static_cast<uint32_t>(frame * 5) << 8 | 0x40u;
}

// Picks the frame covering a time: 1850 ms gives 1850 × 10 / 1000 = 18, so ColourOf(18).
uint32_t ColourAt(int32_t ms) {
    return Opaque(ColourOf(ms * kFps / 1000));
}

class SharedMediaTest : public ::testing::Test {
protected:
    void SetUp() override { SetSharedMediaLimits(DefaultSharedMediaLimits()); }
    void TearDown() override { SetSharedMediaLimits(DefaultSharedMediaLimits()); }

    // Lossless pictures, so that every frame comes back in its own colour.
    std::string Film(const std::string& name, int width = 8, int height = 6,
                     const AudioPlan* sound = nullptr) {
        // Twenty frames at ten per second, each coloured by ColourOf, stored in ffv1 with bgr0
        // pixels so no colour is altered.
        VideoPlan video = VideoPlan::Steady(kFrames, kFps, ColourOf);
        video.codec = "ffv1";
        video.pixel_format = "bgr0";
        video.width = width;
        video.height = height;
        const std::string path = folder_ / name;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(WriteMedia(path, "matroska", &video, sound));
        return path;
    }

    ScratchFolder folder_;
};

TEST_F(SharedMediaTest, AFileIsProbedOnceAndOpensNothingForItsClipsUntilAsked) {
    const std::string path = Film("film.mkv");
    const SharedMediaCounts before = CountSharedMedia();
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(path);
    ASSERT_TRUE(file);
    // Opening the same path again returns the very same shared object rather than probing again.
    EXPECT_EQ(OpenSharedMediaFile(path), file);
    const MediaFacts& facts = FactsOf(*file);
    EXPECT_EQ(facts.kind, MediaKind::Stream);
    EXPECT_TRUE(facts.has_video);
    EXPECT_EQ(facts.width, 8);
    EXPECT_EQ(facts.height, 6);
    // kFilmMs is (20 − 1) × 1000 / 10 = 1900, the start of the last frame.
    EXPECT_EQ(facts.duration_ms, kFilmMs);
    EXPECT_FALSE(facts.has_audio);
    EXPECT_TRUE(facts.first_frame_read);

    std::vector<std::unique_ptr<MediaUser>> clips;
    for (int i = 0; i < 100; ++i)
        clips.push_back(std::make_unique<MediaUser>(file));
    SharedMediaCounts after = CountSharedMedia();
    EXPECT_EQ(after.probes - before.probes, 1);
    EXPECT_EQ(after.opens - before.opens, 1); // the probe's reader, nothing per clip
    EXPECT_EQ(clips[7]->picture(), nullptr);

    // Clips one after another pass the probe's reader along.
    for (int i = 0; i < 100; ++i) {
        BeginSharedMediaFrame();
        // Asks for 0, 10 … 990 ms, which are frames 0 to 9; each new rendering frame lets the next
        // clip reuse the one reader.
        ASSERT_TRUE(clips[i]->FrameAt(i * 10));
        EXPECT_EQ(FrameColour(clips[i]->picture()), ColourAt(i * 10)) << i;
    }
    EXPECT_EQ(CountSharedMedia().opens - before.opens, 1);

    // A file that does not exist gives null rather than an empty file object.
    EXPECT_EQ(OpenSharedMediaFile(folder_ / "missing.mkv"), nullptr);
}

TEST_F(SharedMediaTest, ClipsAtDifferentTimesSeeTheirOwnPictures) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("film.mkv"));
    ASSERT_TRUE(file);
    MediaUser a(file), b(file), c(file);
    struct Ask {
        MediaUser* clip;
        int32_t ms;
    };
    // Frames of rendering, each a list of clips drawn in it; a clip drawn in
    // a frame must keep its picture till the frame ends.
    const std::vector<std::vector<Ask>> frames = {
        {{&a, 0}, {&b, 1000}},
        {{&a, 100}, {&b, 1100}, {&c, 500}},
        {{&c, 1850}, {&a, 300}},
        {{&b, 700}},
        {{&c, 0}, {&a, 1500}, {&b, 1250}},
        {{&b, 1250}, {&a, 1500}, {&c, 50}},
        {{&a, 120}, {&c, 120}, {&b, 1899}},
    };
    // Each clip reads and is checked; then a second pass over the same frame checks that no later
    // clip in it overwrote an earlier clip's picture. The times include jumps backwards, repeats,
    // and 1899 ms, which is still frame 18.
    for (std::size_t f = 0; f < frames.size(); ++f) {
        BeginSharedMediaFrame();
        for (const Ask& ask : frames[f]) {
            ASSERT_TRUE(ask.clip->FrameAt(ask.ms)) << "frame " << f << " at " << ask.ms;
            EXPECT_EQ(FrameColour(ask.clip->picture()), ColourAt(ask.ms))
                << "frame " << f << " at " << ask.ms;
        }
        for (const Ask& ask : frames[f]) {
            EXPECT_TRUE(ask.clip->keeps_picture()) << "frame " << f << " at " << ask.ms;
            EXPECT_EQ(FrameColour(ask.clip->picture()), ColourAt(ask.ms))
                << "frame " << f << " at " << ask.ms;
        }
    }
}

TEST_F(SharedMediaTest, AClipWhoseReaderPassedOnKeepsItsLastPictureWhereATimeCannotBeRead) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("film.mkv"));
    ASSERT_TRUE(file);
    // Under these limits, b's read in the next rendering frame takes a's picture away, as the
    // following check expects.
    SetSharedMediaLimits({1, 1});
    MediaUser a(file), b(file);

    BeginSharedMediaFrame();
    ASSERT_TRUE(a.FrameAt(400));
    BeginSharedMediaFrame();
    ASSERT_TRUE(b.FrameAt(1200));
    EXPECT_FALSE(a.keeps_picture());
    EXPECT_EQ(FrameColour(b.picture()), ColourAt(1200));

    // The end of the media has no picture: the clip shows its own last one,
    // not the one the other clip left in the reader.
    BeginSharedMediaFrame();
    // 1900 ms is past the last readable picture, so FrameAt fails and a falls back to its own
    // picture from 400 ms.
    EXPECT_FALSE(a.FrameAt(kFilmMs));
    EXPECT_EQ(FrameColour(a.picture()), ColourAt(400));
    // Before any other, the picture of time 0 (read when the file was probed).
    MediaUser fresh(file);
    BeginSharedMediaFrame();
    // −5 ms is before the media; a clip that never read anything shows the time-0 picture kept
    // from the probe.
    EXPECT_FALSE(fresh.FrameAt(-5));
    EXPECT_EQ(FrameColour(fresh.picture()), ColourAt(0));
}

TEST_F(SharedMediaTest, OpenReadersStayWithinTheBound) {
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(Film("film.mkv"));
    ASSERT_TRUE(file);
    SetSharedMediaLimits({2, 2});
    std::vector<std::unique_ptr<MediaUser>> clips;
    for (int i = 0; i < 6; ++i)
        clips.push_back(std::make_unique<MediaUser>(file));
    for (int round = 0; round < 3; ++round) {
        BeginSharedMediaFrame();
        for (int i = 0; i < 6; ++i) {
            // Times are spread over the film and shift by 100 ms a round: clip 5 in round 2 asks
            // for 1700 ms. All of them stay below 1900 through the modulo.
            const int32_t ms = (i * 300 + round * 100) % kFilmMs;
            ASSERT_TRUE(clips[i]->FrameAt(ms));
            EXPECT_EQ(FrameColour(clips[i]->picture()), ColourAt(ms)) << i << " " << round;
            EXPECT_LE(CountSharedMedia().video_readers, 2);
        }
    }
    clips.clear();
    file.reset();
    // Once all clips and the last file reference are gone, no video reader stays open.
    EXPECT_EQ(CountSharedMedia().video_readers, 0);
}

TEST_F(SharedMediaTest, LoadingManyFilesKeepsFewReadersOpen) {
    // With these limits, loading six files leaves at most two readers open, checked after each
    // one.
    SetSharedMediaLimits({24, 32, 2});
    std::vector<std::shared_ptr<SharedMediaFile>> files;
    std::vector<std::unique_ptr<MediaUser>> clips;
    for (int i = 0; i < 6; ++i) {
        files.push_back(OpenSharedMediaFile(Film("film" + std::to_string(i) + ".mkv")));
        ASSERT_TRUE(files.back());
        clips.push_back(std::make_unique<MediaUser>(files.back()));
        EXPECT_LE(CountSharedMedia().video_readers, 2) << i;
    }
    // A file whose probe's reader was closed opens one again when drawn.
    BeginSharedMediaFrame();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(clips[i]->FrameAt(i * 100 + 50));
        EXPECT_EQ(FrameColour(clips[i]->picture()), ColourAt(i * 100 + 50)) << i;
    }
    // Drawing all six clips in one rendering frame reopens a reader for each file, so the count
    // reaches six.
    EXPECT_EQ(CountSharedMedia().video_readers, 6);
    // Readers of clips gone close down to the few kept.
    clips.clear();
    // Dropping the clips closes readers down to two.
    EXPECT_EQ(CountSharedMedia().video_readers, 2);
}

TEST_F(SharedMediaTest, EachClipReadsSoundWithAReaderOfItsOwn) {
    AudioPlan sound;
    sound.rate = 8000;
    sound.channels = 2;
    // Three seconds of 8000 Hz stereo sound.
    sound.samples = 8000 * 3;
    const std::string path = Film("film.mkv", 8, 6, &sound);
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FactsOf(*file).has_audio);
    auto a = std::make_unique<MediaUser>(file);
    auto b = std::make_unique<MediaUser>(file);
    // Each clip's seconds are those of a reader it had opened alone.
    std::unique_ptr<MediaSource> alone_a = OpenMediaFile(path);
    std::unique_ptr<MediaSource> alone_b = OpenMediaFile(path);
    ASSERT_TRUE(alone_a && alone_b);
    const int readers_before = CountSharedMedia().audio_readers;
    // Reads alternate between the clips and jump back and forth, so each clip's result must not
    // depend on where the other clip last read.
    const std::pair<MediaUser*, int32_t> reads[] = {{a.get(), 1000}, {b.get(), 0},
                                                    {a.get(), 2000}, {b.get(), 1000},
                                                    {a.get(), 0},    {b.get(), 2000}};
    for (const auto& [clip, ms] : reads) {
        MediaSource& alone = clip == a.get() ? *alone_a : *alone_b;
        const AudioBuffer* expected = alone.AudioSecondAt(ms);
        const AudioBuffer* got = clip->AudioSecondAt(ms);
        ASSERT_TRUE(expected && got) << ms;
        EXPECT_EQ(*got, *expected) << ms;
    }
    // Exactly one new audio reader per clip, and destroying b closes its reader.
    EXPECT_EQ(CountSharedMedia().audio_readers - readers_before, 2);
    b.reset();
    EXPECT_EQ(CountSharedMedia().audio_readers - readers_before, 1);
}

TEST_F(SharedMediaTest, AFileReplacedOnDiskIsProbedAnew) {
    const std::string path = Film("film.mkv", 8, 6);
    std::shared_ptr<SharedMediaFile> old_file = OpenSharedMediaFile(path);
    ASSERT_TRUE(old_file);
    // Overwrites the same path with a 16×12 film; reopening probes it anew, while the old object
    // keeps its 8-pixel width.
    Film("film.mkv", 16, 12);
    std::shared_ptr<SharedMediaFile> new_file = OpenSharedMediaFile(path);
    ASSERT_TRUE(new_file);
    EXPECT_NE(new_file, old_file);
    EXPECT_EQ(FactsOf(*new_file).width, 16);
    EXPECT_EQ(FactsOf(*old_file).width, 8);
}

// Both clips get the same picture at any time, kept by both, and no video reader is opened for a
// still.
TEST_F(SharedMediaTest, AStillPictureIsOnePictureForAllItsClips) {
    const std::string png = folder_ / "picture.png";
    QImage image(7, 3, QImage::Format_ARGB32);
    image.fill(0xFF102030);
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    std::shared_ptr<SharedMediaFile> file = OpenSharedMediaFile(png);
    ASSERT_TRUE(file);
    MediaUser a(file), b(file);
    EXPECT_TRUE(a.FrameAt(0));
    EXPECT_TRUE(b.FrameAt(5000));
    ASSERT_NE(a.picture(), nullptr);
    EXPECT_EQ(a.picture(), b.picture());
    EXPECT_TRUE(a.keeps_picture());
    EXPECT_EQ(CountSharedMedia().video_readers, 0);
}

} // namespace
} // namespace vellum
