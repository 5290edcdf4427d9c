#pragma once
// The timed loop of the make benchmarks: one make per round, the frames made
// counted as a rate, a failed make reported instead of timed.

#include <benchmark/benchmark.h>

#include "compose/composite_cache.h"
#include "make/make_job.h"
#include "platform/stop_token.h"

namespace vellum::bench {

inline void TimeMakes(benchmark::State& state, const Clip& root, const MakeSettings& settings) {
    int frames = 0;
    StopToken stop;
    CompositeCache cache;
    for (auto _ : state) {
        const MakeResult result = RunMake(root, settings, stop, cache);
        if (!result.made || !result.ended_well || result.write_failures != 0) {
            state.SkipWithError("the make failed");
            break;
        }
        frames += result.frames_done;
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

} // namespace vellum::bench
