// Colour and filter effects: opacity, the adjuster, the mapper and the extra
// output's mapping, the mirrors, and the convolution filters.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "effect_fixture.h"
#include "render/effects/effect_pixels.h"

namespace vellum {
namespace {

using namespace effect_type;
using test::AlphaOf;
using test::Argb;
using test::Coordinates;
using test::EffectRun;
using test::MakePicture;
using test::Picture;
using test::Uniform;

constexpr int kWidth = 7; // wide and tail paths of a row kernel

// Destination outside the rectangle equals the input.
void ExpectUntouchedOutside(const Picture& in, const Picture& out, const Rect& rect) {
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            // rect.contains decides what is inside. An ASSERT here returns only from this helper,
            // so the calling test goes on to its own checks.
            if (!rect.contains(x, y)) {
                ASSERT_EQ(out.at(x, y), in.at(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(OpacityTest, AddsTheSignedShiftToAlphaWithinTheRectangle) {
    const struct {
        double opacity;
        int alpha, expected;
    } cases[] = {
        {-1.0, 255, 0},  {-1.0, 1, 0},  {0.0, 77, 77}, {0.5, 100, 227}, {0.5, 200, 255},
        {-0.2, 100, 49}, {-0.2, 10, 0}, {1.0, 0, 255}, {0.003, 9, 9},   {0.004, 9, 10},
    };
    // Columns 1..6 of rows 0 and 1 are inside; column 0 and row 2 must stay as they were.
    const Rect rect{1, 0, kWidth, 2};
    for (const auto& c : cases) {
        EffectRun run(kOpacity);
        run.Set(104, c.opacity);
        const Picture in = Uniform(kWidth, 3, Argb(c.alpha, 1, 2, 3));
        const Picture out = run.Apply(in, rect).destination;
        ExpectUntouchedOutside(in, out, rect);
        for (int x = 1; x < kWidth; ++x)
            EXPECT_EQ(out.at(x, 1), Argb(c.expected, 1, 2, 3))
                << "opacity " << c.opacity << " alpha " << c.alpha << " column " << x;
    }
}

// Colours shift by the same truncated ×255 rule with clamping, then saturation applies, then the
// alpha shift. In the last case red 200 + 127 caps at 255, blue 100 − 127 floors at 0, and alpha 0
// + 255 becomes 255.
TEST(AdjusterTest, ShiftsThenDesaturatesThenShiftsAlpha) {
    const struct {
        double red, green, blue, saturation, opacity;
        uint32_t in, out;
    } cases[] = {
        {1, 0, 0, 1, 0, Argb(255, 0, 50, 60), Argb(255, 255, 50, 60)},
        {0, 0, 0, 0, 0, Argb(255, 255, 0, 0), Argb(255, 62, 62, 62)},  // grey 63 -> 62
        {0, 0.2, 0, 0.5, 0, Argb(9, 100, 50, 0), Argb(9, 87, 87, 37)}, // k = 128
        {0, 0, 0, 0.999, 0, Argb(9, 100, 50, 0), Argb(9, 100, 50, 0)}, // k = 1: no change
        {-1, -1, -1, 1, -0.5, Argb(200, 10, 20, 30), Argb(73, 0, 0, 0)},
        {0.5, 0, -0.5, 1, 1, Argb(0, 200, 20, 100), Argb(255, 255, 20, 0)},
    };
    for (const auto& c : cases) {
        EffectRun run(kAdjuster);
        run.Set(
            {{107, c.red}, {108, c.green}, {109, c.blue}, {240, c.saturation}, {110, c.opacity}});
        const Picture out = run.Apply(Uniform(kWidth, 1, c.in)).destination;
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(out.at(x, 0), c.out) << std::hex << c.in << " column " << std::dec << x;
    }
}

TEST(MapperTest, LinearTablesPerChannelDivideBy256) {
    const struct {
        int low_id, high_id;
        double low, high;
        uint32_t in, out;
    } cases[] = {
        // Defaults: i x 255 / 256, so 255 maps to 254 in every channel.
        {112, 113, 0, 1, Argb(255, 255, 128, 0), Argb(254, 254, 127, 0)},
        // Red inverted: 0 -> 255, 255 -> 1, 128 -> 128.
        {112, 113, 1, 0, Argb(255, 0, 0, 0), Argb(254, 255, 0, 0)},
        {112, 113, 1, 0, Argb(255, 255, 0, 0), Argb(254, 1, 0, 0)},
        {112, 113, 1, 0, Argb(255, 128, 0, 0), Argb(254, 128, 0, 0)},
        // Opacity squeezed into 0.5 .. 1: 127 + i x 128 / 256.
        {118, 119, 0.5, 1, Argb(255, 0, 0, 0), Argb(254, 0, 0, 0)},
        {118, 119, 0.5, 1, Argb(0, 0, 0, 0), Argb(127, 0, 0, 0)},
        {116, 117, 0.2, 0.2, Argb(0, 0, 0, 200), Argb(0, 0, 0, 51)},
    };
    // The mapper and the extra output must agree on every case, read at the last column. With
    // alpha squeezed into 0.5..1, 255 maps to 127 + 255 × 128 / 256 = 254 and 0 maps to 127. Equal
    // low and high ends give a constant: 0.2 × 255 = 51.
    for (int type : {kMapper, kExtraOutput})
        for (const auto& c : cases) {
            EffectRun run(type);
            run.Set({{c.low_id, c.low}, {c.high_id, c.high}});
            const Picture out = run.Apply(Uniform(kWidth, 1, c.in)).destination;
            EXPECT_EQ(out.at(kWidth - 1, 0), c.out) << "type " << type << " " << std::hex << c.in;
        }
}

TEST(MirrorTest, MirrorsColumnsOrRowsInsideTheRectangleOnly) {
    const Picture in = MakePicture(8, 7, Coordinates);
    const Rect rect{1, 1, 6, 7}; // odd width 5, even height 6
    EffectRun horizontal(kLeftSideRight);
    const Picture h = horizontal.Apply(in, rect).destination;
    EffectRun vertical(kUpSideDown);
    const Picture v = vertical.Apply(in, rect).destination;
    ExpectUntouchedOutside(in, h, rect);
    ExpectUntouchedOutside(in, v, rect);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            // Column x swaps with left + right − 1 − x. With left 1 and right 6 that pairs 1 with
            // 5 and 2 with 4, and the middle column 3 stays.
            EXPECT_EQ(h.at(x, y), in.at(rect.left + rect.right - 1 - x, y));
            EXPECT_EQ(v.at(x, y), in.at(x, rect.top + rect.bottom - 1 - y));
        }
}

// --- Convolution -------------------------------------------------------------------

using Block = std::vector<std::vector<uint32_t>>; // [column][row]

// The driver written out: the n x n block around each pixel whose source
// alpha is not 0, coordinates held to the rectangle, and the level's
// cross-fade of each colour byte.
template <class Kernel>
Picture ConvolvedByRule(const Picture& in, const Rect& rect, int n, int level, Kernel kernel) {
    Picture out = in;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            // A pixel whose source alpha is 0 is copied unchanged and never convolved.
            if (AlphaOf(in.at(x, y)) == 0)
                continue;
            Block block(n, std::vector<uint32_t>(n));
            // block[i][j] holds column i, row j, at offsets −n/2 to n/2 around the pixel. With n
            // odd the pixel is the centre, and clamping repeats the rectangle's edge rather than
            // reading beyond it.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    block[i][j] = in.at(std::clamp(x - n / 2 + i, rect.left, rect.right - 1),
                                        std::clamp(y - n / 2 + j, rect.top, rect.bottom - 1));
            const std::array<int, 3> k = kernel(block, n); // blue, green, red
            const uint32_t d = in.at(x, y);
            // Alpha is kept from the source; only the three colour bytes are cross-faded.
            uint32_t result = d & 0xFF000000u;
            // c counts bytes from the low end (0 blue, 1 green, 2 red), matching the kernel's
            // order.
            for (int c = 0; c < 3; ++c) {
                const int db = static_cast<int>((d >> (8 * c)) & 0xFF);
                result |= static_cast<uint32_t>(fx::CrossFade(k[c], db, level)) << (8 * c);
            }
            out.at(x, y) = result;
        }
    return out;
}

int Channel(uint32_t p, int c) {
    return static_cast<int>((p >> (8 * c)) & 0xFF);
}

std::array<int, 3> Average(const Block& block, int n) {
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (const auto& column : block)
            for (uint32_t p : column)
                sum += Channel(p, c);
        // Integer division truncates, so a 3 × 3 sum of 1000 gives 111.
        out[c] = sum / (n * n);
    }
    return out;
}

// Four pairs of halves per channel; a cell on the shared line is in both.
std::array<int, 3> Edges(const Block& block, int n) {
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        int pairs[4][2] = {};
        for (int i = 0; i < n; ++i)       // column
            for (int j = 0; j < n; ++j) { // row
                const int v = Channel(block[i][j], c);
                // The four splits are by row, by column, along the main diagonal and along the
                // other diagonal. With n = 5, row 2, column 2 and the diagonal cells fall in both
                // halves.
                const bool halves[4][2] = {{j <= n / 2, j >= n / 2},
                                           {i <= n / 2, i >= n / 2},
                                           {i <= j, i >= j},
                                           {n - i - 1 <= j, n - i - 1 >= j}};
                for (int d = 0; d < 4; ++d)
                    for (int h = 0; h < 2; ++h)
                        pairs[d][h] += halves[d][h] ? v : 0;
            }
        for (const auto& pair : pairs)
            total += std::abs(pair[0] - pair[1]);
    }
    // The sum over four splits and three channels is averaged over the n × n cells and capped, so
    // a total of 10000 with n = 5 gives 400 → 255.
    const int strength = std::min(total / (n * n), 255);
    return {strength, strength, strength};
}

Picture Noise(int width, int height, uint32_t seed) {
    return MakePicture(width, height, [&](int, int) {
        seed = seed * 1664525u + 1013904223u;
        // A linear congruential step runs per pixel, fixed by the seed. When the top byte is a
        // multiple of 5, about one pixel in five, alpha is masked to 0 so the skip of transparent
        // pixels gets exercised.
        return (seed >> 24) % 5 == 0 ? (seed & 0xFFFFFF) : seed;
    });
}

TEST(BlurTest, LeavesOneColourUnchangedAndDoesNothingAtLevelZero) {
    const Picture flat = Uniform(9, 6, Argb(255, 255, 128, 1));
    // The average of equal bytes is that byte, so a single colour survives any block size.
    for (double size : {3.0, 5.0, 32.0}) {
        EffectRun run(kBlur);
        run.Set(73, size);
        EXPECT_EQ(run.Apply(flat).destination, flat) << size;
    }
    const Picture noise = Noise(9, 6, 7);
    EffectRun off(kBlur);
    // Id 73 carries the block size and id 74 the level, as the rule test below sets them. Level 0
    // must leave even noise unchanged.
    off.Set({{73, 5.0}, {74, 0.0}});
    EXPECT_EQ(off.Apply(noise).destination, noise);
}

TEST(BlurTest, RectangleRepeatsItsOwnBorderNotTheSurfaces) {
    // Inside the rectangle one colour, around it another: the blur must not
    // see the outside.
    const Rect rect{2, 1, 7, 5};
    const Picture in = MakePicture(9, 6, [&](int x, int y) {
        return rect.contains(x, y) ? Argb(255, 40, 80, 120) : Argb(255, 250, 0, 0);
    });
    EffectRun run(kBlur);
    run.Set(73, 5.0);
    // Coordinates are clamped to the rectangle, so every block holds only the inside colour and
    // the output equals the input.
    EXPECT_EQ(run.Apply(in, rect).destination, in);
}

TEST(ConvolutionTest, BlurAndEdgeDetectMatchTheRuleOverSizesLevelsAndRectangles) {
    const Picture in = Noise(13, 11, 99);
    // The rectangles are the whole picture, an inner rectangle, a single column and a single row;
    // the last two leave clamping to repeat one line.
    const Rect rects[] = {{0, 0, 13, 11}, {2, 3, 11, 9}, {12, 0, 13, 11}, {0, 10, 5, 11}};
    for (int type : {kBlur, kEdgeDetect})
        for (double size : {3.0, 4.0, 5.0, 8.0, 32.0})
            for (double level : {1.0, 0.6})
                for (const Rect& rect : rects) {
                    EffectRun run(type);
                    run.Set({{73, size}, {74, level}});
                    // The block size is the size made odd: 3 → 3, 4 → 5, 8 → 9, 32 → 33.
                    const int n = static_cast<int>(size) | 1;
                    const int l = fx::ByteOf(level);
                    const Picture expected = type == kBlur
                                                 ? ConvolvedByRule(in, rect, n, l, Average)
                                                 : ConvolvedByRule(in, rect, n, l, Edges);
                    ASSERT_EQ(run.Apply(in, rect).destination, expected)
                        << "type " << type << " size " << size << " level " << level << " rect "
                        << rect.left << "," << rect.top;
                }
}

TEST(EdgeDetectTest, FlatAreasGoBlackAndASharpEdgeLightsUp) {
    // Left half black, right half white, 5 x 5 blocks at full level.
    const Picture in = MakePicture(
        12, 5, [](int x, int) { return x < 6 ? Argb(255, 0, 0, 0) : Argb(255, 255, 255, 255); });
    EffectRun run(kEdgeDetect);
    run.Set(73, 5.0);
    const Picture out = run.Apply(in).destination;
    EXPECT_EQ(out.at(0, 2), Argb(255, 0, 0, 0));
    EXPECT_EQ(out.at(11, 2), Argb(255, 0, 0, 0));
    // At x = 6 the 5 × 5 block spans black columns 4 and 5 and white columns 6..8. The column
    // split alone gives |1275 − 3825| = 2550 per channel, so 7650 / 25 = 306, capped at 255.
    EXPECT_GT(out.at(6, 2) & 0xFF, 100u);
    // Edge strength is the same in every channel, so red equals blue.
    EXPECT_EQ(out.at(6, 2) & 0xFF, (out.at(6, 2) >> 16) & 0xFF); // grey
}

} // namespace
} // namespace vellum
