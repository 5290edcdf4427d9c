// Placing one clip's frame on a PAL-sized composition: the compositor's
// innermost step, run once per visible clip per frame. The pixel operations'
// scale_blend, and the compositor's own placement with its alpha shift.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/surface.h"
#include "render/compose_ops.h"
#include "render/pixel_ops.h"

namespace {

using vellum::Rect;
using vellum::Surface;

constexpr int kWidth = 720;
constexpr int kHeight = 576;

enum class Alpha { kMixed, kOpaque };

// A frame whose alpha changes from pixel to pixel, so that no row can take
// the all-opaque or all-transparent shortcut; or an opaque one, the usual
// case for video.
std::unique_ptr<Surface> MakeFrame(int width, int height, Alpha alpha) {
    auto surface = Surface::Create(width, height);
    vellum::SurfaceLock lock(*surface);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t a =
                alpha == Alpha::kOpaque ? 255u : static_cast<uint32_t>(x * 7 + y) & 0xFF;
            row[x] = (a << 24) | (static_cast<uint32_t>(x * 2654435761u + y * 40503u) & 0xFFFFFF);
        }
    }
    return surface;
}

// Without a shift through scale_blend, with one through place_pixels.
void Run(benchmark::State& state, int source_width, int source_height, bool blend, Alpha alpha,
         int alpha_shift = 0) {
    auto source = MakeFrame(source_width, source_height, alpha);
    auto destination = MakeFrame(kWidth, kHeight, Alpha::kOpaque);
    const Rect from{0, 0, source_width, source_height};
    const Rect to{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        const bool ok =
            alpha_shift == 0
                ? vellum::ScaleBlend(*source, from, *destination, to, blend)
                : vellum::PlacePixels(*source, from, *destination, to, blend, alpha_shift);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(kWidth) * kHeight;
    state.counters["Mpx"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SameSizeBlend(benchmark::State& state) {
    Run(state, kWidth, kHeight, true, Alpha::kMixed);
}
void BM_SameSizeBlendOpaque(benchmark::State& state) {
    Run(state, kWidth, kHeight, true, Alpha::kOpaque);
}
void BM_SameSizeCopy(benchmark::State& state) {
    Run(state, kWidth, kHeight, false, Alpha::kMixed);
}
void BM_DoubleSizeBlend(benchmark::State& state) {
    Run(state, kWidth / 2, kHeight / 2, true, Alpha::kMixed);
}
void BM_DoubleSizeCopy(benchmark::State& state) {
    Run(state, kWidth / 2, kHeight / 2, false, Alpha::kMixed);
}
// A clip at partial opacity: every source alpha is lowered on the way.
void BM_PlaceSameSizeBlendShifted(benchmark::State& state) {
    Run(state, kWidth, kHeight, true, Alpha::kMixed, -64);
}
void BM_PlaceSameSizeCopyShifted(benchmark::State& state) {
    Run(state, kWidth, kHeight, false, Alpha::kMixed, -64);
}
void BM_PlaceDoubleSizeBlendShifted(benchmark::State& state) {
    Run(state, kWidth / 2, kHeight / 2, true, Alpha::kOpaque, -64);
}

BENCHMARK(BM_SameSizeBlend);
BENCHMARK(BM_SameSizeBlendOpaque);
BENCHMARK(BM_SameSizeCopy);
BENCHMARK(BM_DoubleSizeBlend);
BENCHMARK(BM_DoubleSizeCopy);
BENCHMARK(BM_PlaceSameSizeBlendShifted);
BENCHMARK(BM_PlaceSameSizeCopyShifted);
BENCHMARK(BM_PlaceDoubleSizeBlendShifted);

} // namespace
