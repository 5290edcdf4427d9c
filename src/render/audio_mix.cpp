/*
 * Converts PCM of the supported shapes into the mix format and combines mix buffers. ConvertToMix
 * checks the shape, counts whole source frames and runs one of four kernel instantiations chosen
 * by bits and channels, each reading samples through Sample. AddSaturating and PeakMagnitude work
 * on samples already in the mix format.
 */
#include "render/audio_mix.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vellum {

namespace {

// Unsigned 8-bit samples widened to the 16-bit range: 128 is silence, 255
// becomes 32385 and 0 becomes -32640.
constexpr std::array<std::int16_t, 256> MakeEightBitTable() {
    std::array<std::int16_t, 256> table{};
    for (int s = 0; s < 256; ++s)
        table[static_cast<std::size_t>(s)] = static_cast<std::int16_t>((s - 128) * 255);
    return table;
}
constexpr std::array<std::int16_t, 256> kEightBit = MakeEightBitTable();

template <int Bits> std::int16_t Sample(const std::uint8_t* p) {
    if constexpr (Bits == 8)
        return kEightBit[*p];
    else
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Output frame i reads source frame (i x m) / n, stepped without a division
// per frame: index and remainder advance by the quotient and remainder of
// m / n, which gives exactly the same frames.
template <int Bits, int Channels>
void ConvertKernel(const std::uint8_t* source, std::size_t align, std::size_t m, std::int16_t* out,
                   std::size_t n) {
    constexpr std::size_t kSecond = Bits / 8;
    // Example with m = 3 source frames over n = 4: step is 0 and step_rest is 3, and the frames
    // read are 0, 0, 1, 2, equal to i x 3 / 4. The index stays below m because i < n.
    const std::size_t step = m / n;
    const std::size_t step_rest = m % n;
    std::size_t index = 0;
    std::size_t rest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* frame = source + index * align;
        const std::int16_t left = Sample<Bits>(frame);
        out[2 * i] = left;
        out[2 * i + 1] = Channels == 2 ? Sample<Bits>(frame + kSecond) : left;
        index += step;
        rest += step_rest;
        if (rest >= n) {
            rest -= n;
            ++index;
        }
    }
}

} // namespace

bool IsConvertible(const SoundShape& shape) {
    if (shape.rate == 0 || (shape.bits != 8 && shape.bits != 16) ||
        (shape.channels != 1 && shape.channels != 2))
        return false;
    // Each frame must hold every channel's sample, or a kernel would read past the frame. The rate
    // only has to be nonzero, since conversion stretches whatever frames exist over the requested
    // count.
    return shape.block_align >= shape.channels * (shape.bits / 8);
}

bool IsMixFormat(const SoundShape& shape) {
    return shape.rate == kMixRate && shape.bits == 16 && shape.channels == kMixChannels &&
           shape.block_align == kMixBytesPerFrame;
}

int MixFramesFor(int duration_ms) {
    if (duration_ms <= 0)
        return 0;
    // The product is taken in 64 bits: 1500 ms gives 66150 frames, and long durations cannot
    // overflow before the cap.
    return static_cast<int>(
        std::min<std::int64_t>(std::int64_t{duration_ms} * kMixRate / 1000, kMaxMixFrames));
}

bool ConvertToMix(const std::uint8_t* source, std::size_t source_bytes, const SoundShape& shape,
                    std::int16_t* out, int frames) {
    if (frames <= 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(frames);
    // Only whole frames count: 10 bytes at 4 a frame give m = 2, leaving the last 2 bytes unread;
    // a null source gives 0.
    const std::size_t m = IsConvertible(shape) && source ? source_bytes / shape.block_align : 0;
    if (m == 0) {
        std::memset(out, 0, n * kMixBytesPerFrame);
        return false;
    }
    const std::size_t align = shape.block_align;
    if (shape.bits == 8) {
        if (shape.channels == 1)
            ConvertKernel<8, 1>(source, align, m, out, n);
        else
            ConvertKernel<8, 2>(source, align, m, out, n);
    } else {
        if (shape.channels == 1)
            ConvertKernel<16, 1>(source, align, m, out, n);
        else
            ConvertKernel<16, 2>(source, align, m, out, n);
    }
    return true;
}

void AddSaturating(const std::int16_t* source, std::int16_t* mix, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) {
        // The sum is taken in int: 30000 plus 10000 gives 40000, which is stored as 32767.
        const int sum = int{mix[i]} + int{source[i]};
        mix[i] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
    }
}

int PeakMagnitude(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int v = samples[i];
        // v is an int, so -32768 negates to 32768 without overflow.
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
}

} // namespace vellum
