// Clips that share one media file, composited together: each shows the
// picture of its own time, however the file's readers pass between them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../media/media_files.h"
#include "../platform/scratch_folder.h"
#include "../render/surface_fixture.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "media/shared_media.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/open_media.h"

namespace vellum {
namespace {

constexpr int kFps = 10; // frame i covers [100 i, 100 i + 100) ms
constexpr int kFrames = 20;

uint32_t ColourOf(int frame) {
    return 0x300000u | static_cast<uint32_t>(frame * 5) << 8 | 0x40u;
}

uint32_t ColourAt(int ms) {
    return test::Opaque(ColourOf(ms * kFps / 1000));
}

class SharedMediaComposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::VideoPlan video = test::VideoPlan::Steady(kFrames, kFps, ColourOf);
        video.codec = "ffv1";
        video.pixel_format = "bgr0";
        video.width = 16;
        video.height = 12;
        path_ = folder_ / "film.mkv";
        ASSERT_TRUE(test::WriteMedia(path_, "matroska", &video, nullptr));
        ASSERT_TRUE(SetVideoFormat(root_, 80)); // 160 x 120
        root_.SetRange(0, 3000);
    }

    // A clip of the whole film over [start, start + 2000) on the layer,
    // drawn into the given half of the output.
    Clip* AddClip(int start, int layer, double left) {
        Clip* clip = root_.AppendClip(std::make_unique<Clip>(nullptr));
        EXPECT_TRUE(OpenMedia(*clip, path_));
        clip->header().track = layer;
        clip->SetRange(start, 2000);
        EXPECT_TRUE(SetDestinationRect(*clip, 0, {left, 0, left + 0.5, 1}));
        return clip;
    }

    test::Picture Render(int t) {
        EXPECT_TRUE(CompositeRoot(root_, t, cache_));
        return test::Read(*cache_.picture(root_, kPictureOutput));
    }

    testing_support::ScratchFolder folder_;
    std::string path_;
    Clip root_{nullptr, nullptr, nullptr};
    CompositeCache cache_;
};

TEST_F(SharedMediaComposeTest, EachClipShowsItsOwnTimeOfTheSharedFile) {
    const int64_t probes = CountSharedMedia().probes;
    Clip* left = AddClip(0, 0, 0.0);
    Clip* right = AddClip(1000, 1, 0.5);
    ASSERT_TRUE(left && right && left->media() && right->media());
    EXPECT_EQ(CountSharedMedia().probes - probes, 1);

    // The film ends at 1900 ms: past it a clip keeps the last picture it
    // showed, whichever clip moved the reader meanwhile.
    const int end = left->media()->duration_ms();
    int left_shown = 0;
    int right_shown = 0;
    const auto shown = [end](int media_time, int& last) {
        if (media_time < end)
            last = media_time;
        return ColourAt(last);
    };
    // Back and forth, with one clip or both drawn, the same time twice; then
    // again with a single reader open at a time, which the clips must pass
    // between them within every frame.
    const int times[] = {1050, 1150, 1550, 1950, 1040, 2450, 350,  1250,
                         1250, 2950, 1850, 0,    1000, 1990, 1990, 1500};
    for (const SharedMediaLimits limits : {DefaultSharedMediaLimits(), SharedMediaLimits{1, 1}}) {
        SetSharedMediaLimits(limits);
        for (int t : times) {
            const test::Picture out = Render(t);
            if (t <= 2000) {
                EXPECT_EQ(out.at(40, 100), shown(MediaTimeAt(*left, t), left_shown))
                    << "left at " << t << " with " << limits.video_readers << " readers";
            }
            if (t >= 1000) {
                EXPECT_EQ(out.at(120, 100), shown(MediaTimeAt(*right, t - 1000), right_shown))
                    << "right at " << t << " with " << limits.video_readers << " readers";
            }
        }
    }
    SetSharedMediaLimits(DefaultSharedMediaLimits());
}

} // namespace
} // namespace vellum
