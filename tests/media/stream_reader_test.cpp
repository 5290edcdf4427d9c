/*
 * Tests the stream reader by writing small media files into a scratch folder with WriteMedia, then
 * opening them with OpenStreamReader. Pictures come back through StreamFrameAt and one-second
 * sound blocks through StreamAudioAt, and each is compared with the colours or samples that were
 * written. Video is encoded losslessly where exact pixels are compared. The tests also cover the
 * duration and seek-count rules, the reduction of many channels to two, and the refusal of still
 * pictures, text, missing files and cut-off files.
 */
#include "media/stream_reader.h"

#include <gtest/gtest.h>

#include <QImage>

#include "../platform/scratch_folder.h"
#include "media_files.h"
#include "riff_bytes.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

// Lossless pictures so that colours come back exactly.
VideoPlan LosslessVideo(VideoPlan plan) {
    plan.codec = "ffv1";
    plan.pixel_format = "bgr0";
    return plan;
}

// Gives the value written for sample i of channel c. Channel 0 steps by 13 and wraps into
// -10000..9999, so it always fits int16; channel 1 is a falling saw of period 3000. For example, i
// = 1000 gives 3000 on channel 0 and -1000 on channel 1.
int16_t StereoSample(int64_t i, int c) {
    return static_cast<int16_t>(c == 0 ? (i * 13) % 20000 - 10000 : -(i % 3000));
}

class StreamReaderTest : public ::testing::Test {
protected:
    ScratchFolder folder_;
};

TEST_F(StreamReaderTest, SeeksBeyondTheRangeOf32BitPositions) {
    // Four pictures far apart in time; positions past 214748 ms do not fit
    // ms x 10000 in 32 bits.
    VideoPlan video;
    video.time_base_den = 1000; // pts in ms
    // Each entry is a pts in milliseconds and a solid colour. The last frame starts at 260000,
    // which is why the duration must reach at least that.
    video.frames = {{0, 0x110000},
                    {100000, 0x002200},
                    {220000, 0x000033},
                    {250000, 0x444444},
                    {260000, 0x555555}};
    const std::string path = folder_ / "long.mkv";
    const VideoPlan lossless = LosslessVideo(video);
    ASSERT_TRUE(WriteMedia(path, "matroska", &lossless, nullptr));

    auto reader = OpenStreamReader(path);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->video_ready());
    EXPECT_FALSE(reader->audio_ready());
    EXPECT_GE(reader->duration_ms(), 260000);

    // Times are visited out of order, so the reader has to seek both back and forward. Each time
    // should give the latest frame that starts at or before it: 249999 gives the 220000 frame, and
    // 215000 gives the 100000 frame.
    const std::pair<int32_t, uint32_t> times[] = {
        {230000, 0x000033}, {50000, 0x110000},  {215000, 0x002200}, {220000, 0x000033},
        {249999, 0x000033}, {250000, 0x444444}, {0, 0x110000},      {100000, 0x002200}};
    for (auto [ms, color] : times) {
        Surface* picture = StreamFrameAt(*reader, ms);
        ASSERT_TRUE(picture) << ms;
        // Opaque adds the full alpha byte that decoded pictures carry, so the plan's RGB colour
        // can be compared with the pixel.
        EXPECT_EQ(PixelAt(*picture, 3, 3), Opaque(color)) << ms;
    }
}

