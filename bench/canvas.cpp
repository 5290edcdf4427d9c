// Canvas pixel paths that run once per shown frame: the preview stretched to
// the window, a background picture tiled under the controls, skin pictures
// blended onto the window.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/canvas.h"
#include "platform/surface.h"

namespace {

using vellum::Canvas;
using vellum::Rect;
using vellum::Surface;

// Each pixel is one grey byte copied into all four channels by multiplying by 0x01010101, so alpha
// varies with the grey level. For example, x = 1 and y = 1 gives (7 + 13) & 0xFF = 20, which
// becomes 0x14141414.
std::unique_ptr<Surface> Pattern(int w, int h) {
    auto s = Surface::Create(w, h);
    vellum::SurfaceLock lock(*s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lock.row(y)[x] = static_cast<uint32_t>((x * 7 + y * 13) & 0xFF) * 0x01010101u;
    return s;
}

void BM_StretchPreviewToWindow(benchmark::State& state) {
    auto src = Pattern(320, 240);
    auto dst = Surface::Create(1024, 768);
    Canvas canvas(*dst);
    for (auto _ : state) {
        // The 320 x 240 source is stretched by 3.2 in each direction, so the item count is the
        // 786,432 destination pixels.
        canvas.Stretch(*src, Rect{0, 0, 320, 240}, Rect{0, 0, 1024, 768});
        // Without this, the writes into dst could be dropped as never read.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_StretchPreviewToWindow);

void BM_TileBackground(benchmark::State& state) {
    auto src = Pattern(64, 64);
    auto dst = Surface::Create(1024, 768);
    Canvas canvas(*dst);
    for (auto _ : state) {
        // The 64 x 64 source fills the 1024 x 768 area exactly, 16 across and 12 down, with no
        // partial tiles.
        canvas.Tile(*src, Rect{0, 0, 1024, 768}, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_TileBackground);

void BM_DrawPictureBlended(benchmark::State& state) {
    auto src = Pattern(256, 256);
    // The destination is patterned rather than fresh, so the blend mixes with varied pixels
    // underneath.
    auto dst = Pattern(1024, 768);
    Canvas canvas(*dst);
    for (auto _ : state) {
        canvas.DrawPicture(*src, Rect{0, 0, 256, 256}, Rect{0, 0, 512, 512});
        benchmark::ClobberMemory();
    }
    // Only the 512 x 512 area drawn into is counted, not the whole window.
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_DrawPictureBlended);

} // namespace
