#include "media/sound_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vellum {
namespace {

// 8000 Hz 8-bit mono: one byte a sample, 8000 bytes a block. Byte j of
// second k is Value(k, j); the source counts its reads and can fail seconds.
struct FakeSource {
    static uint8_t Value(int k, int j) { return static_cast<uint8_t>(k * 31 + j * 3 + 1); }

    const AudioBuffer* operator()(int32_t ms) {
        ++reads;
        const int k = ms / 1000;
        if (k == failing)
            return nullptr;
        buffer.resize(8000);
        for (int j = 0; j < 8000; ++j)
            buffer[j] = Value(k, j);
        return &buffer;
    }

    AudioBuffer buffer;
    int reads = 0;
    int failing = -1;
};

class ClipSoundCacheTest : public ::testing::Test {
protected:
    ClipSoundCache MakeCache(int32_t duration_ms, int slots = ClipSoundCache::kDefaultSlots) {
        return ClipSoundCache([this](int32_t ms) { return source_(ms); }, PcmFormat(8000, 1, 8),
                              duration_ms, slots);
    }
    FakeSource source_;
};

TEST_F(ClipSoundCacheTest, BlocksCarryTheirHeaderAndSilenceForFailedSeconds) {
    source_.failing = 2;
    ClipSoundCache cache = MakeCache(3500);
    EXPECT_EQ(cache.block_count(), 4);
    EXPECT_EQ(cache.Block(4), nullptr);
    EXPECT_EQ(cache.Block(-1), nullptr);

    const uint8_t* block = cache.Block(1);
    ASSERT_TRUE(block);
    SoundBlockHeader header;
    std::memcpy(&header, block, sizeof header);
    EXPECT_EQ(header.header_size, 40u);
    EXPECT_EQ(header.index, 1);
    EXPECT_EQ(header.start_ms, 1000);
    EXPECT_EQ(header.data_size, 8000u);
    EXPECT_EQ(header.flags, kSoundBlockFromMedia);
    uint8_t format[WaveFormat::kStoredSize];
    PcmFormat(8000, 1, 8).ToBytes(format);
    EXPECT_EQ(std::memcmp(header.format, format, sizeof format), 0);
    EXPECT_EQ(block[40], FakeSource::Value(1, 0));
    EXPECT_EQ(block[40 + 7999], FakeSource::Value(1, 7999));

    const uint8_t* failed = cache.Block(2);
    std::memcpy(&header, failed, sizeof header);
    EXPECT_EQ(header.flags, 0u);
    for (int j = 0; j < 8000; ++j)
        ASSERT_EQ(failed[40 + j], 0x80);
}

TEST_F(ClipSoundCacheTest, ReadCopiesFromStartSampleToEndSample) {
    ClipSoundCache cache = MakeCache(3500);
    struct Case {
        int32_t position, duration;
        int first_block, first_byte; // where the copy starts
        size_t bytes;
    };
    const Case cases[] = {
        {500, 250, 0, 4000, 2000},                          // inside one block
        {900, 200, 0, 7200, 1600},                          // across a block edge
        {0, 1000, 0, 0, 8000},                              // ends on sample 0 of block 1
        {250, 2500, 0, 2000, 20000},                        // whole block 1 between
        {3400, 99, 3, 3200, 792},    {3000, 1000, 3, 0, 8000}, // ends with the last block
        {2000, 1000, 2, 0, 8000},                              // ends on a block boundary
        {4000, 10, 0, 0, 0},         {-500, 100, 0, 0, 0},     // before the media
        {700, -300, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(30000, 0xEE);
        const size_t n = cache.Read(c.position, c.duration, out.data(), out.size());
        ASSERT_EQ(n, c.bytes) << c.position << "+" << c.duration;
        int k = c.first_block, j = c.first_byte;
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[i], FakeSource::Value(k, j)) << c.position << " byte " << i;
            if (++j == 8000)
                ++k, j = 0;
        }
        EXPECT_EQ(out[n], 0xEE) << "nothing written past the copy";
    }
}

// A stretch that runs past the media's last block copies what the media holds
// and goes on as silence for the rest, keeping its length.
TEST_F(ClipSoundCacheTest, ReadPastTheLastBlockIsSilence) {
    ClipSoundCache cache = MakeCache(3500);
    const struct {
        int32_t position, duration;
        size_t sounding, silent; // bytes of block 3 from the position, then silence
    } cases[] = {
        {3500, 1000, 4000, 4000},
        {3900, 200, 800, 800},
        {3000, 2000, 8000, 8000},
        {3999, 1, 8, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(30000, 0xEE);
        const size_t n = cache.Read(c.position, c.duration, out.data(), out.size());
        ASSERT_EQ(n, c.sounding + c.silent) << c.position << "+" << c.duration;
        const int first = (c.position % 1000) * 8;
        for (size_t i = 0; i < c.sounding; ++i)
            ASSERT_EQ(out[i], FakeSource::Value(3, first + static_cast<int>(i))) << i;
        for (size_t i = c.sounding; i < n; ++i)
            ASSERT_EQ(out[i], 0x80) << i;
        EXPECT_EQ(out[n], 0xEE) << "nothing written past the stretch";
    }
}

TEST_F(ClipSoundCacheTest, ReadNeverWritesPastTheCallersBuffer) {
    ClipSoundCache cache = MakeCache(3500);
    std::vector<uint8_t> out(1001, 0xEE);
    EXPECT_EQ(cache.Read(0, 2500, out.data(), 1000), 1000u);
    EXPECT_EQ(out[1000], 0xEE);
}

TEST_F(ClipSoundCacheTest, MemoryStaysBoundedOverLongMedia) {
    // Two hours in four slots; reading it through twice gives the same bytes.
    ClipSoundCache cache = MakeCache(2 * 3600 * 1000, 4);
    std::vector<uint8_t> first(8000), again(8000);
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t ms = 0; ms < 2 * 3600 * 1000 - 1000; ms += 250) {
            std::vector<uint8_t>& out = pass == 0 ? first : again;
            const size_t n = cache.Read(ms, 250, out.data(), out.size());
            ASSERT_EQ(n, 2000u);
            ASSERT_EQ(out[0], FakeSource::Value(ms / 1000, (ms % 1000) * 8));
            ASSERT_LE(cache.resident_blocks(), 4);
        }
    }
    // Each second was read once per pass: kept while in use, dropped after.
    EXPECT_EQ(source_.reads, 2 * (2 * 3600 - 1));
}

TEST_F(ClipSoundCacheTest, SoundTheMixerCannotTakeHoldsNothing) {
    int reads = 0;
    auto reader = [&](int32_t) -> const AudioBuffer* {
        ++reads;
        return nullptr;
    };
    for (const WaveFormat& format : {PcmFormat(8000, 1, 24), PcmFormat(8000, 6, 16)}) {
        ClipSoundCache cache(reader, format, 5000);
        EXPECT_EQ(cache.block_count(), 0);
        std::vector<uint8_t> out(100);
        EXPECT_EQ(cache.Read(0, 10, out.data(), out.size()), 0u);
    }
    EXPECT_EQ(reads, 0);
}

} // namespace
} // namespace vellum
