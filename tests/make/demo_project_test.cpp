// The bundled demo project, data/samps/demo.vpr, is built here so it can be
// made again after a change of the project format:
//   VELLUM_WRITE_DEMO=data/samps/demo.vpr build/tests/test_make --gtest_filter=DemoProject.*
// The checks below hold for the bundled file as for a fresh one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../platform/scratch_folder.h"
#include "../project/project_builder.h"
#include "project/clip.h"
#include "make/export_job.h"
#include "compose/composite_cache.h"
#include "make/make_job.h"
#include "platform/stop_token.h"
#include "plugin/plugin_interface.h"
#include "plugin/plugin_loader.h"
#include "platform/paths.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "project/project_file.h"
#include "render/effect_factory.h"

namespace vellum {
namespace {

constexpr int kDemoLength = 6000;

constexpr char kDemoSound[] = "demo-tone.wav";

// A soft arpeggio, 22050 Hz mono: each note a decaying sine.
void WriteDemoSound(const std::string& path) {
    // 22050 * 6000 / 1000 gives 132300 samples. Each note lasts 22050 * 3 / 8 = 8268 samples in
    // integer arithmetic, and the four notes repeat in turn.
    constexpr int kRate = 22050;
    constexpr int kSamples = kRate * kDemoLength / 1000;
    constexpr double kNotes[] = {523.25, 659.25, 783.99, 1046.50};
    constexpr int kNoteSamples = kRate * 3 / 8;
    std::vector<std::int16_t> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const int in_note = i % kNoteSamples;
        const double f = kNotes[(i / kNoteSamples) % 4];
        const double t = static_cast<double>(in_note) / kRate;
        // The peak of 9000, shrinking with the exponential decay, stays inside the int16 range.
        samples[i] = static_cast<std::int16_t>(9000.0 * std::exp(-4.0 * t) *
                                               std::sin(2 * M_PI * f * t));
    }
    // WAV header fields are little-endian, so values are written byte by byte, lowest byte first.
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // 132300 samples of two bytes give 264600 data bytes. The 36 added for the RIFF size covers
    // "WAVE", the 24-byte fmt chunk and the 8-byte data chunk header.
    const std::uint32_t data_bytes = kSamples * 2;
    // The fmt chunk holds PCM format 1, one channel, the rate, a byte rate of rate * 2, a block
    // align of 2 and 16 bits per sample.
    std::string file = "RIFF" + le32(36 + data_bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                       le32(kRate) + le32(kRate * 2) + le16(2) + le16(16) + "data" +
                       le32(data_bytes);
    for (std::int16_t v : samples)
        file += le16(static_cast<std::uint16_t>(v));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // OpenMedia reads it.
    std::ofstream(path, std::ios::binary) << file;
}

// 320 x 240 at 15 fps, 6 s:
//   layer 2  a gradient behind everything
//   layer 1  a second gradient in a frame, its rectangle flying from the top
//            left corner to the bottom right, growing on the way, with a
//            sink shadow
//   layer 0  the title text, rising into the lower third from 1 s on
//   a sound, kept beside the project and named relative to it
// `folder` is where the project goes, with its "/" (empty: here).
void BuildDemo(Clip& root, const std::string& folder) {
    ASSERT_TRUE(SetVideoFormat(root, 82));
    root.SetRange(0, kDemoLength);
    ASSERT_TRUE(SetHeaderText(root.header().title, "Vellum demo"));
    ASSERT_TRUE(SetHeaderText(root.header().author, "Vellum"));

    Clip* back = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*back, kClipTypeGradient));
    back->SetRange(0, kDemoLength);
    back->header().track = 2;

    Clip* box = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*box, kClipTypeGradient));
    box->SetRange(0, kDemoLength);
    box->header().track = 1;
    // Key frames at 0, 3000 and 6000 ms move the box diagonally and grow it.
    EXPECT_TRUE(SetDestinationRect(*box, 0, {0.05, 0.05, 0.30, 0.30}));
    EXPECT_TRUE(SetDestinationRect(*box, 3000, {0.30, 0.20, 0.70, 0.60}));
    EXPECT_TRUE(SetDestinationRect(*box, kDemoLength, {0.50, 0.45, 0.95, 0.95}));
    ASSERT_TRUE(box->AppendVideoEffect(CreateVideoEffect(effect_type::kFrameStyle1, *box)));
    ASSERT_TRUE(box->AppendVideoEffect(CreateVideoEffect(effect_type::kSinkShadow, *box)));

    Clip* title = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*title, kClipTypeText));
    ASSERT_TRUE(SetHeaderText(title->header().name, "Vellum"));
    title->SetRange(1000, kDemoLength - 1000);
    // The title's first rectangle reaches past the bottom of the frame (1.13), and the second
    // lifts it into the lower third.
    EXPECT_TRUE(SetDestinationRect(*title, 0, {0.1, 0.80, 0.9, 1.13}));
    EXPECT_TRUE(SetDestinationRect(*title, 1500, {0.1, 0.62, 0.9, 0.95}));

    WriteDemoSound(folder + kDemoSound);
    Clip* sound = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*sound, folder + kDemoSound));
    sound->SetRange(0, kDemoLength);
    // The media path is replaced by the bare file name after opening, so the saved project names
    // the sound relative to its own folder.
    ASSERT_TRUE(SetHeaderText(sound->header().media_path, kDemoSound));

    root.Apply();
}

