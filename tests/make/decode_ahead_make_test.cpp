// The make with the next frame's pictures decoded ahead: every picture
// handed to the plug-in is the one made without, and a stop in the middle
// leaves nothing decoding.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../media/media_files.h"
#include "../platform/scratch_folder.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "make/export_job.h"
#include "make/make_job.h"
#include "media/shared_media.h"
#include "platform/stop_token.h"
#include "platform/usable_cores.h"
#include "plugin/plugin_interface.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "variables/registrations.h"

namespace vellum {
namespace {

constexpr int kFps = 25;

uint32_t ColourOf(int frame) {
    return static_cast<uint32_t>(frame * 7 % 256) << 16 | static_cast<uint32_t>(frame * 3) << 8 |
           0x20u;
}

// Keeps a checksum of every picture; can stop the make after some.
struct PictureSums : ExportPlugin {
    PictureSums() { InitExportPlugin(this, &ExportPluginTable<PictureSums>::kTable); }

    bool Begin(void*) { return true; }
    bool End() { return true; }
    bool ShowOptions(void*) { return true; }
    bool WriteVideo(int, const FrameAccess& frame) {
        uint64_t sum = 1469598103934665603ull;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                sum = (sum ^ frame.pixels[static_cast<std::ptrdiff_t>(y) * frame.pitch + x]) *
                      1099511628211ull;
        sums.push_back(sum);
        if (stop && static_cast<int>(sums.size()) == stop_after)
            stop->Request();
        return true;
    }
    bool WriteAudio(int, const std::uint8_t*, int) { return true; }
    bool CanExport(bool, bool) { return true; }
    const char* FileExtension(bool, bool) { return ".sum"; }

    std::vector<uint64_t> sums;
    StopToken* stop = nullptr;
    int stop_after = 0;
};

// Eight clips on one film and five on another, on layers of their own, some
// scaled and see-through, some starting late, one slowed down, one that
// jumps back in its media halfway, one that begins where another ended.
class DecodeAheadMake : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.mkv", "b.mkv"}) {
            test::VideoPlan video = test::VideoPlan::Steady(60, kFps, ColourOf);
            video.codec = "ffv1";
            video.pixel_format = "bgr0";
            video.width = 64;
            video.height = 48;
            video.time_base_den = kFps;
            ASSERT_TRUE(test::WriteMedia(folder_ / name, "matroska", &video, nullptr));
        }
        ASSERT_TRUE(SetVideoFormat(root_, 80)); // 160 x 120
        root_.SetRange(0, 2000);
        for (int i = 0; i < 12; ++i) {
            Clip* clip = root_.AppendClip(std::make_unique<Clip>(nullptr));
            ASSERT_TRUE(OpenMedia(*clip, folder_ / (i < 8 ? "a.mkv" : "b.mkv")));
            clip->header().track = 12 - i;
            const double x = (i % 4) * 0.25;
            const double y = (i / 4) * 0.33;
            clip->SetRange(i % 3 == 2 ? 400 : 0, 2000);
            ASSERT_TRUE(SetDestinationRect(*clip, 0, {x, y, x + 0.4, y + 0.4}));
            if (i % 2)
                clip->variables().set_value(kStartOpacity.id, 0, -0.5);
        }
        // Half speed: the media time runs at half the clip's (its frames
        // repeat); another goes back to the start of its media halfway.
        root_.clip(5)->variables().set_value(kClipTimeMapper.id, 0, 0);
        root_.clip(5)->variables().set_value(kClipTimeMapper.id, 2000, 0.4);
        VariableTable& back = root_.clip(6)->variables();
        back.set_value(kClipTimeMapper.id, 0, 0);
        back.set_value(kClipTimeMapper.id, 999, 0.4);
        back.set_value(kClipTimeMapper.id, 1000, 0);
        back.set_value(kClipTimeMapper.id, 2000, 0.4);
        // One that ends, and one on the same film that begins after it.
        root_.clip(9)->SetRange(0, 1000);
        Clip* second = root_.AppendClip(std::make_unique<Clip>(nullptr));
        ASSERT_TRUE(OpenMedia(*second, folder_ / "b.mkv"));
        second->header().track = 0;
        second->SetRange(1040, 900);
        ASSERT_TRUE(SetDestinationRect(*second, 0, {0.5, 0.5, 1, 1}));
    }

    std::vector<uint64_t> Make(bool ahead, bool pipelined, int stop_after = 0) {
        return Make(ahead ? MakeSettings::DecodeAhead::kOn : MakeSettings::DecodeAhead::kOff,
                    pipelined, stop_after);
    }
    std::vector<uint64_t> Make(MakeSettings::DecodeAhead ahead, bool pipelined,
                               int stop_after = 0) {
        PictureSums plugin;
        StopToken stop;
        plugin.stop = stop_after ? &stop : nullptr;
        plugin.stop_after = stop_after;
        MakeSettings s;
        s.plugin = &plugin;
        s.output_file = folder_ / "out.sum";
        s.start_ms = 0;
        s.end_ms = 2000;
        s.frames_per_second = kFps;
        s.video_present = true;
        s.pipelined = pipelined;
        s.decode_ahead = ahead;
        CompositeCache cache;
        const MakeResult r = RunMake(root_, s, stop, cache);
        EXPECT_TRUE(r.made);
        EXPECT_EQ(r.stopped, stop_after != 0);
        // Nothing decodes on for a make that is over.
        EXPECT_EQ(CountSharedMedia().ahead_pending, 0);
        return plugin.sums;
    }

    testing_support::ScratchFolder folder_;
    Clip root_{nullptr, nullptr, nullptr};
};

