/*
 * Reads and writes the stored wave format record as little-endian fields at fixed offsets, and
 * builds PCM formats whose derived fields agree with the rate, channels and sample size.
 */
#include "media/wave_format.h"

namespace vellum {

namespace {

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

// Offsets: tag 0, channels 2, rate 4, bytes a second 8, alignment 12, bits 14, extra size 16.
WaveFormat WaveFormat::FromBytes(const uint8_t (&b)[kStoredSize]) {
    WaveFormat f;
    f.format_tag = Get16(b);
    f.channels = Get16(b + 2);
    f.samples_per_sec = Get32(b + 4);
    f.avg_bytes_per_sec = Get32(b + 8);
    f.block_align = Get16(b + 12);
    f.bits_per_sample = Get16(b + 14);
    f.extra_size = Get16(b + 16);
    return f;
}

// Uses the same offsets as FromBytes, so a round trip gives back the same fields.
void WaveFormat::ToBytes(uint8_t (&b)[kStoredSize]) const {
    Put16(b, format_tag);
    Put16(b + 2, channels);
    Put32(b + 4, samples_per_sec);
    Put32(b + 8, avg_bytes_per_sec);
    Put16(b + 12, block_align);
    Put16(b + 14, bits_per_sample);
    Put16(b + 16, extra_size);
}

// Mixable means PCM with 8 or 16 bits and one or two channels.
bool WaveFormat::IsMixable() const {
    return format_tag == kWaveFormatPcm && (bits_per_sample == 8 || bits_per_sample == 16) &&
           (channels == 1 || channels == 2);
}

WaveFormat PcmFormat(uint32_t samples_per_sec, uint16_t channels, uint16_t bits_per_sample) {
    WaveFormat f;
    f.format_tag = kWaveFormatPcm;
    f.channels = channels;
    f.samples_per_sec = samples_per_sec;
    f.bits_per_sample = bits_per_sample;
    // block_align is the bytes of one sample in every channel: stereo 16-bit gives 4, so 44100 Hz
    // gives 176400 bytes a second.
    f.block_align = static_cast<uint16_t>(channels * bits_per_sample / 8);
    f.avg_bytes_per_sec = samples_per_sec * f.block_align;
    return f;
}

} // namespace vellum
