/*
 * Tests the AVI reader against two kinds of file: whole clips written through WriteMedia, whose
 * frame colours and sample bytes are known, and small uncompressed files that HandMadeAvi builds
 * from RIFF chunks so that header fields can be set directly. OpenAviReader comes first.
 * AviFrameAt then fills reader->picture(), which is read under a SurfaceLock, and AviAudioSecondAt
 * returns one second of sound. The tests cover frame lookup by time, whole-second audio blocks,
 * codecs the reader turns down, the duration fall-back, and refusal of other containers, cut files
 * and missing files.
 */
#include "media/avi_reader.h"

#include <gtest/gtest.h>

#include "../platform/scratch_folder.h"
#include "media_files.h"
#include "riff_bytes.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

// Frame i gets a multiple of one step, so neighbouring frames differ: frame 0 is 0x102030 and
// frame 1 is 0x204060.
uint32_t FrameColor(int i) {
    return 0x102030u * static_cast<uint32_t>(i + 1);
}

// 8-bit sound whose byte for sample i is known.
uint8_t U8Sample(int64_t i) {
    // The remainder is taken before the shift, so the byte stays between 128 and 245; for i =
    // 1000, 7000 >> 8 is 27 and the byte is 155.
    return static_cast<uint8_t>(((i * 7) % 30000 >> 8) + 128);
}

// An uncompressed AVI of 4 x 4 pictures written by hand, with the stream
// length and rate given: the fall-back of the duration shows on these.
Bytes HandMadeAvi(uint32_t rate, uint32_t scale, uint32_t length, int frames) {
    const int w = 4, h = 4;
    Bytes avih;
    for (uint32_t v : {40000u, 0u, 0u, 0x10u, uint32_t(frames), 0u, 1u, 0u, uint32_t(w),
                       uint32_t(h), 0u, 0u, 0u, 0u})
        Append32(avih, v);
    Bytes strh;
    AppendText(strh, "vidsDIB ");
    Append32(strh, 0);
    Append16(strh, 0);
    Append16(strh, 0);
    for (uint32_t v : {0u, scale, rate, 0u, length, 0u, 0xFFFFFFFFu, 0u})
        Append32(strh, v);
    for (int v : {0, 0, w, h})
        Append16(strh, static_cast<uint32_t>(v));
    Bytes strf;
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)})
        Append32(strf, v);
    Append16(strf, 1);
    Append16(strf, 24);
    for (uint32_t v : {0u, uint32_t(w * h * 3), 0u, 0u, 0u, 0u})
        Append32(strf, v);
    // movi and the index grow together; offset advances by each whole chunk, so the next idx1
    // entry points just past the previous chunk's header and data.
    Bytes movi, index;
    uint32_t offset = 4;
    for (int i = 0; i < frames; ++i) {
        // Every byte of frame i is 40 * i, which keeps the three frames apart.
        const Bytes pixels(w * h * 3, static_cast<uint8_t>(40 * i));
        const Bytes c = Chunk("00db", pixels);
        AppendText(index, "00db");
        Append32(index, 0x10);
        Append32(index, offset);
        Append32(index, static_cast<uint32_t>(pixels.size()));
        offset += static_cast<uint32_t>(c.size());
        movi.insert(movi.end(), c.begin(), c.end());
    }
    const Bytes hdrl =
        Form("LIST", "hdrl",
             Join({Chunk("avih", avih),
                   Form("LIST", "strl", Join({Chunk("strh", strh), Chunk("strf", strf)}))}));
    // The file nests hdrl (the main header and one stream list), then the movi list of frames,
    // then idx1 last.
    return Form("RIFF", "AVI ", Join({hdrl, Form("LIST", "movi", movi), Chunk("idx1", index)}));
}

class AviReaderTest : public ::testing::Test {
protected:
    // 5 pictures of 8 x 6 at 10 a second, and 2.5 s of 8-bit mono sound.
    std::string WriteClip(const std::string& audio_codec = "pcm_u8") {
        const std::string path = folder_ / ("clip_" + audio_codec + ".avi");
        VideoPlan video = VideoPlan::Steady(5, 10, FrameColor);
        AudioPlan audio;
        audio.codec = audio_codec;
        // 20000 samples at the 8000 bytes a second checked in SoundComesInWholeSeconds make 2.5 s;
        // 5 frames at 10 a second make 500 ms.
        audio.samples = 20000;
        if (audio_codec == "mp2")
            audio.rate = 16000; // the lowest rate it writes
        // A failed write is only recorded and the path is still returned, so the caller's
        // OpenAviReader assertion fails next.
        if (!WriteMedia(path, "avi", &video, &audio))
            ADD_FAILURE() << "could not write " << path;
        return path;
    }
    ScratchFolder folder_;
};

TEST_F(AviReaderTest, FramesByTimeUnscaledAndUpright) {
    auto reader = OpenAviReader(WriteClip());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->width(), 8);
    EXPECT_EQ(reader->height(), 6);
    EXPECT_EQ(reader->picture().width(), 8);
    // 5 frames at 10 a second last 500 ms.
    EXPECT_EQ(reader->duration_ms(), 500);

    // In order, back and forth: each time shows the frame it falls in.
    const std::pair<int, int> times[] = {{0, 0},   {99, 0},  {100, 1}, {250, 2},
                                         {499, 4}, {120, 1}, {0, 0},   {300, 3}};
    // Frame n covers [100n, 100n + 100) ms, so 99 is still frame 0 and 250 is frame 2; the later
    // 120 and 0 make the reader seek backwards.
    for (auto [ms, frame] : times) {
        ASSERT_TRUE(AviFrameAt(*reader, ms)) << ms;
        SurfaceLock lock(reader->picture());
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock.row(5)[7], Opaque(FrameColor(frame))) << ms;
        // Row 5 and row 0 are expected to hold different colours, so a picture read upside down
        // fails here.
        EXPECT_EQ(lock.row(0)[0], Opaque(FrameColor(frame) ^ 0xFFFFFF)) << "top row at " << ms;
    }
    // 500 ms is the end of the clip, past the last frame; a negative time is refused as well.
    EXPECT_FALSE(AviFrameAt(*reader, 500));
    EXPECT_FALSE(AviFrameAt(*reader, -1));
}

