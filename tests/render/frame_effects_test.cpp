#include "render/effects/frame_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/surface.h"
#include "surface_fixture.h"

namespace vellum::fx {
namespace {

using test::MakeSurface;
using test::Picture;
using test::Read;

constexpr uint32_t kGrey = 0x80C8C8C8u; // colour 200, alpha 128

std::vector<std::string> Names(const VarItem& item) {
    std::vector<std::string> names;
    for (int i = 0; i < item.variables().count(); ++i)
        names.emplace_back(item.variables().at(i)->name());
    return names;
}

TEST(SinkShadow, BandsDarkenTowardTheOutside) {
    // A 12 x 8 rectangle at (2, 1): n = trunc(20 x 0.25) = 5 bands.
    auto surface = MakeSurface(16, 10, [](int, int) { return kGrey; });
    {
        SurfaceLock lock(*surface);
        SinkShadow(lock.pixels(), surface->pitch(), {2, 1, 14, 9}, 0.25);
    }
    const Picture p = Read(*surface);
    const auto shaded = [](int band) {
        const uint32_t c = (200u * static_cast<uint32_t>(band * 256 / 5)) >> 8;
        return 0x80000000u | c << 16 | c << 8 | c;
    };
    EXPECT_EQ(p.at(2, 1), shaded(0));  // the corner: band 0, black
    EXPECT_EQ(p.at(13, 1), shaded(0)); // top row to the right edge
    EXPECT_EQ(p.at(2, 8), shaded(0));  // left column to the bottom
    EXPECT_EQ(p.at(3, 2), shaded(1));  // band 1 starts one in
    EXPECT_EQ(p.at(3, 1), shaded(0));  // ... the row above is still band 0
    EXPECT_EQ(p.at(6, 5), shaded(4));  // band 4's corner
    EXPECT_EQ(p.at(7, 6), kGrey);      // inside all bands
    EXPECT_EQ(p.at(13, 8), kGrey);
    EXPECT_EQ(p.at(1, 1), kGrey); // outside the rectangle
    EXPECT_EQ(p.at(2, 0), kGrey);
    EXPECT_EQ(p.at(2, 9), kGrey);
}

TEST(SinkShadow, ZeroSizeAndBandsBeyondTheRectangle) {
    auto surface = MakeSurface(6, 4, [](int, int) { return kGrey; });
    const Picture before = Read(*surface);
    {
        SurfaceLock lock(*surface);
        SinkShadow(lock.pixels(), surface->pitch(), {0, 0, 6, 4}, 0.0);
    }
    EXPECT_EQ(Read(*surface), before);
    {
        // Size 1 asks for w + h = 10 bands on a rectangle 4 rows high: the
        // bands stay inside it and the padding is untouched.
        SurfaceLock lock(*surface);
        SinkShadow(lock.pixels(), surface->pitch(), {0, 0, 6, 4}, 1.0);
    }
    const Picture p = Read(*surface);
    EXPECT_EQ(p.at(5, 3), 0x803B3B3Bu); // band 3: f = 76, 200 x 76 >> 8 = 59
    EXPECT_EQ(p.at(6, 0), test::kPadding);
}

struct FrameCase {
    const char* what;
    double shading;
    uint32_t top_left;
    uint32_t bottom_right;
};

TEST(FrameStyle1, ShadingOfTheSides) {
    const FrameCase cases[] = {
        {"no shading", 0.0, 0xF0406080u, 0xF0406080u},
        {"full", 1.0, 0xF0000000u, 0xF0FFFFFFu},
        {"full, swapped", -1.0, 0xF0FFFFFFu, 0xF0000000u},
        // k = 127: (0 x 127 + 64 x 128) / 255 rounded = 32, and so on.
        {"half", 0.5, 0xF0203040u, 0xF09FAFBFu},
    };
    for (const FrameCase& c : cases) {
        auto surface = MakeSurface(12, 12, [](int, int) { return 0u; });
        {
            SurfaceLock lock(*surface);
            FrameRings(lock.pixels(), surface->pitch(), {0, 0, 12, 12},
                       {0xF0406080u, 0.25, c.shading});
        }
        const Picture p = Read(*surface);
        // n = min(trunc(24 x 0.25), 4, 4) = 4 rings.
        EXPECT_EQ(p.at(5, 0), c.top_left) << c.what;  // top row
        EXPECT_EQ(p.at(0, 5), c.top_left) << c.what;  // left column
        EXPECT_EQ(p.at(11, 0), c.top_left) << c.what; // the top row runs to the corner
        EXPECT_EQ(p.at(0, 11), c.top_left) << c.what; // the left column ends the bottom row
        EXPECT_EQ(p.at(5, 11), c.bottom_right) << c.what;
        EXPECT_EQ(p.at(11, 5), c.bottom_right) << c.what;
        EXPECT_EQ(p.at(3, 3), c.top_left) << c.what; // ring 3
        EXPECT_EQ(p.at(8, 8), c.bottom_right) << c.what;
        EXPECT_EQ(p.at(4, 4), 0u) << c.what; // inside the rings
        EXPECT_EQ(p.at(7, 7), 0u) << c.what;
    }
}

TEST(FrameStyle1, RingCountIsLimitedToAThirdOfEachSide) {
    // 90 x 30 with size 0.25: trunc(120 x 0.25) = 30, limited to 30 / 3 = 10.
    auto surface = MakeSurface(90, 30, [](int, int) { return 0u; });
    {
        SurfaceLock lock(*surface);
        FrameRings(lock.pixels(), surface->pitch(), {0, 0, 90, 30}, {0xFF808080u, 0.25, 0});
    }
    const Picture p = Read(*surface);
    EXPECT_EQ(p.at(9, 15), 0xFF808080u);
    EXPECT_EQ(p.at(10, 15), 0u);
    EXPECT_EQ(p.at(45, 9), 0xFF808080u);
    EXPECT_EQ(p.at(45, 10), 0u);
    EXPECT_EQ(p.at(80, 20), 0xFF808080u);
    EXPECT_EQ(p.at(79, 19), 0u);
}

TEST(FrameStyle1, TooSmallForARingDrawsNothing) {
    auto surface = MakeSurface(8, 2, [](int, int) { return 0u; });
    const Picture before = Read(*surface);
    {
        SurfaceLock lock(*surface);
        FrameRings(lock.pixels(), surface->pitch(), {0, 0, 8, 2}, {0xFFFFFFFFu, 0.25, 0});
    }
    EXPECT_EQ(Read(*surface), before);
}

// Through the effect interface: variables in their registration order, the
// rectangle handed to apply, the frame colour from its variables.
TEST(FrameEffects, VariablesAndApply) {
    VarItem owner;
    SinkShadowEffect shadow({&owner, nullptr, nullptr});
    EXPECT_EQ(Names(shadow), (std::vector<std::string>{
                                 "IDS_EFF_RECT", "IDS_EFF_L", "IDS_EFF_T", "IDS_EFF_R", "IDS_EFF_B",
                                 "IDS_EFFECT_SWITCHES", "IDS_EFFECT_ENABLE", "IDS_EFFECT_TOGGLE",
                                 "IDS_EFFECT_VARS", "IDS_SHADOW_SIZE"}));
    FrameStyle1Effect frame({&owner, nullptr, nullptr});
    EXPECT_EQ(Names(frame),
              (std::vector<std::string>{
                  "IDS_EFF_RECT", "IDS_EFF_L", "IDS_EFF_T", "IDS_EFF_R", "IDS_EFF_B",
                  "IDS_EFFECT_SWITCHES", "IDS_EFFECT_ENABLE", "IDS_EFFECT_TOGGLE",
                  "IDS_COLOR_FRAME", "IDS_COLOR_FRAME_R", "IDS_COLOR_FRAME_G", "IDS_COLOR_FRAME_B",
                  "IDS_COLOR_FRAME_A", "IDS_EFFECT_VARS", "IDS_FRAME_SIZE", "IDS_FRAME_SHADING"}));

    auto source = MakeSurface(20, 20, [](int, int) { return 0xFF102030u; });
    auto destination = MakeSurface(20, 20, [](int, int) { return 0xFF102030u; });
    // Default frame: grey 0.5 (127), alpha 1, size 0.1 of a 10 x 10 rectangle: 2 rings.
    ASSERT_TRUE(frame.apply(*source, *destination, 5, 5, 15, 15, 0));
    const Picture p = Read(*destination);
    EXPECT_EQ(p.at(5, 5), 0xFF7F7F7Fu);
    EXPECT_EQ(p.at(6, 10), 0xFF7F7F7Fu);
    EXPECT_EQ(p.at(7, 10), 0xFF102030u);
    EXPECT_EQ(p.at(4, 10), 0xFF102030u);
    EXPECT_EQ(Read(*source).at(5, 5), 0xFF102030u);
}

} // namespace
} // namespace vellum::fx
