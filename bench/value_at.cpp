// Reading a variable's value is done for every variable of every visible clip
// and effect on every rendered frame: a binary search plus one interpolation.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "variables/registrations.h"
#include "variables/variable.h"
#include "variables/variable_table.h"

namespace vellum {
namespace {

constexpr int kKeyFrames = 10000;
constexpr int kSpacingMs = 40; // one key frame per frame at 25 fps: 400 s of curve

void FillCurve(Variable& v) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(0, 1);
    for (int i = 0; i < kKeyFrames; ++i)
        v.set_key(i * kSpacingMs, value(rng));
    v.commit();
}

std::vector<int> RandomTimes() {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> t(-1000, kKeyFrames * kSpacingMs + 1000);
    std::vector<int> times(4096);
    for (int& x : times)
        x = t(rng);
    return times;
}

void ReadValues(benchmark::State& state, std::uint32_t flags) {
    Variable v(VariableDesc{"IDS_BENCH", 900, 0, 1, 0, flags});
    FillCurve(v);
    const std::vector<int> times = RandomTimes();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.value_at(times[i]));
        i = (i + 1) & (times.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ValueAt_Linear(benchmark::State& state) {
    ReadValues(state, kVarPlain);
}
void BM_ValueAt_Hold(benchmark::State& state) {
    ReadValues(state, kVarHold);
}

// The renderer's way in: by id through a full table, the variable last.
void BM_TableValue_LastOf128(benchmark::State& state) {
    VariableTable table;
    for (int i = 0; i < VariableTable::kMaxVariables - 1; ++i)
        table.register_variable("IDS_FILL_" + std::to_string(i), 100 + i, 0, 1, 0, kNoColor,
                                kNoColor, 0);
    Variable* v = table.register_variable("IDS_BENCH", 900, 0, 1, 0, kNoColor, kNoColor, 0);
    FillCurve(*v);
    const std::vector<int> times = RandomTimes();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.value(900, times[i]));
        i = (i + 1) & (times.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ValueAt_Linear);
BENCHMARK(BM_ValueAt_Hold);
BENCHMARK(BM_TableValue_LastOf128);

} // namespace
} // namespace vellum
