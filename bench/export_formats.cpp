// Encoding speed of each export format at 720 x 576 (DV PAL), 25 frames a
// second with stereo sound: frames per second through the plug-in
// interface, as a make hands them over.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "make/export_job.h"
#include "plugin/plugin_loader.h"
#include "platform/paths.h"
#include "platform/surface.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kFps = 25;
constexpr int kFrameMs = 1000 / kFps;
// The milliseconds are multiplied by the rate before dividing by 1000, so integer division
// truncates only once.
constexpr int kSliceBytes = kFrameMs * kMakeSampleRate / 1000 * kMakeBytesPerFrame;

// The red and blue terms move with i, so every frame differs and an encoder cannot reuse the
// previous one.
void Paint(Surface& surface, int i) {
    SurfaceLock lock(surface);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            lock.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>((x + 4 * i) & 0xFF) << 16 |
                             static_cast<std::uint32_t>(y & 0xFF) << 8 |
                             static_cast<std::uint32_t>((x * y + i) & 0xFF);
}

void Encode(benchmark::State& state, const char* library, const char* file, bool video) {
    PluginLists lists;
    // Plug-ins are found relative to the program's own folder.
    const std::string folder = ProgramFolder() + "../plugins/";
    if (!lists.LoadPlugin(folder + library) || lists.exports().empty()) {
        state.SkipWithError("plug-in not found");
        return;
    }
    // Only the first export the library offers is measured.
    ExportPlugin& plugin = *lists.exports()[0].instance;
    // The process id keeps separate runs from writing into the same folder.
    const fs::path out = fs::temp_directory_path() / ("vellum-bench-" + std::to_string(getpid()));
    fs::create_directories(out);
    if (!GiveExportJob(plugin, {(out / file).string(), video, true, kWidth, kHeight, kFps}) ||
        !ExportBegin(plugin, nullptr)) {
        state.SkipWithError("the make did not begin");
        return;
    }
    auto surface = Surface::Create(kWidth, kHeight);
    // The buffer holds kSliceBytes / 2 16-bit values. The loop below writes them in pairs, the
    // same value to both stereo channels.
    std::vector<std::int16_t> sound(kSliceBytes / 2);
    long n = 0;
    int i = 0;
    bool failed = false;
    for (auto _ : state) {
        // Painting and sound generation are kept out of the timing; only the writes are measured.
        state.PauseTiming();
        if (video)
            Paint(*surface, i);
        for (std::size_t k = 0; k < sound.size(); k += 2, ++n)
            sound[k] = sound[k + 1] =
                static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * n / 44100));
        state.ResumeTiming();
        // The time advances 40 ms a frame: i = 3 gives 120.
        const int t = i * kFrameMs;
        if (video) {
            SurfaceLock lock(*surface);
            // The |= remembers any failure while the loop still runs to its end, so ExportEnd is
            // always reached.
            failed |= !ExportWriteVideo(plugin, t, FrameAccessOf(*surface));
        }
        failed |= !ExportWriteAudio(plugin, t, reinterpret_cast<const std::uint8_t*>(sound.data()),
                                    kSliceBytes);
        ++i;
    }
    // The loop's timing has ended, so finishing the file is not part of the figure.
    ExportEnd(plugin);
    if (failed)
        state.SkipWithError("a write failed: the figure would not be an encode speed");
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove_all(out, ec);
}

BENCHMARK_CAPTURE(Encode, RealMedia, "streamout.so", "out.rm", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, Mp4, "mediaout.so", "out.mp4", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, WebM, "mediaout.so", "out.webm", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, Avi, "mediaout.so", "out.avi", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, PngSequence, "mediaout.so", "out.png", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// With video false, Paint and the video write are skipped, so only the sound is encoded.
BENCHMARK_CAPTURE(Encode, WavSoundOnly, "mediaout.so", "out.wav", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vellum
