// Reference arrangement W1 with its frames already decoded. One iteration
// composites one frame of the root.
//
// bench/w1_ffmpeg.sh runs the same picture through FFmpeg for comparison.
#include <benchmark/benchmark.h>

#include <memory>

#include "project/clip.h"
#include "platform/surface.h"
#include "project/clip_media.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "w1_arrangement.h"

namespace {

using namespace vellum;
using bench::kW1Height;
using bench::kW1Width;

// A decoded frame that stays in its surface.
class DecodedFrame : public ClipMedia {
public:
    explicit DecodedFrame(std::unique_ptr<Surface> frame) : frame_(std::move(frame)) {}
    Kind kind() const override { return Kind::Stream; }
    bool has_audio() const override { return false; }
    Surface* frame_surface() override { return frame_.get(); }
    int duration_ms() const override { return bench::kW1LengthMs; }
    bool FrameAt(int) override { return true; }

private:
    std::unique_ptr<Surface> frame_;
};

// Opaque picture content; with `green_half` the left half is pure green, the
// colour the key removes.
std::unique_ptr<Surface> MakeFrame(uint32_t seed, bool green_half) {
    auto surface = Surface::Create(kW1Width, kW1Height);
    SurfaceLock lock(*surface);
    for (int y = 0; y < kW1Height; ++y) {
        uint32_t* row = lock.row(y);
        for (int x = 0; x < kW1Width; ++x) {
            const uint32_t colour = (static_cast<uint32_t>(x) * 2654435761u +
                                     static_cast<uint32_t>(y) * 40503u + seed) &
                                    0x00FFFFFFu;
            row[x] = 0xFF000000u | (green_half && x < kW1Width / 2 ? 0x0000FF00u : colour);
        }
    }
    return surface;
}

Clip& AddClip(Clip& root, uint32_t seed, bool green_half) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
    clip->SetMedia(std::make_unique<DecodedFrame>(MakeFrame(seed, green_half)));
    RegisterMediaClipVariables(*clip, true);
    return *clip;
}

void BM_W1(benchmark::State& state) {
    Clip root(nullptr, nullptr, nullptr);
    bench::SetUpW1Root(root);
    Clip& background = AddClip(root, 1, false);
    Clip& half = AddClip(root, 2, false);
    Clip& keyed = AddClip(root, 3, true);
    bench::ArrangeW1(background, half, keyed);

    root.SetTime(0);
    CompositeCache cache;
    for (auto _ : state) {
        const bool ok = CompositeArrangement(root, root.time(), cache);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_W1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
