// Key effects: which pixels lose their alpha, for the colour, chroma, channel
// and shape keys, the "Adjust With" family built on them, and Key Smoother.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effect_fixture.h"
#include "render/effects/colour_keys.h"

namespace vellum {
namespace {

using namespace effect_type;
using test::AlphaOf;
using test::Argb;
using test::EffectRun;
using test::MakePicture;
using test::Picture;
using test::Uniform;

constexpr int kRed = 38, kGreen = 39, kBlue = 40;
constexpr int kRedTol = 42, kGreenTol = 43, kBlueTol = 44;

// Seven pixels wide: four go through the wide path of a kernel, three through
// its tail, and both must agree.
constexpr int kRowWidth = 7;

// The alpha the type leaves on a uniform row of `pixel`, checking that every
// pixel of the row came out alike and that only the alpha changed.
int AlphaAfter(EffectRun& run, uint32_t pixel) {
    const test::EffectResult r = run.Apply(Uniform(kRowWidth, 1, pixel));
    EXPECT_TRUE(r.ok);
    const uint32_t first = r.destination.at(0, 0);
    for (int x = 1; x < kRowWidth; ++x)
        EXPECT_EQ(r.destination.at(x, 0), first) << "column " << x;
    EXPECT_EQ(first & 0xFFFFFF, pixel & 0xFFFFFF) << "colour changed";
    return AlphaOf(first);
}

// The compositor skips copying the picture for effects that say they work
// in place, so any effect that says so must give the same destination
// whatever the source holds.
TEST(WorksInPlace, EffectsThatSaySoNeverReadTheSource) {
    Picture picture = MakePicture(9, 5, [](int x, int y) {
        return Argb(255, (x * 37) & 255, (y * 71 + x) & 255, (x * y * 13) & 255);
    });
    picture.at(2, 1) = Argb(255, 0, 255, 0);
    picture.at(4, 3) = Argb(128, 250, 10, 10);
    const Picture garbage = Uniform(9, 5, Argb(255, 0, 255, 0));
    int claimed = 0;
    for (int type = 0; type < 1024; ++type) {
        EffectRun run(type);
        if (!run.made() || !run.effect().is_video() || !run.effect().works_in_place())
            continue;
        ++claimed;
        SCOPED_TRACE(testing::Message() << "effect type " << type);
        const test::EffectResult honest = run.Apply(picture, Rect{1, 1, 8, 4});
        auto source = Surface::Create(9, 5);
        auto destination = Surface::Create(9, 5);
        test::Write(*source, garbage);
        test::Write(*destination, picture);
        ASSERT_TRUE(run.effect().apply(*source, *destination, 1, 1, 8, 4, 0));
        EXPECT_EQ(test::Read(*destination), honest.destination);
    }
    // The keys say so; this fails if none did and the test tested nothing.
    EXPECT_GT(claimed, 0);
}

TEST(RgbKeyTest, BoxOfKeyColourPlusMinusToleranceBytesInclusive) {
    struct Case {
        uint32_t pixel;
        bool removed;
    } cases[] = {
        {Argb(255, 20, 240, 0), true},  // tolerance 0.1 is byte 25
        {Argb(255, 30, 240, 0), false}, // red outside 0..25
        {Argb(255, 25, 230, 25), true}, // every bound inclusive
        {Argb(255, 0, 229, 0), false},  // green below 255 - 25
        {Argb(255, 0, 255, 26), false}, // blue above 0 + 25
        {Argb(200, 0, 255, 0), true},   // any alpha but 0 takes part
        {Argb(0, 0, 255, 0), true},     // transparent stays transparent
    };
    for (int type : {kRgbKey, kRgbKeyInverted}) {
        EffectRun run(type);
        run.Set({{kGreen, 1.0}});
        for (const Case& c : cases) {
            const bool removed = c.removed == (type == kRgbKey);
            const int expected = removed ? 0 : AlphaOf(c.pixel);
            EXPECT_EQ(AlphaAfter(run, c.pixel), expected)
                << "type " << type << " pixel " << std::hex << c.pixel;
        }
    }
}

TEST(RgbKeyTest, ToleranceIsLimitedToTheByteRange) {
    EffectRun run(kRgbKey);
    run.Set({{kRed, 0.0},
             {kGreen, 1.0},
             {kBlue, 0.0},
             {kRedTol, 0.1},
             {kGreenTol, 0.5},
             {kBlueTol, 1.0}});
    EXPECT_EQ(AlphaAfter(run, Argb(255, 25, 128, 255)), 0);
    EXPECT_EQ(AlphaAfter(run, Argb(255, 26, 128, 255)), 255);
    EXPECT_EQ(AlphaAfter(run, Argb(255, 0, 127, 0)), 255); // 255 - 127 = 128 is the floor
}

TEST(ChromaKeyTest, ConversionTruncatesNegativeQuotientsTowardZero) {
    const struct {
        int r, g, b, y, cb, cr;
    } cases[] = {
        {255, 0, 0, 83, 89, 239},  {0, 255, 0, 143, 57, 33}, // -2295 / 32 is -71, not -72
        {0, 0, 255, 39, 239, 113}, {0, 0, 0, 16, 128, 128},  {255, 255, 255, 233, 129, 129},
    };
    for (const auto& c : cases) {
        const fx::YCrCb v = fx::ToYCrCb(c.r, c.g, c.b);
        EXPECT_EQ(v.y, c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v.cb, c.cb) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v.cr, c.cr) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ChromaKeyTest, RemovesPixelsInsideTheLumaAndChromaBox) {
    struct Case {
        uint32_t pixel;
        bool removed;
    } cases[] = {
        {Argb(255, 0, 255, 0), true},   // the key colour itself
        {Argb(255, 20, 235, 10), true}, // close in every component
        {Argb(255, 0, 128, 0), false},  // same hue, luma 64 below
        {Argb(255, 255, 0, 0), false},  // another hue
        {Argb(0, 0, 255, 0), true},     // transparent stays so
    };
    for (int type : {kChromaKey, kChromaKeyInverted}) {
        EffectRun run(type);
        run.Set({{kGreen, 1.0}});
        for (const Case& c : cases) {
            const bool removed = c.removed == (type == kChromaKey);
            EXPECT_EQ(AlphaAfter(run, c.pixel), removed ? 0 : AlphaOf(c.pixel))
                << "type " << type << " pixel " << std::hex << c.pixel;
        }
    }
}

TEST(ChannelKeyTest, DominantChannelWithTiesAndBrightnessRange) {
    const uint32_t grey = Argb(255, 100, 100, 100);
    const uint32_t orange = Argb(255, 200, 100, 50);
    const uint32_t teal = Argb(255, 0, 150, 150); // green and blue tie
    struct Case {
        int type;
        uint32_t pixel;
        bool removed;
    } cases[] = {
        {kGreenKey, grey, true}, // ties count as dominant
        {kRedKey, grey, true},
        {kBlueKey, grey, true},
        {kRedKey, orange, true},
        {kGreenKey, orange, false},
        {kGreenKey, teal, true},
        {kBlueKey, teal, true},
        {kRedKey, teal, false},
        {kBrightnessKey, orange, true},
        {kGreenKeyInverted, grey, false},
        {kGreenKeyInverted, orange, true},
        {kRedKeyInverted, orange, false},
        {kBlueKeyInverted, orange, true},
        {kBrightnessKeyInverted, orange, false},
    };
    for (const Case& c : cases) {
        EffectRun run(c.type);
        EXPECT_EQ(AlphaAfter(run, c.pixel), c.removed ? 0 : 255)
            << "type " << c.type << " pixel " << std::hex << c.pixel;
    }
}

TEST(ChannelKeyTest, BrightnessRangeUsesTheSmallerAndLargerOfTheTwoBytes) {
    // Brightness 1 = 0.5 (byte 127) above Brightness 2 = 0.2 (byte 51).
    struct Case {
        uint32_t pixel;
        bool removed;
    } cases[] = {
        {Argb(255, 100, 100, 100), true}, // Y 100
        {Argb(255, 51, 51, 51), true},    // Y 51: bounds inclusive
        {Argb(255, 127, 127, 128), true}, // Y (127 + 254 + 128) >> 2 = 127
        {Argb(255, 128, 128, 128), false}, {Argb(255, 50, 50, 50), false},
    };
    for (const Case& c : cases) {
        EffectRun run(kBrightnessKey);
        run.Set({{286, 0.5}, {287, 0.2}});
        EXPECT_EQ(AlphaAfter(run, c.pixel), c.removed ? 0 : 255) << std::hex << c.pixel;
    }
}

// --- Shape keys --------------------------------------------------------------------

struct ShapePoint {
    int x, y, alpha;
};

void ExpectShape(int type, int width, int height, const Rect& rect,
                 std::initializer_list<std::pair<int, double>> values,
                 const std::vector<ShapePoint>& points) {
    EffectRun run(type);
    run.Set(values);
    const Picture in = Uniform(width, height, Argb(255, 9, 8, 7));
    const test::EffectResult r = run.Apply(in, rect);
    ASSERT_TRUE(r.ok);
    for (const ShapePoint& p : points)
        EXPECT_EQ(AlphaOf(r.destination.at(p.x, p.y)), p.alpha)
            << "type " << type << " at " << p.x << "," << p.y;
    // Outside the rectangle nothing changes, nor does any colour inside.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!rect.contains(x, y)) {
                EXPECT_EQ(r.destination.at(x, y), in.at(x, y)) << x << "," << y;
            }
            EXPECT_EQ(r.destination.at(x, y) & 0xFFFFFF, in.at(x, y) & 0xFFFFFF);
        }
}