TEST_F(StreamReaderTest, ReadsFramesInOrderWithoutSeeking) {
    const VideoPlan video =
        LosslessVideo(VideoPlan::Steady(30, 10, [](int i) { return 0x010101u * (i * 8); }));
    const std::string path = folder_ / "steady.mkv";
    ASSERT_TRUE(WriteMedia(path, "matroska", &video, nullptr));
    auto reader = OpenStreamReader(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->width(), 8);
    EXPECT_EQ(reader->height(), 6);
    // A preview at 15 frames a second over a 10 frames a second file.
    // The file lasts until its last frame starts (2.9 s).
    ASSERT_EQ(reader->duration_ms(), 2900);
    // A 66 ms step hits most frames once or twice in order. Reading forward like this should need
    // at most the one seek allowed below.
    for (int ms = 0; ms < 2900; ms += 66) {
        Surface* picture = StreamFrameAt(*reader, ms);
        ASSERT_TRUE(picture) << ms;
        const int frame = ms / 100;
        // The bottom-left pixel of the 8 x 6 picture holds the frame colour and the top-left holds
        // its complement, so a picture turned upside down fails here.
        ASSERT_EQ(PixelAt(*picture, 0, 5), Opaque(0x010101u * (frame * 8))) << ms;
        ASSERT_EQ(PixelAt(*picture, 0, 0), Opaque((0x010101u * (frame * 8)) ^ 0xFFFFFF)) << ms;
    }
    EXPECT_LE(reader->video_seek_count(), 1);
    // A time equal to the duration, or any negative time, yields no picture.
    EXPECT_EQ(StreamFrameAt(*reader, 2900), nullptr) << "past the end";
    EXPECT_EQ(StreamFrameAt(*reader, -5), nullptr);
}

TEST_F(StreamReaderTest, SoundFromTheTimeAskedWithSilentTail) {
    AudioPlan audio;
    audio.channels = 2;
    audio.rate = 8000;
    audio.samples = 20000; // 2.5 s
    audio.sample = StereoSample;
    // Both containers are read through the same path; only the flac file needs its codec named.
    for (const char* container : {"matroska", "flac"}) {
        AudioPlan plan = audio;
        if (std::string(container) == "flac")
            plan.codec = "flac";
        const std::string path = folder_ / (std::string("sound.") + container);
        ASSERT_TRUE(WriteMedia(path, container, nullptr, &plan)) << container;
        auto reader = OpenStreamReader(path);
        ASSERT_TRUE(reader) << container;
        EXPECT_FALSE(reader->video_ready());
        EXPECT_EQ(reader->picture(), nullptr);
        ASSERT_TRUE(reader->audio_ready());
        const WaveFormat& format = reader->audio_format();
        EXPECT_EQ(format.bits_per_sample, 16);
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.samples_per_sec, 8000u);
        EXPECT_EQ(reader->duration_ms(), 2500) << container;

        // Onwards in whole seconds, then a block starting mid-second, then back.
        for (int ms : {0, 1000, 2000, 1250, 0}) {
            const AudioBuffer* block = StreamAudioAt(*reader, ms);
            ASSERT_TRUE(block) << container << " " << ms;
            // 32000 bytes is one second: 8000 samples x 2 channels x 2 bytes.
            ASSERT_EQ(block->size(), 32000u);
            const auto* s = reinterpret_cast<const int16_t*>(block->data());
            // Turns milliseconds into a sample index at 8000 Hz; 1250 ms starts at sample 10000.
            const int64_t first = int64_t{ms} * 8;
            for (int64_t i = 0; i < 8000; ++i) {
                // Samples at index 20000 and beyond lie past the sound and must be zero. For the
                // 2000 ms block, first is 16000, so samples 4000 onwards are silence.
                const bool inside = first + i < 20000;
                ASSERT_EQ(s[2 * i], inside ? StereoSample(first + i, 0) : 0)
                    << container << " ms " << ms << " sample " << i;
                ASSERT_EQ(s[2 * i + 1], inside ? StereoSample(first + i, 1) : 0);
            }
        }
        EXPECT_LE(reader->audio_seek_count(), 3) << container; // 1250 and 0 jump back
        // 2500 ms is the full duration, so no block exists there.
        EXPECT_EQ(StreamAudioAt(*reader, 2500), nullptr);
    }
}

