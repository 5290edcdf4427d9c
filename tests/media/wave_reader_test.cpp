/*
 * Tests the wave reader against hand-built RIFF bytes from the riff_bytes helpers (WaveFile, Form,
 * Chunk, FmtChunk), written into a scratch folder. OpenWaveReader derives the duration from the
 * data size and the byte rate. WaveAudioSecondAt returns the whole second that holds a time,
 * padding past the end with silence: 0x80 for 8-bit sound and 0 for 16-bit. Further cases cover
 * skipped chunks and pad bytes, a declared data size larger than the file, a table of malformed
 * files that must be refused, and RiffFile's Descend/Ascend bounds.
 */
#include "media/wave_reader.h"

#include <gtest/gtest.h>

#include "../platform/scratch_folder.h"
#include "riff_bytes.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

// Byte i of the sound is a value that tells where it came from.
Bytes Ramp(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

class WaveReaderTest : public ::testing::Test {
protected:
    // Every call with the same name overwrites the same file, which the refusal loop relies on.
    std::string Write(const Bytes& bytes, const std::string& name = "sound.wav") {
        const std::string path = folder_ / name;
        WriteBytes(path, bytes);
        return path;
    }
    ScratchFolder folder_;
};

TEST_F(WaveReaderTest, EightBitSecondsWithSilentTail) {
    // 8000 bytes a second, 2.5 seconds of sound.
    const Bytes sound = Ramp(20000);
    // The default shape gives 8000 bytes a second, as the byte-rate check below confirms, so the
    // 20000 bytes last 2.5 s.
    auto reader = OpenWaveReader(Write(WaveFile({}, sound)));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->duration_ms(), 2500);
    EXPECT_EQ(reader->format().avg_bytes_per_sec, 8000u);

    // Any time inside a second gives that whole second.
    for (int ms : {1000, 1500, 1999}) {
        const AudioBuffer* second = WaveAudioSecondAt(*reader, ms);
        ASSERT_TRUE(second) << ms;
        ASSERT_EQ(second->size(), 8000u);
        // Second 1 covers bytes 8000..15999 of the sound.
        EXPECT_TRUE(std::equal(second->begin(), second->end(), sound.begin() + 8000)) << ms;
    }

    // The last second is half sound, half 8-bit silence.
    const AudioBuffer* last = WaveAudioSecondAt(*reader, 2499);
    ASSERT_TRUE(last);
    EXPECT_TRUE(std::equal(last->begin(), last->begin() + 4000, sound.begin() + 16000));
    EXPECT_TRUE(
        std::all_of(last->begin() + 4000, last->end(), [](uint8_t v) { return v == 0x80; }));
}

TEST_F(WaveReaderTest, TimesOutsideTheSoundGiveNone) {
    auto reader = OpenWaveReader(Write(WaveFile({}, Ramp(20000))));
    ASSERT_TRUE(reader);
    EXPECT_EQ(WaveAudioSecondAt(*reader, 2500), nullptr); // exactly the duration
    EXPECT_EQ(WaveAudioSecondAt(*reader, 90000), nullptr);
    EXPECT_EQ(WaveAudioSecondAt(*reader, -1), nullptr);
    EXPECT_NE(WaveAudioSecondAt(*reader, 0), nullptr);
}

