// The sound of a make: 8 stereo 44.1 kHz clips, each through "Volume/Pan"
// (its volume key-framed, so the 10 ms reads find a curve) and the
// compressor, mixed for 60 seconds in the stretches of a 15 fps make.
// "realtime" is seconds of sound mixed per second of CPU time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "project/clip.h"
#include "media/sound_cache.h"
#include "media/wave_format.h"
#include "project/clip_media.h"
#include "render/audio_mix.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "render/effects/audio_effects.h"
#include "compose/mixer.h"

namespace vellum {
namespace {

constexpr int kClips = 8;
constexpr int kSeconds = 60;
// Sixty seconds at 15 fps makes 900 mix calls per iteration.
constexpr int kFramesPerSecond = 15;

// Media that reports sound but no picture. FrameAt always fails and the length is fixed at 60,000
// ms.
class SoundOnly : public ClipMedia {
public:
    Kind kind() const override { return Kind::Wave; }
    bool has_audio() const override { return true; }
    Surface* frame_surface() override { return nullptr; }
    int duration_ms() const override { return kSeconds * 1000; }
    bool FrameAt(int) override { return false; }
};

// One second of noise per clip, heard again every second: the cache still
// copies each second into its blocks as it would from a reader.
AudioBuffer NoiseSecond(unsigned seed) {
    // A fixed seed makes each clip's noise repeatable. Seeds 1..8 give each clip different noise.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    AudioBuffer second(kMixBytesPerSecond);
    // The i + 1 < size test stops an odd size from writing past the end. The low byte is stored
    // first.
    for (std::size_t i = 0; i + 1 < second.size(); i += 2) {
        // Casting through int16 keeps the two's-complement bits: -1 becomes 0xFFFF, stored as
        // 0xFF, 0xFF.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(sample(random)));
        second[i] = static_cast<std::uint8_t>(v & 0xFF);
        second[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return second;
}

void AddEffects(Clip& clip) {
    std::unique_ptr<Effect> volume = create_audio_effect(142, &clip, nullptr, nullptr);
    Variable* v = volume->variables().find_by_id(123);
    v->set_key(0, 0.2);
    v->set_key(kSeconds * 1000, 1.0);
    volume->variables().set_value(150, 0, -0.3);
    // Effects are appended in order, volume first and then the compressor.
    clip.AppendAudioEffect(std::move(volume));
    std::unique_ptr<Effect> compressor = create_audio_effect(514, &clip, nullptr, nullptr);
    compressor->variables().set_value(518, 0, 0.4);
    compressor->variables().set_value(515, 0, 0.9);
    clip.AppendAudioEffect(std::move(compressor));
}

void MixSixtySeconds(benchmark::State& state, bool effects) {
    Clip root(nullptr, nullptr, nullptr);
    root.SetRange(0, kSeconds * 1000);
    std::vector<AudioBuffer> seconds;
    // The reserve is required. The lambda below keeps a pointer to seconds.back(), and a
    // reallocation by a later push_back would leave earlier clips' pointers dangling.
    seconds.reserve(kClips);
    AudioMixer mixer;
    for (int i = 0; i < kClips; ++i) {
        seconds.push_back(NoiseSecond(static_cast<unsigned>(i + 1)));
        Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
        clip->SetMedia(std::make_unique<SoundOnly>());
        clip->SetRange(0, kSeconds * 1000);
        if (effects)
            AddEffects(*clip);
        const AudioBuffer* second = &seconds.back();
        mixer.SetSound(*clip,
                       std::make_unique<ClipSoundCache>([second](std::int32_t) { return second; },
                                                        PcmFormat(44100, 2, 16), kSeconds * 1000));
    }
    constexpr int kLength = kSeconds * 1000;
    constexpr int kFrames = kSeconds * kFramesPerSecond;
    // The longest stretch is 60,000 / 900 = 66.67 ms. Truncated to 66 plus 1, that gives 67 ms,
    // which covers every call.
    mixer.Prepare(root, kLength / kFrames + 1);
    std::vector<std::int16_t> out(2 *
                                  static_cast<std::size_t>(MixFramesFor(kLength / kFrames + 1)));

    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            // The boundaries come from the whole length times i, computed in 64 bits. Stretches
            // therefore alternate between 66 and 67 ms (0, 66, 133, ...) and sum to exactly 60,000
            // with no drift.
            const int t0 = static_cast<int>(std::int64_t{kLength} * i / kFrames);
            const int t1 = static_cast<int>(std::int64_t{kLength} * (i + 1) / kFrames);
            mixer.MixArrangement(root, t0, t1 - t0, out.data());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_MixEightClipsWithEffects(benchmark::State& state) {
    MixSixtySeconds(state, true);
}
BENCHMARK(BM_MixEightClipsWithEffects)->Unit(benchmark::kMillisecond);

void BM_MixEightClipsPlain(benchmark::State& state) {
    MixSixtySeconds(state, false);
}
BENCHMARK(BM_MixEightClipsPlain)->Unit(benchmark::kMillisecond);

void BM_CompressorKernel(benchmark::State& state) {
    const AudioBuffer noise = NoiseSecond(7);
    std::vector<std::int16_t> samples(noise.size() / 2);
    // The noise bytes are copied into 16-bit samples. The low-byte-first layout matches the values
    // written only on a little-endian host.
    std::memcpy(samples.data(), noise.data(), samples.size() * 2);
    const std::int16_t* source = samples.data();
    std::vector<std::int16_t> out(samples.size());
    const fx::CompressorCurve curve = fx::CompressorCurve::FromBands(0.4, 0.5, 0.75, 0.9);
    for (auto _ : state) {
        fx::CompressorKernel(source, out.data(), out.size(), curve);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are the individual 16-bit values processed, both channels counted.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_CompressorKernel);

void BM_ConvertMonoEightBit(benchmark::State& state) {
    // The 22,050 one-byte samples follow i * 7 wrapped at 256, a repeating ramp.
    std::vector<std::uint8_t> source(22050);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 7);
    // The output is sized for 44,100 frames of two values each, matching the final argument and
    // the item count.
    std::vector<std::int16_t> out(2 * 44100);
    for (auto _ : state) {
        ConvertToMix(source.data(), source.size(), SoundShape{22050, 1, 8, 1}, out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 44100);
}
BENCHMARK(BM_ConvertMonoEightBit);

} // namespace
} // namespace vellum