TEST(ShapeKeyTest, CircleOnOneHundredSquareHasRadii48And33Point9) {
    // q = 48, S = 4608: outer limit 2304 (radius 48), inner 1152 (about 33.9).
    const std::vector<ShapePoint> outside = {
        {50, 50, 255},                           // the centre
        {83, 50, 255},                           // d = 1089, inside the inner circle
        {84, 50, 254},                           // d = 1156: (2304 - 1156) x 255 / 1152
        {97, 50, 21},                            // d = 2209
        {98, 50, 0},                             // d = 2304 reaches the outer limit
        {99, 50, 0},   {0, 0, 0}, {50, 16, 254}, // the same distances vertically
        {50, 17, 255},
    };
    ExpectShape(kCircleKey, 100, 100, {0, 0, 100, 100}, {}, outside);
    const std::vector<ShapePoint> inside = {
        {50, 50, 0}, {83, 50, 0}, {84, 50, 0}, {97, 50, 233}, {98, 50, 255}, {0, 0, 255},
    };
    ExpectShape(kCircleKeyInside, 100, 100, {0, 0, 100, 100}, {}, inside);
    // The radii may come in either order: outer takes the larger.
    ExpectShape(kCircleKey, 100, 100, {0, 0, 100, 100}, {{187, 0.25}, {188, 0.5}}, outside);
}

