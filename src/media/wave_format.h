#pragma once
// The sound formats the readers hand out, in the shape of the classic 18-byte
// wave format record, and the one-second audio block every reader fills.

#include <cstdint>
#include <vector>

namespace vellum {

inline constexpr uint16_t kWaveFormatPcm = 1;

// The 18-byte record as stored in a "fmt " chunk (little-endian on disk).
struct WaveFormat {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint16_t extra_size = 0;

    static constexpr int kStoredSize = 18;

    // Reads the record from its 18 stored bytes.
    static WaveFormat FromBytes(const uint8_t (&bytes)[kStoredSize]);
    void ToBytes(uint8_t (&bytes)[kStoredSize]) const;

    // PCM with 8 or 16 bits a sample and 1 or 2 channels: the only sound the
    // mixer takes.
    bool IsMixable() const;
    // The byte that is silence: 0x80 for unsigned 8-bit samples, else 0.
    uint8_t SilenceByte() const { return bits_per_sample == 8 ? 0x80 : 0x00; }
};

// PCM of the given shape with its derived fields filled in.
WaveFormat PcmFormat(uint32_t samples_per_sec, uint16_t channels, uint16_t bits_per_sample);

// Rates outside this range are taken for damage, not sound.
inline constexpr uint32_t kMinSampleRate = 1000;
inline constexpr uint32_t kMaxSampleRate = 384000;
// One second of the largest sound we accept (8 channels of 32-bit samples at
// the highest rate); a header asking more is refused before any allocation.
inline constexpr uint32_t kMaxBytesPerSecond = kMaxSampleRate * 8 * 4;

// A one-second block of sound in a reader's own format; `bytes.size()` is the
// format's average bytes a second.
using AudioBuffer = std::vector<uint8_t>;

} // namespace vellum
