/*
 * Checks how ConvertToMix turns 8- or 16-bit mono or stereo sound into 16-bit stereo frames, along
 * with the small mix helpers beside it. Convert fills the output with 0x5A5A before the call and
 * hands back (left, right) pairs, so both untouched frames and frames forced to silence show. Le16
 * writes samples as little-endian bytes. The cases fit 8-bit bytes mapping to (b − 128) × 255, and
 * output frame i reading source frame i × source frames / output frames.
 */
#include "render/audio_mix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace vellum {
namespace {

// Output frames as (left, right) pairs.
using Frames = std::vector<std::pair<int, int>>;

Frames Convert(const std::vector<std::uint8_t>& source, const SoundShape& shape, int frames,
               bool* converted = nullptr) {
    // Poisoned, so that a frame the kernel skips shows.
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames), 0x5A5A);
    const bool ok = ConvertToMix(source.data(), source.size(), shape, out.data(), frames);
    if (converted)
        *converted = ok;
    Frames result;
    for (int i = 0; i < frames; ++i)
        result.emplace_back(out[2 * i], out[2 * i + 1]);
    return result;
}

std::vector<std::uint8_t> Le16(std::initializer_list<int> samples) {
    std::vector<std::uint8_t> bytes;
    for (int s : samples) {
        // The value goes through int16 and then uint16, so −2 becomes 0xFFFE and is written as FE,
        // FF, low byte first.
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

// The fields are read as rate, channels, bits per sample and bytes per frame; a frame narrower
// than its samples is refused.
constexpr SoundShape kMono8{22050, 1, 8, 1};
constexpr SoundShape kStereo8{11025, 2, 8, 2};
constexpr SoundShape kMono16{44100, 1, 16, 2};
constexpr SoundShape kStereo16{48000, 2, 16, 4};

TEST(ConvertToMixTest, MonoHalfRateEightBitGivesEachSampleTwiceOnBothChannels) {
    const std::vector<std::uint8_t> source = {0, 128, 255, 200};
    // Four bytes give eight output frames, with frame i reading byte i / 2. So 0 → −128 × 255 =
    // −32640, 255 → 127 × 255 = 32385 and 200 → 72 × 255 = 18360.
    EXPECT_EQ(Convert(source, kMono8, 8), (Frames{{-32640, -32640},
                                                  {-32640, -32640},
                                                  {0, 0},
                                                  {0, 0},
                                                  {32385, 32385},
                                                  {32385, 32385},
                                                  {18360, 18360},
                                                  {18360, 18360}}));
}

TEST(ConvertToMixTest, EachShapeMapsItsSamples) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> source;
        SoundShape shape;
        int frames;
        Frames expected;
    };
    const Case cases[] = {
        {"stereo 8-bit keeps its channels",
         {255, 0, 129, 127},
         kStereo8,
         2,
         {{32385, -32640}, {255, -255}}},
        {"mono 16-bit goes to both channels",
         Le16({-32768, 32767, 5}),
         kMono16,
         3,
         {{-32768, -32768}, {32767, 32767}, {5, 5}}},
        {"stereo 16-bit is copied", Le16({1, -2, 300, -400}), kStereo16, 2, {{1, -2}, {300, -400}}},
        // Output frame i takes source frame (i x 3) / 7.
        {"nearest earlier frame",
         Le16({10, 20, 30}),
         kMono16,
         7,
         {{10, 10}, {10, 10}, {10, 10}, {20, 20}, {20, 20}, {30, 30}, {30, 30}}},
        // Fewer output frames than source frames: (i x 5) / 2 = 0, 2.
        {"skips frames when shrinking", Le16({1, 2, 3, 4, 5}), kMono16, 2, {{1, 1}, {3, 3}}},
        // A padded frame: block alignment 4 for one 16-bit sample.
        {"padding in the frame is skipped",
         Le16({7, 99, 8, 99}),
         SoundShape{8000, 1, 16, 4},
         2,
         {{7, 7}, {8, 8}}},
        // A trailing partial frame is not a frame.
        {"partial frame is ignored",
         {10, 20, 30},
         SoundShape{8000, 2, 8, 2},
         2,
         {{-30090, -27540}, {-30090, -27540}}},
    };
    for (const Case& c : cases) {
        bool converted = false;
        EXPECT_EQ(Convert(c.source, c.shape, c.frames, &converted), c.expected) << c.name;
        EXPECT_TRUE(converted) << c.name;
    }
}

