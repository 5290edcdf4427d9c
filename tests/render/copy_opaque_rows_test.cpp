// CopyOpaque works four pixels at a time with a tail for the rest: every
// width and offset gives each pixel its colour with alpha 255, and nothing
// beside the rectangle changes.

#include <gtest/gtest.h>

#include "render/compose_ops.h"
#include "surface_fixture.h"

namespace vellum {
namespace {

using test::Picture;

uint32_t Mixed(int x, int y) {
    return static_cast<uint32_t>(x * 0x01234567u + y * 0x089ABCDEu);
}

TEST(CopyOpaqueRows, EveryWidthAndOffsetMakesExactlyTheRectangleOpaque) {
    for (int left = 0; left < 4; ++left) {
        for (int width = 1; width <= 13; ++width) {
            SCOPED_TRACE(std::to_string(left) + " + " + std::to_string(width));
            auto source = test::MakeSurface(20, 3, Mixed);
            auto destination = test::MakeSurface(20, 3, [](int, int) { return 0x12345678u; });
            const Picture before = test::Read(*destination);
            ASSERT_TRUE(CopyOpaque(*source, *destination, {left, 1, left + width, 2}));
            const Picture after = test::Read(*destination);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < after.pitch; ++x) {
                    const bool in = y == 1 && x >= left && x < left + width;
                    EXPECT_EQ(after.at(x, y), in ? Mixed(x, y) | 0xFF000000u : before.at(x, y))
                        << x << "," << y;
                }
        }
    }
}

} // namespace
} // namespace vellum
