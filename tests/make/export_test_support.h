#pragma once
// Playing the host of an export plug-in: a make loop with the program's own
// frame count, frame times and sound slices, over a moving gradient and a
// sine tone, and a folder for the output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "make/export_job.h"
#include "make/make_job.h"
#include "plugin/plugin_loader.h"
#include "platform/surface.h"

namespace vellum::test {

namespace fs = std::filesystem;

class OutputFolder {
public:
    OutputFolder() {
        std::string pattern = (fs::temp_directory_path() / "vellum-export-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
    }
    ~OutputFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // Every name in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// Pixel (x, y) of frame i: a gradient that moves right with time, opaque.
inline std::uint32_t GradientPixel(int x, int y, int i) {
    const auto r = static_cast<std::uint32_t>((x + 8 * i) & 0xFF);
    const auto g = static_cast<std::uint32_t>(y & 0xFF);
    const auto b = static_cast<std::uint32_t>((x + y) / 2 & 0xFF);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// A fine texture that costs an encoder many bits.
inline std::uint32_t TexturePixel(int x, int y, int i) {
    return GradientPixel(x, y, i) ^ static_cast<std::uint32_t>((x * y + i) & 0xFF);
}

inline void PaintGradient(Surface& surface, int i, bool textured = false) {
    SurfaceLock lock(surface);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            lock.row(y)[x] = textured ? TexturePixel(x, y, i) : GradientPixel(x, y, i);
}

// Sample n of the tone: 440 Hz at half scale, the same on both channels.
inline std::int16_t ToneSample(long n) {
    return static_cast<std::int16_t>(16000.0 * std::sin(2.0 * M_PI * 440.0 * n / 44100.0));
}

struct MakeSpec {
    std::string output;
    bool video = true;
    bool audio = true;
    int width = 320;
    int height = 240;
    int fps = 15;
    int start_ms = 0;
    int length_ms = 1000;
    ExportMetaTexts meta{"A Title", "An Author", "(c) Someone"};
    bool textured = false;
};

struct MakeResult {
    bool began = false;
    bool ended = false; // the plug-in's End completed the file
    int frames = 0;
    int failed_writes = 0;
    std::vector<std::int16_t> sound; // everything handed over, interleaved
};

// The make's frame loop, as the program runs it.
inline MakeResult RunMake(ExportPlugin& plugin, const MakeSpec& setup) {
    MakeResult result;
    ExportJob job{setup.output, setup.video,  setup.audio,
                  setup.width,  setup.height, static_cast<double>(setup.fps)};
    if (!GiveExportJob(plugin, job))
        return result;
    GiveExportMetaTexts(plugin, setup.meta);
    result.began = ExportBegin(plugin, nullptr);
    const int frames = MakeFrameCount(setup.fps, setup.length_ms);
    auto surface = setup.video ? Surface::Create(setup.width, setup.height) : nullptr;
    std::vector<std::int16_t> slice;
    long sample = 0;
    for (int i = 0; result.began && i < frames; ++i) {
        const int t0 = MakeFrameTime(setup.start_ms, setup.length_ms, frames, i);
        const int t1 = MakeFrameTime(setup.start_ms, setup.length_ms, frames, i + 1);
        if (surface) {
            PaintGradient(*surface, i, setup.textured);
            SurfaceLock lock(*surface);
            if (!ExportWriteVideo(plugin, t0, FrameAccessOf(*surface)))
                ++result.failed_writes;
        }
        if (setup.audio) {
            const int bytes = MakeAudioBytes(t0, t1);
            slice.resize(static_cast<std::size_t>(bytes / 2));
            for (std::size_t k = 0; k < slice.size(); k += 2)
                slice[k] = slice[k + 1] = ToneSample(sample++);
            if (!ExportWriteAudio(plugin, t0, reinterpret_cast<const std::uint8_t*>(slice.data()),
                                  bytes))
                ++result.failed_writes;
            result.sound.insert(result.sound.end(), slice.begin(), slice.end());
        }
        ++result.frames;
    }
    if (result.began)
        result.ended = ExportEnd(plugin);
    return result;
}

// One plug-in library loaded for a test.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path) { loaded_ = lists_.LoadPlugin(path); }
    bool loaded() const { return loaded_ && !lists_.exports().empty(); }
    ExportPlugin& plugin() { return *lists_.exports()[0].instance; }
    void Unload() { lists_.UnloadPlugins(); }

private:
    PluginLists lists_;
    bool loaded_ = false;
};

} // namespace vellum::test