TEST(ConvertToMixTest, SoundItCannotTakeBecomesSilence) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> source;
        SoundShape shape;
    };
    const Case cases[] = {
        {"24-bit", std::vector<std::uint8_t>(12, 0x40), SoundShape{44100, 1, 24, 3}},
        {"three channels", std::vector<std::uint8_t>(12, 0x40), SoundShape{44100, 3, 16, 6}},
        {"frame narrower than its samples", std::vector<std::uint8_t>(12, 0x40),
         SoundShape{44100, 2, 16, 2}},
        {"no rate", std::vector<std::uint8_t>(12, 0x40), SoundShape{0, 2, 16, 4}},
        {"no whole frame", {0x40, 0x40, 0x40}, kStereo16},
        {"nothing at all", {}, kMono8},
    };
    for (const Case& c : cases) {
        bool converted = true;
        // Each refused shape writes silence over all three requested frames, replacing the 0x5A5A
        // fill, and reports false.
        EXPECT_EQ(Convert(c.source, c.shape, 3, &converted), (Frames{{0, 0}, {0, 0}, {0, 0}}))
            << c.name;
        EXPECT_FALSE(converted) << c.name;
    }
}

TEST(MixFormatTest, OnlyTheExactFormatIsUsedAsItIs) {
    // Only 44100 Hz, two channels, 16 bits and four bytes per frame passes; changing any one field
    // fails.
    EXPECT_TRUE(IsMixFormat(SoundShape{44100, 2, 16, 4}));
    EXPECT_FALSE(IsMixFormat(SoundShape{48000, 2, 16, 4}));
    EXPECT_FALSE(IsMixFormat(SoundShape{44100, 1, 16, 2}));
    EXPECT_FALSE(IsMixFormat(SoundShape{44100, 2, 8, 2}));
    EXPECT_FALSE(IsMixFormat(SoundShape{44100, 2, 16, 8}));
}

TEST(MixFormatTest, FramesForADurationTruncate) {
    // The cases fit ms × 44100 / 1000 truncated, so 15 ms is 661.5 → 661 and 67 ms is 2954.7 →
    // 2954. Zero and negative durations give 0, and INT_MAX is held at kMaxMixFrames.
    const std::pair<int, int> cases[] = {
        {15, 661}, {66, 2910}, {67, 2954}, {1000, 44100}, {0, 0}, {-5, 0}, {INT_MAX, kMaxMixFrames},
    };
    for (const auto& [ms, frames] : cases)
        EXPECT_EQ(MixFramesFor(ms), frames) << ms << " ms";
}

TEST(AddSaturatingTest, SumsHoldAtTheLimits) {
    struct Case {
        int mix, source, expected;
    };
    // Sums are clamped to the int16 range: 30000 + 10000 stops at 32767, while 32767 + −32768 is
    // −1 with no clamping.
    const Case cases[] = {
        {100, 200, 300},       {30000, 10000, 32767},    {-30000, -10000, -32768},
        {32767, 32767, 32767}, {-32768, -32768, -32768}, {32767, -32768, -1},
        {20000, -5000, 15000},
    };
    std::vector<std::int16_t> mix, source;
    for (const Case& c : cases) {
        mix.push_back(static_cast<std::int16_t>(c.mix));
        source.push_back(static_cast<std::int16_t>(c.source));
    }
    mix.push_back(1234); // beyond the count: left alone
    source.push_back(1000);
    // std::size(cases) leaves the appended eighth pair out of the count.
    AddSaturating(source.data(), mix.data(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(mix[i], cases[i].expected) << cases[i].mix << " + " << cases[i].source;
    EXPECT_EQ(mix.back(), 1234);
}

TEST(PeakMagnitudeTest, TakesTheLargestMagnitudeWithinTheCount) {
    const std::vector<std::int16_t> samples = {3, -7, 5, -32768};
    EXPECT_EQ(PeakMagnitude(samples.data(), 3), 7);
    // The result is an int, so the magnitude of −32768 comes back as 32768. A count of 0 gives 0,
    // and the −32768 outside a count of 3 is ignored.
    EXPECT_EQ(PeakMagnitude(samples.data(), 4), 32768);
    EXPECT_EQ(PeakMagnitude(samples.data(), 0), 0);
}

} // namespace
} // namespace vellum