TEST_F(AviReaderTest, SoundComesInWholeSeconds) {
    auto reader = OpenAviReader(WriteClip());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->audio_ready());
    const WaveFormat& format = reader->audio_format();
    EXPECT_EQ(format.format_tag, kWaveFormatPcm);
    EXPECT_EQ(format.bits_per_sample, 8);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.avg_bytes_per_sec, 8000u);

    // Each block is one whole second of 8000 bytes; bytes past the last sample must be 0x80, the
    // midpoint of unsigned 8-bit sound.
    auto expect_second = [&](int ms, int second, int valid) {
        const AudioBuffer* block = AviAudioSecondAt(*reader, ms);
        ASSERT_TRUE(block) << ms;
        ASSERT_EQ(block->size(), 8000u);
        for (int i = 0; i < 8000; ++i) {
            const uint8_t want = i < valid ? U8Sample(second * 8000 + i) : 0x80;
            ASSERT_EQ((*block)[i], want) << "ms " << ms << " byte " << i;
        }
    };
    // 1999 ms is in second 1: the block starts at 1000, not at 1999.
    expect_second(1999, 1, 8000);
    expect_second(0, 0, 8000);
    expect_second(1000, 1, 8000);
    expect_second(2000, 2, 4000); // half a second of sound, then silence
    expect_second(500, 0, 8000);
    // The sound ends at 2.5 s, so second 3 has no block.
    EXPECT_EQ(AviAudioSecondAt(*reader, 3000), nullptr);
}

TEST_F(AviReaderTest, SoundThatIsNotPlainPcmLeavesVideoOnly) {
    // For each of these codecs the file still opens and gives frames, but it offers no sound.
    for (const char* codec : {"mp2", "adpcm_ms", "pcm_s24le"}) {
        auto reader = OpenAviReader(WriteClip(codec));
        ASSERT_TRUE(reader) << codec;
        EXPECT_FALSE(reader->audio_ready()) << codec;
        EXPECT_EQ(AviAudioSecondAt(*reader, 0), nullptr) << codec;
        EXPECT_TRUE(AviFrameAt(*reader, 0)) << codec;
    }
}

TEST_F(AviReaderTest, DurationFallsBackWhenTheLengthCannotBeTimed) {
    struct Case {
        uint32_t rate, scale, length;
        int32_t duration;
    };
    const Case cases[] = {
        {25, 1, 3, 120}, // three frames at 25 a second
        {10, 1, 3, 300},
        {25, 1, 0, kAviFallbackDurationMs}, // no length in the header
    };
    for (const Case& c : cases) {
        const std::string path = folder_ / "hand.avi";
        // Every case writes 3 frames and reuses one path, so only the header's length, rate and
        // scale decide the expected duration.
        WriteBytes(path, HandMadeAvi(c.rate, c.scale, c.length, 3));
        auto reader = OpenAviReader(path);
        ASSERT_TRUE(reader) << c.length;
        EXPECT_EQ(reader->duration_ms(), c.duration) << c.rate << "/" << c.scale << " " << c.length;
        EXPECT_EQ(reader->width(), 4);
        EXPECT_FALSE(reader->audio_ready());
    }
}

TEST_F(AviReaderTest, OnlyAviContainersOpen) {
    const std::string mkv = folder_ / "clip.mkv";
    VideoPlan video = VideoPlan::Steady(3, 10, FrameColor);
    video.codec = "ffv1";
    video.pixel_format = "bgr0";
    ASSERT_TRUE(WriteMedia(mkv, "matroska", &video, nullptr));
    // The container is refused by its content, even though it holds the same frames.
    EXPECT_EQ(OpenAviReader(mkv), nullptr);

    const std::string wav = folder_ / "sound.avi"; // the name does not decide
    AudioPlan audio;
    ASSERT_TRUE(WriteMedia(wav, "wav", nullptr, &audio));
    EXPECT_EQ(OpenAviReader(wav), nullptr);

    // An AVI with sound alone has no picture to give.
    const std::string sound_only = folder_ / "sound_only.avi";
    ASSERT_TRUE(WriteMedia(sound_only, "avi", nullptr, &audio));
    EXPECT_EQ(OpenAviReader(sound_only), nullptr);

    const Bytes file = HandMadeAvi(25, 1, 3, 3);
    // The cuts run from nothing to half the file; the only requirement is that opening, and
    // reading frame 0 if it opens, returns without crashing.
    for (size_t cut : {size_t{0}, size_t{11}, size_t{100}, file.size() / 2}) {
        const std::string path = folder_ / "cut.avi";
        WriteBytes(path, Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut)));
        auto reader = OpenAviReader(path);
        if (reader) // a cut that keeps the headers may open; its frames must not crash
            AviFrameAt(*reader, 0);
    }
    EXPECT_EQ(OpenAviReader(folder_ / "missing.avi"), nullptr);
}

} // namespace
} // namespace vellum
