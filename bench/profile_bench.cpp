// A full skin: 1,023 translated texts plus the layout, output and skin
// element sections, read key by key and written in one go, the way the
// preference store loads and saves it.

#include "platform/profile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Translation keys run from 1 to kIds inclusive.
constexpr int kIds = 1023;

// Builds 1,023 translation keys, 20 Layout keys (300..319), and 100 sections S_540..S_639 of four
// keys each.
vellum::Profile BuildSkin() {
    vellum::Profile skin;
    for (int id = 1; id <= kIds; ++id)
        skin.SetString("Translation", std::to_string(id), "Text of string " + std::to_string(id));
    for (int id = 300; id < 320; ++id)
        skin.SetString("Layout", std::to_string(id), "1");
    for (int id = 540; id < 640; ++id) {
        std::string section = "S_" + std::to_string(id);
        skin.SetString(section, "image", "vellpat.jpg");
        skin.SetString(section, "fg", "-1");
        skin.SetString(section, "bg", "16777215");
        skin.SetString(section, "tile", "0");
    }
    return skin;
}

void BM_ParseAndReadSkin(benchmark::State& state) {
    // The text is built once outside the timing. Each iteration parses it into a fresh Profile.
    const std::string text = BuildSkin().Text();
    for (auto _ : state) {
        vellum::Profile skin;
        skin.Parse(text);
        size_t total = 0;
        // Every id is looked up in all four places, so most lookups miss. Layout hits only for
        // 300..319, S_ only for 540..639, and Output is never written at all.
        for (int id = 1; id <= kIds; ++id) {
            std::string key = std::to_string(id);
            total += skin.GetString("Translation", key, "", 1024).size();
            total += skin.GetString("Layout", key).size();
            total += skin.GetString("Output", key).size();
            total += skin.GetString("S_" + key, "tile").size();
        }
        benchmark::DoNotOptimize(total);
    }
    // Bytes processed is the parsed text's length per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndReadSkin)->Unit(benchmark::kMillisecond);

void BM_BuildAndWriteSkinText(benchmark::State& state) {
    for (auto _ : state) {
        // Building the profile and writing its text are timed together.
        std::string text = BuildSkin().Text();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BuildAndWriteSkinText)->Unit(benchmark::kMillisecond);

} // namespace
