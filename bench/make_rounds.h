#pragma once
// What the make benchmarks share: settings from the environment, the media
// plug-in's format chosen as its options dialog would save it, and the timed
// loop (one make per round, the frames made counted as a rate, a failed make
// reported instead of timed).

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "compose/composite_cache.h"
#include "make/make_job.h"
#include "platform/stop_token.h"

namespace vellum::bench {

inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A positive number from the environment, or `fallback`.
inline int EnvNumber(const char* name, int fallback) {
    const int value = std::atoi(Env(name).c_str());
    return value > 0 ? value : fallback;
}

// The media plug-in starts from the last choice of its options dialog, kept
// under `settings_folder`.
inline void ChooseMediaFormat(const std::filesystem::path& settings_folder, const char* format,
                              const char* quality) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settings_folder.string()));
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Vellum", "mediaout");
    settings.setValue("format", format);
    settings.setValue("quality", quality);
    settings.sync();
}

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