TEST_F(DecodeAheadMake, EveryPictureIsTheOneMadeWithoutDecodingAhead) {
    const std::vector<uint64_t> plain = Make(false, false);
    ASSERT_EQ(plain.size(), 50u);
    const int64_t drawn = CountSharedMedia().drawn_ahead;
    for (const bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "overlapped" : "one thread");
        const std::vector<uint64_t> ahead = Make(true, pipelined);
        ASSERT_EQ(ahead.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(ahead[i], plain[i]) << "frame " << i;
    }
    EXPECT_GT(CountSharedMedia().drawn_ahead, drawn);
}

// Thirteen layers are more than the cores of the machines this runs on: the
// make decodes ahead by itself, with decoders of one thread each, and every
// picture is still the one made without.
TEST_F(DecodeAheadMake, MoreLayersThanCoresDecodeAheadByThemselves) {
    const std::vector<uint64_t> plain = Make(false, false);
    const int64_t drawn = CountSharedMedia().drawn_ahead;
    const std::vector<uint64_t> chosen = Make(MakeSettings::DecodeAhead::kAuto, true);
    ASSERT_EQ(chosen.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(chosen[i], plain[i]) << "frame " << i;
    if (UsableCores() < PictureLayersAt(root_, 0))
        EXPECT_GT(CountSharedMedia().drawn_ahead, drawn);
    else
        EXPECT_EQ(CountSharedMedia().drawn_ahead, drawn);
}

TEST_F(DecodeAheadMake, AStopInTheMiddleLeavesNothingDecoding) {
    const std::vector<uint64_t> plain = Make(false, false);
    for (const int stop_after : {1, 7, 26}) {
        for (const bool pipelined : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stop after " << stop_after
                                            << (pipelined ? " overlapped" : " one thread"));
            const std::vector<uint64_t> made = Make(true, pipelined, stop_after);
            ASSERT_EQ(made.size(), static_cast<std::size_t>(stop_after));
            for (std::size_t i = 0; i < made.size(); ++i)
                EXPECT_EQ(made[i], plain[i]) << "frame " << i;
        }
    }
    // And the make after a stopped one starts from the pictures it asks for.
    const std::vector<uint64_t> again = Make(true, true);
    EXPECT_EQ(again, plain);
}

} // namespace
} // namespace vellum
