// The stream reader at the large output sizes: frames come back at the
// file's own size, every row in place (the top row has the inverse colour,
// so a picture read upside down shows; every other row has the frame's
// colour, so rows read with a wrong stride show), lossless and H.264.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../platform/scratch_folder.h"
#include "media/stream_reader.h"
#include "media_files.h"
#include "platform/surface.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

// Each colour byte within `tolerance` of the expected one (lossy codecs).
bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

struct Case {
    int width, height;
    const char* codec;
    const char* pixel_format;
    const char* container;
    const char* extension;
    int tolerance;
};

TEST(LargeFrameReader, FramesComeBackAtTheirSizeWithEveryRowInPlace) {
    const Case cases[] = {
        {1280, 720, "ffv1", "bgr0", "matroska", "mkv", 0},
        {1920, 1080, "ffv1", "bgr0", "matroska", "mkv", 0},
        {3840, 2160, "ffv1", "bgr0", "matroska", "mkv", 0},
        {3840, 2160, "libx264", "yuv420p", "mp4", "mp4", 6},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.codec);
        VideoPlan plan = VideoPlan::Steady(4, 25, [](int i) { return 0x204060u + 0x100000u * i; });
        plan.codec = c.codec;
        plan.pixel_format = c.pixel_format;
        plan.width = c.width;
        plan.height = c.height;
        const std::string path =
            folder / (std::to_string(c.width) + c.codec + "." + c.extension);
        ASSERT_TRUE(WriteMedia(path, c.container, &plan, nullptr));

        auto reader = OpenStreamReader(path);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->video_ready());
        EXPECT_EQ(reader->width(), c.width);
        EXPECT_EQ(reader->height(), c.height);
        // The file ends where its last frame starts: the first three are read.
        for (int frame = 0; frame < 3; ++frame) {
            Surface* picture = StreamFrameAt(*reader, frame * 40);
            ASSERT_TRUE(picture) << frame;
            ASSERT_EQ(picture->width(), c.width);
            ASSERT_EQ(picture->height(), c.height);
            const uint32_t colour = Opaque(0x204060u + 0x100000u * frame);
            const uint32_t inverse = Opaque(~colour & 0xFFFFFFu);
            for (int x : {0, c.width / 2, c.width - 1}) {
                // Chroma shared by two rows blurs the top row of a lossy file.
                if (c.tolerance == 0) {
                    EXPECT_EQ(PixelAt(*picture, x, 0), inverse) << frame << " top " << x;
                }
                for (int y : {16, c.height / 2, c.height - 1})
                    EXPECT_TRUE(Near(PixelAt(*picture, x, y), colour, c.tolerance))
                        << frame << " at " << x << "," << y << ": " << std::hex
                        << PixelAt(*picture, x, y);
            }
        }
    }
}

} // namespace
} // namespace vellum