void SaveDemo(const std::string& path) {
    Clip root(nullptr, nullptr, nullptr);
    // FolderPart keeps the trailing "/", so the sound is written beside the project.
    BuildDemo(root, FolderPart(path));
    ASSERT_TRUE(test::SaveToFile(root, path));
}

struct CountingExport : ExportPlugin {
    CountingExport() { InitExportPlugin(this, &ExportPluginTable<CountingExport>::kTable); }
    bool Begin(void*) { return true; }
    bool End() { return true; }
    bool ShowOptions(void*) { return true; }
    bool WriteVideo(int, const FrameAccess& f) {
        ++pictures;
        std::uint64_t sum = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                sum = sum * 31 + f.pixels[y * f.pitch + x];
        // Each picture is compared only with the one before. The first one counts as distinct
        // unless its sum happens to be 0, the starting value of last.
        distinct += sum != last;
        last = sum;
        return true;
    }
    bool WriteAudio(int, const std::uint8_t*, int) { return true; }
    bool CanExport(bool, bool) { return true; }
    const char* FileExtension(bool, bool) { return ".cnt"; }
    int pictures = 0;
    int distinct = 0; // pictures unlike the one before
    std::uint64_t last = 0;
};

const std::string kBundledDemo = std::string(VELLUM_FIXTURES) + "/../../data/samps/demo.vpr";

void LoadProject(const std::string& path, Clip& root) {
    // kWhole demands that the file was read completely, not just in part.
    ASSERT_EQ(ReadProjectFile(path, root), ProjectRead::kWhole) << path;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckMakes(const std::string& path) {
    Clip root(nullptr, nullptr, nullptr);
    LoadProject(path, root);
    // The four clips are the back gradient, the box, the title and the sound.
    EXPECT_EQ(root.clip_count(), 4);
    EXPECT_EQ(root.GetLength(), kDemoLength);
    bool audio = false;
    bool video = false;
    FindMakeContent(root, &audio, &video);
    EXPECT_TRUE(video);
    EXPECT_TRUE(audio);

    CountingExport plugin;
    MakeSettings s;
    s.plugin = &plugin;
    s.output_file = "demo.cnt";
    s.video_present = true;
    s.end_ms = kDemoLength;
    // 6000 ms at 2 frames per second gives 12 pictures.
    s.frames_per_second = 2;
    StopToken stop;
    CompositeCache cache;
    const MakeResult r = RunMake(root, s, stop, cache);
    EXPECT_TRUE(r.made);
    EXPECT_EQ(plugin.pictures, 12);
    // The key-framed rectangle moves all the way: no two frames alike.
    EXPECT_EQ(plugin.distinct, 12);
}

TEST(DemoProject, AFreshDemoLoadsAndMakes) {
    testing_support::ScratchFolder folder;
    const std::string path = folder / "demo.vpr";
    SaveDemo(path);
    CheckMakes(path);
    // The demo is written to the given path only after a fresh copy has passed the checks.
    if (const char* target = std::getenv("VELLUM_WRITE_DEMO"))
        SaveDemo(target);
}

TEST(DemoProject, TheBundledDemoLoadsAndMakes) {
    CheckMakes(kBundledDemo);
}

// Encoding overlapped with compositing must not change a byte of the file.
TEST(DemoProject, BothMakeModesWriteTheSameFile) {
    testing_support::ScratchFolder folder;
    Clip root(nullptr, nullptr, nullptr);
    LoadProject(kBundledDemo, root);
    PluginLists plugins;
    // The first export of mediaout.so writes the file both times.
    ASSERT_TRUE(plugins.LoadPlugin(std::string(VELLUM_PLUGINS) + "mediaout.so"));
    ASSERT_FALSE(plugins.exports().empty());
    bool audio = false;
    bool video = false;
    FindMakeContent(root, &audio, &video);

    // Indexed by the pipelined flag: 0 for one thread, 1 for overlapped.
    std::string files[2];
    for (const bool pipelined : {false, true}) {
        MakeSettings s;
        s.plugin = plugins.exports()[0].instance;
        s.output_file = folder / (pipelined ? "overlapped.avi" : "one-thread.avi");
        s.video_present = video;
        s.audio_present = audio;
        s.end_ms = 2000;
        // 2000 ms at 15 frames per second gives the 30 frames checked below.
        s.frames_per_second = 15;
        s.pipelined = pipelined;
        StopToken stop;
    CompositeCache cache;
    const MakeResult r = RunMake(root, s, stop, cache);
        ASSERT_TRUE(r.made && r.ended_well && r.write_failures == 0);
        EXPECT_EQ(r.frames_done, 30);
        files[pipelined] = FileBytes(s.output_file);
    }
    // The size check keeps two empty or truncated files from passing as equal.
    EXPECT_GT(files[0].size(), 10000u);
    EXPECT_TRUE(files[0] == files[1]) << "the files differ";
}

} // namespace
} // namespace vellum
