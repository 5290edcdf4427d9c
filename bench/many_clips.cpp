// Opening a project of many media clips and compositing one frame of it, as
// `vellum --frame` does: N clips of 200 ms one after another on one track,
// all on one H.264 file ("one file"), or on 50 files each used by N / 50
// clips ("50 files"). Only the clips at the frame's time are drawn, so the
// cost should hardly grow with N.
//
// The media come from $VELLUM_MANY_CLIPS_MEDIA (m0.mp4 ... m49.mp4, each at
// least 10 s); bench/many_clips.sh makes them and runs every case in a
// process of its own under /usr/bin/time -v, so that the peak memory it
// reports is the case's alone.
//
// The project file is written once per case (outside the timing, each
// clip's reader closed as soon as the clip is set up); every iteration reads
// it into a new root and composites the frame at the middle clip. With
// $VELLUM_MANY_CLIPS_KEEP set, the projects are kept in that folder
// (clips-N-files-M.vpr), for `vellum --frame` and `--make` to be compared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "project/project_file.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

constexpr int kClipMs = 200;
constexpr int kFiles = 50;

std::string MediaFolder() {
    const char* value = std::getenv("VELLUM_MANY_CLIPS_MEDIA");
    return value ? value : "";
}

std::string MediaFile(int index) {
    return MediaFolder() + "/m" + std::to_string(index) + ".mp4";
}

// Writes the project of `clips` clips over `files` files; false when a clip
// did not open or the file could not be written.
bool WriteProject(const fs::path& path, int clips, int files) {
    Clip root(nullptr, nullptr, nullptr);
    constexpr int kPalFormat = 320; // 720 x 576
    constexpr int k25Fps = 135;
    SetVideoFormat(root, kPalFormat);
    SetFrameRate(root, k25Fps);
    root.SetRange(0, clips * kClipMs);
    for (int i = 0; i < clips; ++i) {
        Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
        if (!OpenMedia(*clip, MediaFile(i % files)))
            return false;
        clip->header().track = 0;
        clip->SetRange(i * kClipMs, kClipMs);
        clip->SetMedia(nullptr);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = WriteClipRecord(out, root);
    return std::fclose(out) == 0 && written;
}

// Arguments: clips, files.
void BM_OpenAndRenderFrame(benchmark::State& state) {
    const int clips = static_cast<int>(state.range(0));
    const int files = static_cast<int>(state.range(1));
    if (MediaFolder().empty()) {
        state.SkipWithError("VELLUM_MANY_CLIPS_MEDIA is not set (bench/many_clips.sh sets it)");
        return;
    }
    const char* keep = std::getenv("VELLUM_MANY_CLIPS_KEEP");
    const fs::path project =
        keep ? fs::path(keep) / ("clips-" + std::to_string(clips) + "-files-" +
                                 std::to_string(files) + ".vpr")
             : fs::temp_directory_path() /
                   ("vellum-many-clips-" + std::to_string(getpid()) + ".vpr");
    if (!WriteProject(project, clips, files)) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const int at = (clips / 2) * kClipMs + kClipMs / 2;
    double load_seconds = 0;
    for (auto _ : state) {
        Clip root(nullptr, nullptr, nullptr);
        const auto start = std::chrono::steady_clock::now();
        if (ReadProjectFile(project.string(), root) != ProjectRead::kWhole) {
            state.SkipWithError("the project did not read whole");
            break;
        }
        load_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
        CompositeCache cache;
        if (!CompositeRoot(root, at, cache) || !cache.picture(root, kPictureOutput)) {
            state.SkipWithError("the frame did not composite");
            break;
        }
    }
    std::error_code ec;
    if (!keep)
        fs::remove(project, ec);
    state.counters["load_ms_per_clip"] =
        benchmark::Counter(load_seconds * 1000.0 / clips / std::max<int64_t>(state.iterations(), 1));
}

BENCHMARK(BM_OpenAndRenderFrame)
    ->Args({1, 1})
    ->Args({100, 1})
    ->Args({500, 1})
    ->Args({500, kFiles})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
} // namespace vellum