TEST(ShapeKeyTest, ShapesAreCentredInAnOffsetRectangle) {
    // The same circle in a rectangle at (10, 4) of a larger picture.
    ExpectShape(kCircleKey, 112, 108, {10, 4, 110, 104}, {},
                {{60, 54, 255}, {94, 54, 254}, {107, 54, 21}, {108, 54, 0}, {60, 20, 254}});
}

TEST(ShapeKeyTest, OvalAndRectangleStretchTheVerticalOffsetByWidthOverHeight) {
    // 100 x 50: the oval's limits are the circle's (q = 48), the vertical
    // offset counts twice.
    ExpectShape(kOvalKeyOutside, 100, 50, {0, 0, 100, 50}, {},
                {{50, 25, 255},
                 {50, 41, 255},
                 {50, 42, 254},
                 {50, 8, 254},
                 {50, 9, 255},
                 {84, 25, 254},
                 {50, 49, 0},
                 {0, 0, 0}});
    ExpectShape(kOvalKeyInside, 100, 50, {0, 0, 100, 50}, {}, {{50, 25, 0}, {0, 0, 255}});
    // Rectangle: outer trunc(50 x 1) = 50, inner trunc(50 x 0.5) = 25.
    ExpectShape(kRectangleKeyOutside, 100, 50, {0, 0, 100, 50}, {},
                {{50, 25, 255},
                 {74, 25, 255},
                 {76, 25, 244},
                 {99, 25, 10},
                 {50, 37, 255},
                 {50, 38, 244},
                 {0, 25, 0},
                 {50, 0, 0}});
    ExpectShape(kRectangleKeyInside, 100, 50, {0, 0, 100, 50}, {},
                {{50, 25, 0}, {75, 25, 0}, {76, 25, 10}, {0, 25, 255}});
}