TEST_F(StreamReaderTest, Mp4WithSoundHasTheLengthOfItsDuration) {
    const std::string path = folder_ / "clip.mp4";
    // 50 frames at 25 a second make 2 s of video; 88200 samples at 44100 Hz make 2 s of sound.
    VideoPlan video = VideoPlan::Steady(50, 25, [](int i) { return 0x030201u * i; });
    video.codec = "libx264";
    video.pixel_format = "yuv420p";
    video.width = 64;
    video.height = 48;
    AudioPlan audio;
    audio.codec = "aac";
    audio.rate = 44100;
    audio.channels = 2;
    audio.samples = 88200;
    ASSERT_TRUE(WriteMedia(path, "mp4", &video, &audio));

    auto reader = OpenStreamReader(path);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->video_ready());
    EXPECT_TRUE(reader->audio_ready());
    EXPECT_EQ(reader->width(), 64);
    const double seconds = ProbeDurationSeconds(path);
    // The reader must report the container's own duration, truncated to whole milliseconds. The
    // window below lets that run a little past 2 s.
    EXPECT_EQ(reader->duration_ms(), static_cast<int32_t>(seconds * 1000));
    EXPECT_GE(reader->duration_ms(), 2000);
    EXPECT_LT(reader->duration_ms(), 2100);
    EXPECT_EQ(reader->audio_format().samples_per_sec, 44100u);
    EXPECT_TRUE(StreamFrameAt(*reader, 0));
    // 1960 ms is the start of the 50th and last frame at 25 frames a second.
    EXPECT_TRUE(StreamFrameAt(*reader, 1960));
    EXPECT_TRUE(StreamAudioAt(*reader, 1000));
}

TEST_F(StreamReaderTest, ManyChannelsComeDownToTwo) {
    AudioPlan audio;
    audio.channels = 6;
    audio.rate = 48000;
    audio.samples = 48000;
    const std::string path = folder_ / "six.mkv";
    ASSERT_TRUE(WriteMedia(path, "matroska", nullptr, &audio));
    auto reader = OpenStreamReader(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->audio_format().channels, 2);
    // 48000 Hz x 2 channels x 2 bytes: the output is 16-bit stereo whatever the file holds.
    EXPECT_EQ(reader->audio_format().avg_bytes_per_sec, 48000u * 4);
    EXPECT_TRUE(StreamAudioAt(*reader, 0));
}

TEST_F(StreamReaderTest, RefusesPicturesTextAndDamage) {
    const std::string png = folder_ / "picture.png";
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(0xFF336699);
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    EXPECT_EQ(OpenStreamReader(png), nullptr) << "still pictures are the loaders' job";

    const std::string text = folder_ / "notes.txt";
    testing_support::WriteText(text, "Just some words.\nNothing to play here.\n");
    EXPECT_EQ(OpenStreamReader(text), nullptr);

    const std::string empty = folder_ / "empty.mp4";
    testing_support::WriteText(empty, "");
    EXPECT_EQ(OpenStreamReader(empty), nullptr);
    EXPECT_EQ(OpenStreamReader(folder_ / "missing.mp4"), nullptr);
    EXPECT_EQ(OpenStreamReader(""), nullptr);

    // Cuts of a real file: whatever opens must read without harm.
    const std::string whole = folder_ / "whole.mkv";
    const VideoPlan video =
        LosslessVideo(VideoPlan::Steady(10, 10, [](int i) { return 0x111111u * i; }));
    AudioPlan audio;
    ASSERT_TRUE(WriteMedia(whole, "matroska", &video, &audio));
    const std::string bytes = testing_support::ReadText(whole);
    // Cuts at a quarter, at half, and 7 bytes short of the end. Opening may succeed or fail;
    // whatever opens must survive picture and sound reads, and the results are ignored.
    for (size_t cut : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 7}) {
        const std::string path = folder_ / "cut.mkv";
        testing_support::WriteText(path, bytes.substr(0, cut));
        if (auto reader = OpenStreamReader(path)) {
            for (int ms : {0, 500, 900, 100})
                StreamFrameAt(*reader, ms);
            StreamAudioAt(*reader, 0);
            StreamAudioAt(*reader, 700);
        }
    }
}

} // namespace
} // namespace vellum
