// The make of arrangement W1 from three H.264 clips into a file: MJPEG AVI
// at quantizer 3 ("Good") and H.264 MP4 with x264's ultrafast preset
// ("Draft"), each made once with the picture handed to the plug-in on the
// make's own thread and once with the encoding overlapped with compositing
// the next frame.
//
// The clips come from $VELLUM_W1_CLIPS (bg.mp4, c2.mp4, c3.mp4, 720 x 576,
// 25 fps, at least 10 s); the files made go to $VELLUM_W1_OUT when it is set,
// named <format>-<mode>.<ext>, so that both modes can be compared byte for
// byte. bench/w1_make_ffmpeg.sh prepares all of it and runs FFmpeg beside.
//
// $VELLUM_W1_LENGTH_MS makes a longer arrangement (the clips must be as long)
// and $VELLUM_W1_ROUNDS sets the makes per case (3): bench/make_memory.sh
// compares the peak memory of a short and a long make that way.
// $VELLUM_W1_SIZE_ID sets the output size by its id (881 for 1920 x 1080,
// with 1080p clips): bench/w1_make_hd_ffmpeg.sh and bench/make_memory_hd.sh.
// $VELLUM_W1_PROJECT names a project file W1 is saved to (for `vellum
// --frame` and `--make`).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "project/clip.h"
#include "compose/composite_cache.h"
#include "make/make_job.h"
#include "platform/stop_token.h"
#include "app/project_commands.h"
#include "plugin/plugin_loader.h"
#include "platform/paths.h"
#include "project/open_media.h"
#include "make_rounds.h"
#include "w1_arrangement.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

struct Format {
    const char* name;
    const char* extension;
    const char* quality; // as the media plug-in saves its dialog's choice
};

constexpr Format kFormats[] = {{"avi", ".avi", "good"}, {"mp4", ".mp4", "draft"}};

Clip* OpenClip(Clip& root, const std::string& path) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
    return OpenMedia(*clip, path) ? clip : nullptr;
}

void BM_W1Make(benchmark::State& state) {
    const Format& format = kFormats[state.range(0)];
    const bool pipelined = state.range(1) != 0;
    const std::string clips = bench::Env("VELLUM_W1_CLIPS");
    if (clips.empty()) {
        state.SkipWithError("VELLUM_W1_CLIPS is not set (bench/w1_make_ffmpeg.sh sets it)");
        return;
    }
    const fs::path scratch =
        fs::temp_directory_path() / ("vellum-w1-make-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    bench::ChooseMediaFormat(scratch, format.name, format.quality);

    PluginLists lists;
    if (!lists.LoadPlugin(ProgramFolder() + "../plugins/mediaout.so") || lists.exports().empty()) {
        state.SkipWithError("the media plug-in was not found");
        return;
    }

    const int length = bench::EnvNumber("VELLUM_W1_LENGTH_MS", bench::kW1LengthMs);
    Clip root(nullptr, nullptr, nullptr);
    bench::SetUpW1Root(root, length, bench::EnvNumber("VELLUM_W1_SIZE_ID", bench::kW1Format));
    Clip* background = OpenClip(root, clips + "/bg.mp4");
    Clip* half = OpenClip(root, clips + "/c2.mp4");
    Clip* keyed = OpenClip(root, clips + "/c3.mp4");
    if (!background || !half || !keyed) {
        state.SkipWithError("a clip did not open");
        return;
    }
    bench::ArrangeW1(*background, *half, *keyed, length);
    const std::string project = bench::Env("VELLUM_W1_PROJECT");
    if (!project.empty() && !SaveProjectTo(root, project)) {
        state.SkipWithError("the project could not be saved");
        return;
    }

    const std::string kept = bench::Env("VELLUM_W1_OUT");
    const std::string stem = std::string(format.name) + (pipelined ? "-pipelined" : "-sequential");
    const fs::path output = (kept.empty() ? scratch : fs::path(kept)) / (stem + format.extension);

    MakeSettings settings;
    settings.plugin = lists.exports()[0].instance;
    settings.output_file = output.string();
    settings.video_present = true;
    settings.start_ms = 0;
    settings.end_ms = length;
    settings.frames_per_second = bench::kW1Fps;
    settings.pipelined = pipelined;

    bench::TimeMakes(state, root, settings);
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

// Arguments: format (0 AVI, 1 MP4), pipelined (0, 1). A make is 250 frames
// unless the length is set.
BENCHMARK(BM_W1Make)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(bench::EnvNumber("VELLUM_W1_ROUNDS", 3));

} // namespace
} // namespace vellum