TEST(ShapeKeyTest, RampNeverRaisesAlpha) {
    EffectRun run(kCircleKey);
    const test::EffectResult r = run.Apply(Uniform(100, 100, Argb(30, 1, 2, 3)));
    EXPECT_EQ(AlphaOf(r.destination.at(84, 50)), 30); // ramp 254
    EXPECT_EQ(AlphaOf(r.destination.at(97, 50)), 21); // ramp 21
}

// --- Adjust With ----------------------------------------------------------------

TEST(AdjustWithTest, RgbKeyColourAdjustsAllButTheKeyColourAndExcludedTheReverse) {
    const uint32_t key = Argb(255, 0, 255, 0);
    const uint32_t other = Argb(255, 10, 20, 30);
    const Picture in = MakePicture(kRowWidth, 2, [&](int x, int) { return x % 2 ? key : other; });
    for (int type : {kRgbKeyColor, kRgbKeyColorExcluded}) {
        EffectRun run(type);
        run.Set({{kGreen, 1.0}, {107, 1.0}}); // Adjust Red +255
        const test::EffectResult r = run.Apply(in);
        ASSERT_TRUE(r.ok);
        for (int x = 0; x < kRowWidth; ++x) {
            const bool is_key = x % 2;
            const bool adjusted = is_key == (type == kRgbKeyColorExcluded);
            const uint32_t original = in.at(x, 1);
            EXPECT_EQ(r.destination.at(x, 1), adjusted ? (original | 0x00FF0000) : original)
                << "type " << type << " column " << x;
        }
    }
}

TEST(AdjustWithTest, PartialMaskAlphaBlendsByItAndDefaultsChangeNothing) {
    EffectRun run(kBrightnessColorKey); // selects pixels outside the brightness range
    run.Set({{286, 0.9}, {287, 1.0}, {107, 1.0}});
    const Picture in = MakePicture(kRowWidth, 1, [](int x, int) {
        return Argb(x == 0 ? 255 : (x == 1 ? 128 : 1), 0, 10, 20);
    });
    const test::EffectResult r = run.Apply(in);
    // Red goes from 0 to 255 by the mask alpha m: 255 x m / 255, rounded.
    EXPECT_EQ(r.destination.at(0, 0), Argb(255, 255, 10, 20));
    EXPECT_EQ(r.destination.at(1, 0), Argb(128, 128, 10, 20));
    EXPECT_EQ(r.destination.at(2, 0), Argb(1, 1, 10, 20));

    // With the adjuster at its defaults the selected pixels come out unchanged.
    EffectRun neutral(kBrightnessColorKey);
    neutral.Set({{286, 0.9}, {287, 1.0}});
    EXPECT_EQ(neutral.Apply(in).destination, in);
}

TEST(AdjustWithTest, SelectorRunsOnTheSourceAndTheDestinationKeepsItsAlpha) {
    EffectRun run(kGreenColorKey);
    run.Set({{108, -1.0}});
    const Picture in = Uniform(kRowWidth, 1, Argb(200, 0, 100, 0)); // green dominant
    const test::EffectResult r = run.Apply(in);
    EXPECT_EQ(AlphaOf(r.source.at(0, 0)), 0); // the selector removed it from the mask
    EXPECT_EQ(r.destination, in);             // so nothing was adjusted
    EffectRun excluded(kGreenColorExcluded);
    excluded.Set({{108, -1.0}});
    // Green 100 toward 0 by the mask alpha 200: (0 x 200 + 100 x 55) / 255.
    EXPECT_EQ(excluded.Apply(in).destination.at(3, 0), Argb(200, 0, 22, 0));
}

TEST(AdjustWithTest, ChromaKeyColourExcludedAdjustsExactlyThePixelsTheOtherLeaves) {
    const Picture in = MakePicture(kRowWidth, 3, [](int x, int y) {
        return (x + y) % 3 ? Argb(255, 10, 250, 5) : Argb(255, 200, 30, 90);
    });
    EffectRun plain(kChromaKeyColor);
    EffectRun excluded(kChromaKeyColorExcluded);
    plain.Set({{kGreen, 1.0}, {109, 0.5}});
    excluded.Set({{kGreen, 1.0}, {109, 0.5}});
    const Picture a = plain.Apply(in).destination;
    const Picture b = excluded.Apply(in).destination;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < kRowWidth; ++x) {
            const bool in_plain = a.at(x, y) != in.at(x, y);
            const bool in_excluded = b.at(x, y) != in.at(x, y);
            EXPECT_NE(in_plain, in_excluded) << x << "," << y;
            EXPECT_EQ(in_plain, (x + y) % 3 == 0) << x << "," << y;
        }
}

