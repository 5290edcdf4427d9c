#pragma once
// The sample kernels of the sound mix, free of clips and readers.
//
// The mix format: 44100 frames a second, 16-bit signed samples, two channels
// interleaved left first, 4 bytes a frame. Every buffer handed between the
// kernels, the audio effects and the mixer is in this format and is counted
// in whole frames; a trailing partial frame of a byte count is left alone.
//
// Sources come in their media's own shape: PCM with 8 (unsigned, 128 is
// silence) or 16 (signed, little-endian) bits a sample and one or two
// channels, `block_align` bytes a frame. Conversion picks the nearest earlier
// source frame for each output frame, without filtering.
//
// The kernels never allocate and never read or write past the counts given.

#include <cstddef>
#include <cstdint>

namespace vellum {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr int kMixBytesPerFrame = 4;
inline constexpr int kMixBytesPerSecond = kMixRate * kMixBytesPerFrame;

// The shape of a source's samples (the PCM fields of a wave format record).
struct SoundShape {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint16_t block_align = 0;
};

// 8 or 16 bits, 1 or 2 channels, a rate, and frames wide enough to hold the
// samples: what the mixer can take. Anything else is no sound.
bool IsConvertible(const SoundShape& shape);
// Exactly the mix format: used as it is, without conversion.
bool IsMixFormat(const SoundShape& shape);

// The most frames one stretch may have: its byte count still fits an int.
inline constexpr int kMaxMixFrames = 0x7FFFFFFF / kMixBytesPerFrame;

// Frames of the mix format in `duration_ms` (truncated, at most
// kMaxMixFrames); 0 for a negative duration.
int MixFramesFor(int duration_ms);

// Fills `frames` output frames from the `source_bytes` of source samples:
// output frame i takes source frame (i x m) / frames, m being the whole
// source frames present. A mono sample goes to both channels; an 8-bit sample
// s becomes (s - 128) x 255. Without a whole source frame, or for a shape
// that is not convertible, the output is silence and the answer false.
bool ConvertToMix(const std::uint8_t* source, std::size_t source_bytes, const SoundShape& shape,
                    std::int16_t* out, int frames);

// mix[i] += source[i] for `samples` 16-bit samples, the sum held at -32768 and
// 32767: two loud sounds give a loud, clipped sound rather than wrapping
// around into noise.
void AddSaturating(const std::int16_t* source, std::int16_t* mix, std::size_t samples);

// The largest magnitude among `samples` samples (32768 for -32768); 0 for
// none.
int PeakMagnitude(const std::int16_t* samples, std::size_t count);

} // namespace vellum
