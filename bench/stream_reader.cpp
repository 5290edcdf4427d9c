// Reading media through the readers as the compositor and the mixer do.
//
// BM_StreamReaderVsFfmpeg reads every frame of a 10-second 720 x 576 H.264
// file in order through StreamReader into its 32-bit picture, and in the same
// iteration has the ffmpeg program decode and convert the same file on one
// thread (-threads 1 -vf format=bgra -f null); both timings include opening
// the file. The counters give both frame rates and their ratio.
//
// BM_SoundCacheTwoHours reads a two-hour sound file through a clip sound
// cache second by second and reports the resident memory before, after and
// at its peak: the cache keeps a fixed number of blocks, so the growth must
// not depend on the length.
//
// Test files are made once with the ffmpeg program under
// $TMPDIR/vellum-bench (they are not part of the repository).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/media_source.h"
#include "media/stream_reader.h"

namespace {

std::string BenchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vellum-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

// Makes `path` with the ffmpeg program unless it is there already.
bool MakeWithFfmpeg(const std::string& path, const std::string& arguments) {
    if (std::filesystem::exists(path))
        return true;
    const std::string partial = path + ".part" + std::filesystem::path(path).extension().string();
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y " + arguments + " '" + partial + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::filesystem::rename(partial, path);
    return true;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_StreamReaderVsFfmpeg(benchmark::State& state) {
    const std::string path = BenchFolder() + "/h264_720x576_10s.mp4";
    if (!MakeWithFfmpeg(path, "-f lavfi -i testsrc2=size=720x576:rate=25 -t 10 -c:v libx264 "
                              "-preset medium -pix_fmt yuv420p")) {
        state.SkipWithError("cannot make the test file with ffmpeg");
        return;
    }
    const std::string ffmpeg =
        "ffmpeg -nostdin -loglevel error -threads 1 -i '" + path + "' -vf format=bgra -f null -";
    double reader_seconds = 0, ffmpeg_seconds = 0;
    int frames = 0, seeks = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(ffmpeg.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        ffmpeg_seconds += Seconds(start);

        start = std::chrono::steady_clock::now();
        auto reader = vellum::OpenStreamReader(path);
        if (!reader || !reader->video_ready()) {
            state.SkipWithError("the reader cannot open the test file");
            return;
        }
        frames = 0;
        for (int32_t ms = 0; ms < reader->duration_ms(); ms += 40) {
            benchmark::DoNotOptimize(vellum::StreamFrameAt(*reader, ms));
            ++frames;
        }
        seeks = reader->video_seek_count();
        reader_seconds += Seconds(start);
    }
    const double n = static_cast<double>(state.iterations());
    const double reader_fps = frames * n / reader_seconds;
    const double ffmpeg_fps = frames * n / ffmpeg_seconds;
    state.counters["reader_fps"] = reader_fps;
    state.counters["ffmpeg_fps"] = ffmpeg_fps;
    state.counters["ratio"] = reader_fps / ffmpeg_fps;
    state.counters["frames"] = frames;
    state.counters["seeks"] = seeks;
}
BENCHMARK(BM_StreamReaderVsFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Resident memory now, in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void SoundThrough(benchmark::State& state, const std::string& name, const std::string& make) {
    const std::string path = BenchFolder() + "/" + name;
    if (!MakeWithFfmpeg(path, make)) {
        state.SkipWithError("cannot make the test file with ffmpeg");
        return;
    }
    const double before = ResidentMiB();
    size_t bytes = 0;
    for (auto _ : state) {
        auto media = vellum::OpenMediaFile(path);
        auto cache = media ? media->MakeSoundCache() : nullptr;
        if (!cache) {
            state.SkipWithError("no sound in the test file");
            return;
        }
        std::vector<uint8_t> stretch(cache->block_bytes());
        // One 40 ms stretch after another, as the make mixes frame by frame.
        for (int32_t ms = 0; ms + 1000 < media->duration_ms(); ms += 40)
            bytes += cache->Read(ms, 40, stretch.data(), stretch.size());
        state.counters["kind"] = static_cast<double>(media->kind());
        state.counters["seconds"] = media->duration_ms() / 1000.0;
    }
    state.counters["rss_before_mib"] = before;
    state.counters["rss_after_mib"] = ResidentMiB();
    state.counters["peak_rss_mib"] = PeakResidentMiB();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

const char kTwoHours[] = "-f lavfi -i sine=frequency=440:sample_rate=44100 -ac 2 -t 7200 ";

void BM_SoundCacheTwoHoursWav(benchmark::State& state) {
    SoundThrough(state, "sound_2h.wav", std::string(kTwoHours) + "-c:a pcm_s16le");
}
BENCHMARK(BM_SoundCacheTwoHoursWav)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_SoundCacheTwoHoursMp3(benchmark::State& state) {
    SoundThrough(state, "sound_2h.mp3", std::string(kTwoHours) + "-c:a libmp3lame -b:a 128k");
}
BENCHMARK(BM_SoundCacheTwoHoursMp3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