TEST(AdjustWithTest, ShapeSelectorsAdjustTheNamedSide) {
    const Picture in = Uniform(100, 100, Argb(255, 0, 0, 0));
    struct Case {
        int type;
        bool centre_adjusted;
    } cases[] = {{kCircleInside, true}, {kCircleOutside, false},  {kOvalInside, true},
                 {kOvalOutside, false}, {kRectangleInside, true}, {kRectangleOutside, false}};
    for (const Case& c : cases) {
        EffectRun run(c.type);
        run.Set({{109, 1.0}});
        const Picture out = run.Apply(in).destination;
        EXPECT_EQ(out.at(50, 50) & 0xFF, c.centre_adjusted ? 255u : 0u) << c.type;
        EXPECT_EQ(out.at(0, 0) & 0xFF, c.centre_adjusted ? 0u : 255u) << c.type;
    }
}

// --- Key Smoother --------------------------------------------------------------------

// The rule written out directly: the sum of source alpha over the window
// around each pixel, window coordinates held to the surface.
Picture SmoothedByRule(const Picture& in, const Rect& rect, int n, double level) {
    Picture out = in;
    const int half = n * n * 255 / 2;
    const int top = static_cast<int>(half + half * level);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            if (AlphaOf(in.at(x, y)) == 0)
                continue;
            int sum = 0;
            for (int dy = -(n / 2); dy <= n - 1 - n / 2; ++dy)
                for (int dx = -(n / 2); dx <= n - 1 - n / 2; ++dx)
                    sum += AlphaOf(in.at(std::clamp(x + dx, 0, in.width - 1),
                                         std::clamp(y + dy, 0, in.height - 1)));
            const int alpha =
                sum <= half ? 0 : (sum >= top ? 255 : ((sum - half) * 255) / (top - half));
            out.at(x, y) = (in.at(x, y) & 0xFFFFFF) | static_cast<uint32_t>(alpha) << 24;
        }
    return out;
}

TEST(KeySmootherTest, MatrixSizeFourUsesAFiveByFiveWindow) {
    // Opaque except column 7: at (5, 5) only a 5 x 5 window reaches it.
    const Picture in = MakePicture(
        11, 11, [](int x, int) { return x == 7 ? Argb(0, 1, 1, 1) : Argb(255, 1, 1, 1); });
    EffectRun run(kKeySmoother);
    run.Set({{73, 4.0}});
    const Picture out = run.Apply(in).destination;
    // sum 20 x 255 = 5100, half 3187, top 6374 at level 1.
    EXPECT_EQ(AlphaOf(out.at(5, 5)), (5100 - 3187) * 255 / 3187);
    EXPECT_EQ(AlphaOf(out.at(2, 5)), 255);
    EXPECT_EQ(AlphaOf(out.at(7, 5)), 0); // source alpha 0: left as it was
    EXPECT_EQ(out, SmoothedByRule(in, {0, 0, 11, 11}, 5, 1.0));
}

TEST(KeySmootherTest, MatchesTheRuleForSizesLevelsAndRectanglesAtTheEdges) {
    uint32_t seed = 12345;
    const Picture in = MakePicture(23, 17, [&](int, int) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t a = (seed >> 16) % 3 == 0 ? 0 : (seed >> 8) & 0xFF;
        return a << 24 | (seed & 0xFFFFFF);
    });
    const Rect rects[] = {{0, 0, 23, 17}, {3, 2, 20, 15}, {0, 5, 4, 17}, {22, 0, 23, 1}};
    for (double size : {3.0, 4.0, 6.9, 32.0})
        for (double level : {0.0, 0.5, 1.0})
            for (const Rect& rect : rects) {
                EffectRun run(kKeySmoother);
                run.Set({{73, size}, {74, level}});
                const int n = static_cast<int>(size) | 1;
                EXPECT_EQ(run.Apply(in, rect).destination, SmoothedByRule(in, rect, n, level))
                    << "size " << size << " level " << level << " rect " << rect.left << ","
                    << rect.top;
            }
}

} // namespace
} // namespace vellum
