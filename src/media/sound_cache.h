#pragma once
// The sound of one clip as consecutive one-second blocks in the media's own
// format: block k covers milliseconds 1000 k to 1000 k + 999. Each block is
// a 40-byte header followed by one second of samples (the format's average
// bytes a second); a second the reader cannot give is silence.
//
// Blocks are read from the clip's reader when first asked for and kept in a
// fixed number of slots, the least recently used giving way, so memory stays
// the same however long the media is. What Read answers does not depend on
// which blocks happen to be in memory.
//
// Like the readers, a cache has no lock: the caller keeps one thread at a
// time on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "media/wave_format.h"

namespace vellum {

// Little-endian, 40 bytes, at the start of every block.
struct SoundBlockHeader {
    uint32_t header_size = 40;
    int32_t index = 0;      // k
    int32_t start_ms = 0;   // 1000 k
    uint32_t data_size = 0; // bytes of sound after the header
    uint32_t flags = 0;     // kSoundBlockFromMedia when the reader gave it
    uint8_t format[WaveFormat::kStoredSize] = {};
    uint16_t reserved = 0;
};
static_assert(sizeof(SoundBlockHeader) == 40);

inline constexpr uint32_t kSoundBlockFromMedia = 1;

class ClipSoundCache {
public:
    // Gives the reader's buffer for the second that starts at the time asked
    // (always a whole second), or null when it cannot be read.
    using SecondReader = std::function<const AudioBuffer*(int32_t ms)>;

    static constexpr int kDefaultSlots = 16;

    ClipSoundCache(SecondReader read, const WaveFormat& format, int32_t duration_ms,
                   int slots = kDefaultSlots);

    const WaveFormat& format() const { return format_; }
    // Seconds the media spans, the last one partly.
    int block_count() const { return block_count_; }
    size_t block_bytes() const { return block_bytes_; }

    // Block k, header first, read from the media if it is not in memory; null
    // for a k outside the media. Valid until the next call on the cache.
    const uint8_t* Block(int k);

    // Copies the stretch of `duration_ms` from `position_ms` (media time) into
    // `out` and answers the bytes copied: from sample rate x (p0 mod 1000) /
    // 1000 of block p0 / 1000 up to (not including) the sample of the end
    // p1 = p0 + duration, whole blocks between; a stretch that ends on a
    // block boundary ends with the block before it. Nothing is copied when
    // the start lies outside the media; the part of a stretch past the
    // media's last block is silence. Never more than `capacity` bytes.
    size_t Read(int32_t position_ms, int32_t duration_ms, uint8_t* out, size_t capacity);

    // Blocks held in memory now (for tests of the memory bound).
    int resident_blocks() const;

private:
    struct Slot {
        int block = -1;
        uint64_t last_use = 0;
        std::vector<uint8_t> bytes; // header and sound; sized on first use
    };
    Slot& Fill(int k);

    SecondReader read_;
    WaveFormat format_;
    int block_count_ = 0;
    size_t block_bytes_ = 0;
    std::vector<Slot> slots_;
    uint64_t clock_ = 0;
};

} // namespace vellum
