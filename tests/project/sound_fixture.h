/*
 * Provides clips with a known sound for mixer tests. TestSound renders a sample function into
 * one-second PCM buffers when it is built, and MakeCache hands those buffers to a ClipSoundCache
 * through a lookup by millisecond. The cache's lookup refers to the TestSound, so the TestSound
 * must outlive every cache it makes. SoundMedia is sound-only media that reports just a duration,
 * and AddArrangement appends an empty sub arrangement over a given range.
 */
#pragma once
// Clips with a known sound for the mixer tests: the sound is a function of
// the frame index and channel, laid out in any PCM shape as the one-second
// blocks a reader hands the clip sound cache.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "project/clip.h"
#include "media/sound_cache.h"
#include "media/wave_format.h"
#include "project/clip_media.h"

namespace vellum::test {

// Raw sample values: signed for 16 bits, 0..255 for 8 bits.
using SampleFunction = std::function<int(std::int64_t frame, int channel)>;

class TestSound {
public:
    TestSound(const WaveFormat& format, int duration_ms, const SampleFunction& sample)
        : format_(format), duration_ms_(duration_ms) {
        // Rounds up to whole seconds: 1500 ms gives 2 buffers, the second only half used by the
        // duration.
        const int seconds = (duration_ms + 999) / 1000;
        const int bytes_per_sample = format.bits_per_sample / 8;
        for (int s = 0; s < seconds; ++s) {
            // Each buffer holds one second of bytes, filled with 0x80 for 8-bit (the midpoint of
            // unsigned samples) and 0 for 16-bit.
            AudioBuffer second(format.avg_bytes_per_sec, format.bits_per_sample == 8 ? 0x80 : 0);
            for (std::int64_t f = 0; f < format.samples_per_sec; ++f) {
                const std::int64_t frame = std::int64_t{s} * format.samples_per_sec + f;
                for (int c = 0; c < format.channels; ++c) {
                    const int v = sample(frame, c);
                    // Byte position of a sample: for 16-bit stereo, block_align 4, frame 3 channel
                    // 1 lands at 3 * 4 + 1 * 2 = 14.
                    std::uint8_t* p = second.data() + f * format.block_align + c * bytes_per_sample;
                    // Little-endian: the low byte first, the high byte after it only for 16-bit.
                    p[0] = static_cast<std::uint8_t>(v & 0xFF);
                    if (bytes_per_sample == 2)
                        p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
                }
            }
            seconds_.push_back(std::move(second));
        }
    }

    std::unique_ptr<ClipSoundCache> MakeCache() const {
        return std::make_unique<ClipSoundCache>(
            [this](std::int32_t ms) -> const AudioBuffer* {
                // Millisecond 2500 maps to buffer 2; with two buffers that is past the end and
                // yields nullptr.
                const std::size_t s = static_cast<std::size_t>(ms / 1000);
                // The ms >= 0 test rejects negative times whose cast index would otherwise be
                // huge.
                return ms >= 0 && s < seconds_.size() ? &seconds_[s] : nullptr;
            },
            format_, duration_ms_);
    }
    int duration_ms() const { return duration_ms_; }

private:
    WaveFormat format_;
    int duration_ms_;
    std::vector<AudioBuffer> seconds_;
};

// 44.1 kHz stereo 16-bit, the format the mixer tests share.
inline WaveFormat MixFormat() {
    return PcmFormat(44100, 2, 16);
}

// A sound-only clip's media.
class SoundMedia : public ClipMedia {
public:
    explicit SoundMedia(int duration_ms) : duration_ms_(duration_ms) {}
    Kind kind() const override { return Kind::Wave; }
    bool has_audio() const override { return true; }
    // No picture: there is no frame surface, and FrameAt reports no frame for any time.
    Surface* frame_surface() override { return nullptr; }
    int duration_ms() const override { return duration_ms_; }
    bool FrameAt(int) override { return false; }

private:
    int duration_ms_;
};

// Appends an empty child marked both with the sub arrangement type and as an arrangement, starting
// at start and lasting length ms in its parent.
inline Clip* AddArrangement(Clip& arrangement, int start, int length) {
    Clip* sub = arrangement.AppendClip(std::make_unique<Clip>(nullptr));
    sub->SetID(kClipTypeSubArrangement);
    sub->set_arrangement(true);
    sub->SetRange(start, length);
    return sub;
}

} // namespace vellum::test
