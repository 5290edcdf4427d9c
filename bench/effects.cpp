// Every effect family over a whole PAL frame (720 x 576), made through the
// factory and applied as the compositor applies it: variables read once, then
// the row kernels. The keys and opacity sit on the reference arrangement's
// path and must stay among the fastest.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/surface.h"
#include "render/effect_factory.h"
#include "variables/var_item.h"

namespace {

using namespace vellum;
using namespace vellum::effect_type;

constexpr int kWidth = 720;
// One frame is 720 x 576 = 414,720 pixels per apply.
constexpr int kHeight = 576;

// Video-like content: smooth colour ramps with a green patch for the keys,
// opaque.
std::unique_ptr<Surface> MakeFrame() {
    auto surface = Surface::Create(kWidth, kHeight);
    SurfaceLock lock(*surface);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = lock.row(y);
        for (int x = 0; x < kWidth; ++x) {
            // The bounds are strict, so the patch covers x 201..499 and y 151..399: 299 x 249
            // pixels of (10, 240, 20).
            const bool patch = x > 200 && x < 500 && y > 150 && y < 400;
            // Red ramps across the width. At x = 719 it is 719 * 255 / 720 = 254, because of
            // integer division.
            const uint32_t r = patch ? 10 : (x * 255 / kWidth);
            const uint32_t g = patch ? 240 : (y * 255 / kHeight);
            // Blue wraps every 256 steps of x + y.
            const uint32_t b = patch ? 20 : ((x + y) & 0xFF);
            // The alpha byte is forced to 0xFF, so every pixel of both frames is opaque.
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return surface;
}

void RunEffect(benchmark::State& state, int type,
               std::initializer_list<std::pair<int, double>> values) {
    VarItem owner;
    // The owner is a local VarItem that lives for the whole run, so it outlives the effect made
    // for it.
    std::unique_ptr<Effect> effect = create_video_effect(type, &owner, nullptr, nullptr);
    // A type the factory returns null for is reported as skipped rather than crashing the run.
    if (!effect) {
        state.SkipWithError("the factory does not make this type");
        return;
    }
    // Each pair is a variable id and the value to set on it. An empty list leaves the factory's
    // values.
    for (const auto& [id, v] : values)
        effect->variables().set_value(id, 0, v);
    auto source = MakeFrame();
    auto destination = MakeFrame();
    for (auto _ : state) {
        const bool ok = effect->apply(*source, *destination, 0, 0, kWidth, kHeight, 0);
        // Keeping the result stops the call from being optimised out.
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(kWidth) * kHeight;
    // An iteration-invariant rate multiplies by iterations and divides by the elapsed time. Mpx
    // therefore reads as millions of pixels per second, with 0.41472 per apply.
    state.counters["Mpx"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    // A count of 1 per iteration gives applies, that is frames, per second.
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Keys
BENCHMARK_CAPTURE(RunEffect, RgbKey, kRgbKey, {{39, 1.0}, {42, 0.3}, {43, 0.3}, {44, 0.3}});
BENCHMARK_CAPTURE(RunEffect, ChromaKey, kChromaKey, {{39, 1.0}});
BENCHMARK_CAPTURE(RunEffect, GreenKey, kGreenKey, {});
BENCHMARK_CAPTURE(RunEffect, CircleKey, kCircleKey, {});
BENCHMARK_CAPTURE(RunEffect, RectangleKey, kRectangleKeyOutside, {});
BENCHMARK_CAPTURE(RunEffect, RgbKeyColor, kRgbKeyColor, {{39, 1.0}, {107, 0.5}, {240, 0.5}});
BENCHMARK_CAPTURE(RunEffect, CircleInside, kCircleInside, {{107, 0.5}});
// Colour
BENCHMARK_CAPTURE(RunEffect, Opacity, kOpacity, {{104, -0.5}});
BENCHMARK_CAPTURE(RunEffect, Adjuster, kAdjuster, {{107, 0.2}, {240, 0.5}, {110, -0.1}});
BENCHMARK_CAPTURE(RunEffect, Mapper, kMapper, {{112, 1.0}, {113, 0.0}});
BENCHMARK_CAPTURE(RunEffect, LeftSideRight, kLeftSideRight, {});
BENCHMARK_CAPTURE(RunEffect, UpSideDown, kUpSideDown, {});
// Filters
BENCHMARK_CAPTURE(RunEffect, Blur3, kBlur, {{73, 3.0}});
// The same type is captured twice, differing only in variable 73, so the two figures show how that
// value changes the cost.
BENCHMARK_CAPTURE(RunEffect, Blur5, kBlur, {{73, 5.0}});
BENCHMARK_CAPTURE(RunEffect, EdgeDetect5, kEdgeDetect, {{73, 5.0}});
BENCHMARK_CAPTURE(RunEffect, KeySmoother5, kKeySmoother, {{73, 5.0}});
// Geometry and patterns
BENCHMARK_CAPTURE(RunEffect, Rotator, kRotator, {{267, 30.0}});
BENCHMARK_CAPTURE(RunEffect, Wipe, kWipe, {{276, 0.2}, {283, 30.0}});
BENCHMARK_CAPTURE(RunEffect, Bubble, kBubble, {});
BENCHMARK_CAPTURE(RunEffect, BlendLoopHorizontal, kBlendLoopHorizontal, {{441, 0.3}});
BENCHMARK_CAPTURE(RunEffect, BlendLoopVertical, kBlendLoopVertical, {{441, 0.3}});
BENCHMARK_CAPTURE(RunEffect, RotateX, kRotateX, {{448, 2.0}, {455, 3.0}, {447, 1.0}});
BENCHMARK_CAPTURE(RunEffect, RotateY, kRotateY, {{454, 2.0}, {456, 3.0}, {453, 1.0}});
BENCHMARK_CAPTURE(RunEffect, SquareRoot, kSquareRoot, {{298, 0.7}, {299, -0.4}});

} // namespace
