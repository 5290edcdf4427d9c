// A make of many video layers, as W1 but wider: a 720 x 576 output at 25 fps
// for 10 seconds, 16 layers of 720 x 576 H.264, each from a file of its own.
// The deepest layer fills the frame; the other fifteen are scaled into the
// cells of a 4 x 4 grid (the top left cell stays the background's), every
// other one at 50 % opacity, and the last four show only the left half of
// their source. The make goes into MJPEG AVI at quantizer 3 with the
// encoding overlapped with compositing the next frame.
//
// The clips come from $VELLUM_LAYER_CLIPS (l0.mp4 .. l15.mp4, at least 10 s);
// $VELLUM_DECODE_AHEAD=1 decodes the next frame's pictures ahead with the decoders'
// own threads, =0 never; unset, the make chooses (ahead, on one thread each,
// for more layers than cores).
// $VELLUM_LAYER_OUT keeps the file made (many_layers.avi) for a byte
// comparison, and $VELLUM_LAYER_PROJECT names a project file the arrangement
// is saved to (for `vellum --frame` and `--make`). bench/many_layers_make.sh prepares the clips and measures the
// wall time and how many cores were busy.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "compose/composite_cache.h"
#include "make/make_job.h"
#include "platform/paths.h"
#include "platform/stop_token.h"
#include "app/project_commands.h"
#include "plugin/plugin_loader.h"
#include "project/clip.h"
#include "project/open_media.h"
#include "make_rounds.h"
#include "w1_arrangement.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

constexpr int kLayers = 16;
constexpr int kGrid = 4;

void BM_ManyLayersMake(benchmark::State& state) {
    const std::string clips = bench::Env("VELLUM_LAYER_CLIPS");
    if (clips.empty()) {
        state.SkipWithError("VELLUM_LAYER_CLIPS is not set (bench/many_layers_make.sh sets it)");
        return;
    }
    const fs::path scratch =
        fs::temp_directory_path() / ("vellum-many-layers-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    bench::ChooseMediaFormat(scratch, "avi", "good");

    PluginLists lists;
    if (!lists.LoadPlugin(ProgramFolder() + "../plugins/mediaout.so") || lists.exports().empty()) {
        state.SkipWithError("the media plug-in was not found");
        return;
    }

    Clip root(nullptr, nullptr, nullptr);
    bench::SetUpW1Root(root);
    for (int i = 0; i < kLayers; ++i) {
        Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
        if (!OpenMedia(*clip, clips + "/l" + std::to_string(i) + ".mp4")) {
            state.SkipWithError("a clip did not open");
            return;
        }
        clip->header().track = kLayers - 1 - i;
        clip->SetRange(0, bench::kW1LengthMs);
        if (i == 0)
            continue;
        const double cell = 1.0 / kGrid;
        const double x = (i % kGrid) * cell;
        const double y = (i / kGrid) * cell;
        SetDestinationRect(*clip, 0, {x, y, x + cell, y + cell});
        if (i % 2 == 1)
            clip->variables().set_value(kStartOpacity.id, 0, -0.5);
        if (i >= kLayers - 4)
            SetSourceRect(*clip, 0, {0, 0, 0.5, 1});
    }

    const std::string project = bench::Env("VELLUM_LAYER_PROJECT");
    if (!project.empty() && !SaveProjectTo(root, project)) {
        state.SkipWithError("the project could not be saved");
        return;
    }

    const std::string kept = bench::Env("VELLUM_LAYER_OUT");
    const fs::path output = (kept.empty() ? scratch : fs::path(kept)) / "many_layers.avi";
    MakeSettings settings;
    settings.plugin = lists.exports()[0].instance;
    settings.output_file = output.string();
    settings.video_present = true;
    settings.start_ms = 0;
    settings.end_ms = bench::kW1LengthMs;
    settings.frames_per_second = bench::kW1Fps;
    const std::string ahead = bench::Env("VELLUM_DECODE_AHEAD");
    if (ahead == "1")
        settings.decode_ahead = MakeSettings::DecodeAhead::kOn;
    else if (ahead == "0")
        settings.decode_ahead = MakeSettings::DecodeAhead::kOff;

    bench::TimeMakes(state, root, settings);
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ManyLayersMake)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(bench::EnvNumber("VELLUM_LAYER_ROUNDS", 1));

} // namespace
} // namespace vellum
