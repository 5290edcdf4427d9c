// Reference arrangement W1 with its frames already decoded: a 720 x 576
// output at 25 fps; on the deepest layer a full-frame clip; above it a clip
// scaled to 360 x 288 at the top left at 50 % opacity; on top a clip scaled
// to 360 x 288 at the bottom right with an RGB key on pure green
// (tolerances 0.3). One iteration composites one frame of the root.
//
// bench/w1_ffmpeg.sh runs the same picture through FFmpeg for comparison.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/clip.h"
#include "platform/surface.h"
#include "project/clip_header.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/effect_factory.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "render/tree/compositor.h"

namespace {

using namespace vellum;

constexpr int kPalFormat = 320; // 720 x 576
constexpr int k25Fps = 135;
constexpr int kWidth = 720;
constexpr int kHeight = 576;

// A decoded frame that stays in its surface.
class DecodedFrame : public ClipMedia {
public:
    explicit DecodedFrame(std::unique_ptr<Surface> frame) : frame_(std::move(frame)) {}
    Kind kind() const override { return Kind::Stream; }
    bool has_audio() const override { return false; }
    Surface* frame_surface() override { return frame_.get(); }
    int duration_ms() const override { return 10000; }
    bool FrameAt(int) override { return true; }

private:
    std::unique_ptr<Surface> frame_;
};

// Opaque picture content; with `green_half` the left half is pure green, the
// colour the key removes.
std::unique_ptr<Surface> MakeFrame(uint32_t seed, bool green_half) {
    auto surface = Surface::Create(kWidth, kHeight);
    SurfaceLock lock(*surface);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = lock.row(y);
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t colour = (static_cast<uint32_t>(x) * 2654435761u +
                                     static_cast<uint32_t>(y) * 40503u + seed) &
                                    0x00FFFFFFu;
            row[x] = 0xFF000000u | (green_half && x < kWidth / 2 ? 0x0000FF00u : colour);
        }
    }
    return surface;
}

Clip* AddClip(Clip& root, uint32_t seed, bool green_half, int layer) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
    clip->SetMedia(std::make_unique<DecodedFrame>(MakeFrame(seed, green_half)));
    RegisterMediaClipVariables(*clip, true);
    clip->header().track = layer;
    clip->SetRange(0, 10000);
    return clip;
}

void SetRect(VarItem& item, int first_id, double l, double t, double r, double b) {
    item.variables().set_value(first_id, 0, l);
    item.variables().set_value(first_id + 1, 0, t);
    item.variables().set_value(first_id + 2, 0, r);
    item.variables().set_value(first_id + 3, 0, b);
}

void BM_W1(benchmark::State& state) {
    Clip root(nullptr, nullptr, nullptr);
    SetVideoFormat(root, kPalFormat);
    SetFrameRate(root, k25Fps);
    root.SetRange(0, 10000);

    AddClip(root, 1, false, 2);

    Clip* half = AddClip(root, 2, false, 1);
    SetRect(*half, kVarDestinationLeft, 0, 0, 0.5, 0.5);
    half->variables().set_value(kVarPreEffectOpacity, 0, -0.5); // alpha 255 - 128

    Clip* keyed = AddClip(root, 3, true, 0);
    SetRect(*keyed, kVarDestinationLeft, 0.5, 0.5, 1, 1);
    std::unique_ptr<VarItem> key = CreateVideoEffect(effect_type::kRgbKey, *keyed);
    VariableTable& k = key->variables();
    k.set_value(kVarKeyRed, 0, 0);
    k.set_value(kVarKeyGreen, 0, 1);
    k.set_value(kVarKeyBlue, 0, 0);
    for (int id : {42, 43, 44}) // red, green and blue tolerance
        k.set_value(id, 0, 0.3);
    keyed->AppendVideoEffect(std::move(key));

    root.SetTime(0);
    root.WaitWorkerIdle();
    for (auto _ : state) {
        const bool ok = composite_arrangement(root);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_W1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