TEST_F(WaveReaderTest, SixteenBitTailIsZero) {
    WaveShape shape;
    shape.bits = 16;
    shape.channels = 2;
    // 32000 bytes a second; 1.25 seconds.
    const Bytes sound = Ramp(40000);
    auto reader = OpenWaveReader(Write(WaveFile(shape, sound)));
    ASSERT_TRUE(reader);
    // 40000 / 32000 bytes a second = 1.25 s.
    EXPECT_EQ(reader->duration_ms(), 1250);
    const AudioBuffer* last = WaveAudioSecondAt(*reader, 1000);
    ASSERT_TRUE(last);
    // Second 1 starts at byte 32000, and only 8000 real bytes remain.
    EXPECT_TRUE(std::equal(last->begin(), last->begin() + 8000, sound.begin() + 32000));
    EXPECT_TRUE(std::all_of(last->begin() + 8000, last->end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(WaveReaderTest, ShortFormatChunkBorrowsFromTheNextHeader) {
    WaveShape shape;
    shape.fmt_size = 16;
    const Bytes sound = Ramp(8000);
    const std::string path = Write(WaveFile(shape, sound));
    auto reader = OpenWaveReader(path);
    ASSERT_TRUE(reader);
    // The two bytes after the 16 are the "da" of the data chunk's id.
    EXPECT_EQ(reader->format().extra_size, 'd' | ('a' << 8));
    const AudioBuffer* second = WaveAudioSecondAt(*reader, 0);
    ASSERT_TRUE(second);
    // The data chunk is still found and read whole, even though its header also fed the format.
    EXPECT_EQ(*second, sound);
}

TEST_F(WaveReaderTest, SkipsOtherChunksAndPadBytes) {
    const Bytes sound = Ramp(9000);
    // The 3-byte junk chunk has an odd size, so the reader must step over a pad byte to reach fmt.
    // The LIST form must be skipped before data is reached.
    const Bytes file =
        Form("RIFF", "WAVE",
             Join({Chunk("junk", Bytes(3, 9)), FmtChunk({}),
                   Form("LIST", "INFO", Chunk("INAM", Bytes(5, 'x'))), Chunk("data", sound)}));
    auto reader = OpenWaveReader(Write(file));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->data_size(), 9000u);
    // 9000 / 8000 = 1.125 s.
    EXPECT_EQ(reader->duration_ms(), 1125);
    const AudioBuffer* second = WaveAudioSecondAt(*reader, 1000);
    ASSERT_TRUE(second);
    // The second from 1000 ms holds only bytes 8000..8999.
    EXPECT_TRUE(std::equal(second->begin(), second->begin() + 1000, sound.begin() + 8000));
}

TEST_F(WaveReaderTest, DataSizeBeyondTheFileCountsOnlyWhatIsThere) {
    // A recording cut short: the header still claims a full minute.
    const Bytes sound = Ramp(12000);
    // The data chunk's header claims 8000 x 60 bytes, but only 12000 follow. The reader keeps
    // 12000, so the duration is 1.5 s and there is nothing at 2 s.
    const Bytes file = Form("RIFF", "WAVE", Join({FmtChunk({}), Chunk("data", sound, 8000 * 60)}));
    auto reader = OpenWaveReader(Write(file));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->data_size(), 12000u);
    EXPECT_EQ(reader->duration_ms(), 1500);
    EXPECT_EQ(WaveAudioSecondAt(*reader, 2000), nullptr);
}

TEST_F(WaveReaderTest, RefusesWhatIsNoPcmWave) {
    // Builds a default WaveShape with one field changed by the lambda passed in.
    auto shape = [](auto change) {
        WaveShape s;
        change(s);
        return s;
    };
    const Bytes sound = Ramp(100);
    const Bytes whole = WaveFile({}, sound);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"no RIFF", Chunk("RIFX", Bytes(40, 0))},
        {"other form", Form("RIFF", "AVI ", Join({FmtChunk({}), Chunk("data", sound)}))},
        {"no fmt chunk", Form("RIFF", "WAVE", Chunk("data", sound))},
        {"no data chunk", Form("RIFF", "WAVE", FmtChunk({}))},
        {"empty data", Form("RIFF", "WAVE", Join({FmtChunk({}), Chunk("data", {})}))},
        {"float samples", WaveFile(shape([](WaveShape& s) { s.tag = 3; }), sound)},
        {"zero byte rate", WaveFile(shape([](WaveShape& s) { s.avg_bytes = 0; }), sound)},
        {"absurd byte rate",
         WaveFile(shape([](WaveShape& s) { s.avg_bytes = 0xFFFFFFFFll; }), sound)},
        {"zero sample rate", WaveFile(shape([](WaveShape& s) {
                                          // The byte rate stays non-zero so that only the zero
                                          // sample rate can cause the refusal.
                                          s.rate = 0;
                                          s.avg_bytes = 8000;
                                      }),
                                      sound)},
        {"zero block size", WaveFile(shape([](WaveShape& s) { s.block_align = 0; }), sound)},
        // The file ends inside the 18 bytes of format.
        {"truncated format", Bytes(whole.begin(), whole.begin() + 30)},
        // Chunks whose sizes run past the RIFF chunk and the file.
        {"runaway chunk",
         Form("RIFF", "WAVE", Join({Chunk("junk", Bytes(4, 0), 0x7FFFFFF0), FmtChunk({})}))},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.file, "bad.wav");
        EXPECT_EQ(OpenWaveReader(path), nullptr) << c.what;
    }
    EXPECT_EQ(OpenWaveReader(folder_ / "missing.wav"), nullptr);
    // A folder path must be refused, not read.
    EXPECT_EQ(OpenWaveReader(folder_.path()), nullptr) << "a folder";
}

// Descend searches for a chunk by mode (a RIFF form, a LIST form or a plain chunk id), staying
// inside the parent given; a null parent searches to the end of the file. Ascend moves to the end
// of the chunk.
TEST(RiffFileTest, DescendStaysInsideItsParent) {
    ScratchFolder folder;
    // RIFF(form TEST) { LIST(list A) { "aaaa" } } then a top-level "bbbb".
    const Bytes file = Join({Form("RIFF", "TEST", Form("LIST", "A   ", Chunk("aaaa", Bytes(5, 1)))),
                             Chunk("bbbb", Bytes(2, 2))});
    WriteBytes(folder / "t.riff", file);
    RiffFile riff;
    ASSERT_TRUE(riff.Open(folder / "t.riff"));
    RiffChunk top;
    top.form = FourCC("TEST");
    ASSERT_TRUE(riff.Descend(top, nullptr, RiffFile::Find::Riff));
    // 12 bytes: the id, the size and the form type of the RIFF chunk.
    EXPECT_EQ(riff.Tell(), 12); // past the form type

    RiffChunk list;
    list.form = FourCC("A   ");
    ASSERT_TRUE(riff.Descend(list, &top, RiffFile::Find::List));
    RiffChunk inner;
    inner.id = FourCC("aaaa");
    ASSERT_TRUE(riff.Descend(inner, &list, RiffFile::Find::Chunk));
    EXPECT_EQ(inner.size, 5u);
    // After a descent, the position sits at the start of the chunk's data.
    EXPECT_EQ(inner.data_offset, riff.Tell());

    // Ascending skips the pad byte; "bbbb" lies outside the RIFF chunk.
    ASSERT_TRUE(riff.Ascend(inner));
    // The inner chunk's size 5 is odd; Ascend lands on the even offset past its pad byte.
    EXPECT_EQ(riff.Tell() % 2, 0);
    RiffChunk outside;
    outside.id = FourCC("bbbb");
    // "bbbb" lies past the end of the RIFF chunk, so a search bounded by top must fail.
    EXPECT_FALSE(riff.Descend(outside, &top, RiffFile::Find::Chunk));
    ASSERT_TRUE(riff.Ascend(top));
    // Once out of top, an unbounded search reaches the top-level chunk.
    EXPECT_TRUE(riff.Descend(outside, nullptr, RiffFile::Find::Chunk));
}

} // namespace
} // namespace vellum
