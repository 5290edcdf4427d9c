// Arrangement W1 played in real time for its 10 seconds, as the window plays
// it: the worker composites each frame at its wall-clock time and hands it
// over, the interface thread takes it and paints the window (offscreen when
// there is no display), the sound goes to the silent sink. Reports the frames
// shown and dropped and the compositing time per frame.
//
// The clips come from $VELLUM_W1_CLIPS (bg.mp4, c2.mp4, c3.mp4, 720 x 576,
// 25 fps, at least 10 s; bg.mp4 may carry sound, which is then mixed);
// bench/w1_play.sh makes them and runs this.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "app/playback.h"
#include "app/workspace.h"
#include "platform/main_window.h"
#include "project/clip.h"
#include "project/open_media.h"
#include "w1_arrangement.h"

namespace vellum {
namespace {

// Processor time of the whole program so far (every thread), in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Clip* OpenClip(Clip& root, const std::string& path) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
    return OpenMedia(*clip, path) ? clip : nullptr;
}

QApplication& Application() {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_w1_play";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void BM_W1Play(benchmark::State& state) {
    const char* clips_env = std::getenv("VELLUM_W1_CLIPS");
    if (!clips_env || !*clips_env) {
        state.SkipWithError("VELLUM_W1_CLIPS is not set (bench/w1_play.sh sets it)");
        return;
    }
    const std::string clips = clips_env;
    Application();
    std::unique_ptr<MainWindow> window = MainWindow::Create("W1 play");
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    PlaybackFigures total;
    std::chrono::steady_clock::duration played{};
    double cpu_seconds = 0;
    {
        Workspace workspace(nullptr, nullptr, window.get());
        workspace.playback().set_sound_sink(SoundSink::kSilent);
        Clip& root = workspace.root();
        bench::SetUpW1Root(root);
        Clip* background = OpenClip(root, clips + "/bg.mp4");
        Clip* half = OpenClip(root, clips + "/c2.mp4");
        Clip* keyed = OpenClip(root, clips + "/c3.mp4");
        if (!background || !half || !keyed) {
            state.SkipWithError("a clip did not open");
            return;
        }
        bench::ArrangeW1(*background, *half, *keyed);
        root.SetTime(0);

        for (auto _ : state) {
            root.SetTime(0);
            const auto began = std::chrono::steady_clock::now();
            const double cpu_began = ProcessCpuSeconds();
            if (!StartArrangementPlayback(workspace)) {
                state.SkipWithError("the playing did not start");
                break;
            }
            while (workspace.run_state() & kRunPlaying) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            played += std::chrono::steady_clock::now() - began;
            cpu_seconds += ProcessCpuSeconds() - cpu_began;
            QCoreApplication::processEvents();
            const PlaybackFigures f = workspace.playback().figures();
            total.shown += f.shown;
            total.dropped += f.dropped;
            total.composite_us += f.composite_us;
            total.composite_cpu_us += f.composite_cpu_us;
            total.composited += f.composited;
            total.worst_composite_us = std::max(total.worst_composite_us, f.worst_composite_us);
            total.sound_frames += f.sound_frames;
        }
    }
    const double seconds = std::chrono::duration<double>(played).count();
    state.counters["shown"] = static_cast<double>(total.shown);
    state.counters["dropped"] = static_cast<double>(total.dropped);
    state.counters["ms_per_frame"] =
        total.composited ? static_cast<double>(total.composite_us) / total.composited / 1000.0 : 0;
    state.counters["cpu_ms_per_frame"] =
        total.composited ? static_cast<double>(total.composite_cpu_us) / total.composited / 1000.0
                         : 0;
    state.counters["worst_ms"] = static_cast<double>(total.worst_composite_us) / 1000.0;
    state.counters["shown_fps"] = seconds > 0 ? static_cast<double>(total.shown) / seconds : 0;
    // Cores the whole program kept busy while playing: below 1 on two cores
    // leaves room for the rest of the machine.
    state.counters["cores_busy"] = seconds > 0 ? cpu_seconds / seconds : 0;
    state.counters["sound_s"] = static_cast<double>(total.sound_frames) / 44100.0;
}

BENCHMARK(BM_W1Play)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace vellum
