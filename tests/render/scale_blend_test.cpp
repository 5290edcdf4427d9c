#include "render/pixel_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "surface_fixture.h"

namespace vellum {
namespace {

using test::Coordinates;
using test::MakeSurface;
using test::Picture;
using test::Read;

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// The blend written out the long way, with true divisions.
uint32_t ReferenceBlend(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sb = (s >> shift) & 0xFF, db = (d >> shift) & 0xFF;
        out |= ((sb * a + db * (255 - a) + 127) / 255) << shift;
    }
    const uint32_t da = d >> 24;
    return out | ((a + (da * (255 - a) + 127) / 255) << 24);
}

// The scaling loop as plainly as it can be written, visiting only destination
// pixels on the destination surface and reading only source pixels on the
// source surface. 128-bit products keep huge rectangles exact.
bool ReferenceScale(const Picture& source, const Rect& sr, Picture& destination, const Rect& dr,
                    bool blend, int minimum_size) {
    const int64_t sw = int64_t{sr.right} - sr.left, sh = int64_t{sr.bottom} - sr.top;
    const int64_t dw = int64_t{dr.right} - dr.left, dh = int64_t{dr.bottom} - dr.top;
    if (sw < minimum_size || sh < minimum_size || dw < minimum_size || dh < minimum_size)
        return false;
    for (int y = std::max(dr.top, 0); y < std::min(dr.bottom, destination.height); ++y) {
        const int64_t sy = sr.top + static_cast<int64_t>((__int128{y} - dr.top) * sh / dh);
        if (sy < 0 || sy >= source.height)
            continue;
        for (int x = std::max(dr.left, 0); x < std::min(dr.right, destination.width); ++x) {
            const int64_t sx = sr.left + static_cast<int64_t>((__int128{x} - dr.left) * sw / dw);
            if (sx < 0 || sx >= source.width)
                continue;
            const uint32_t s = source.at(int(sx), int(sy));
            destination.at(x, y) = blend ? ReferenceBlend(s, destination.at(x, y)) : s;
        }
    }
    return true;
}

TEST(BlendPixelTest, MatchesTheExactSourceOverRule) {
    const struct {
        uint32_t s, d, expected;
    } cases[] = {
        {0x00FFFFFFu, 0xFF0180FEu, 0xFF0180FEu}, // alpha 0 keeps the destination
        {0x00000000u, 0x00FFFFFFu, 0x00FFFFFFu}, // also under an invisible destination
        {0xFFFFFFFFu, 0x12345678u, 0xFFFFFFFFu}, // alpha 255 copies: white stays 255
        {0xFF102030u, 0x00000000u, 0xFF102030u}, // opaque over transparent is opaque
        {0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu}, // 128: (255x128 + 127)/255 = 128, 255x127 -> 127
        {0x80FFFFFFu, 0x00000000u, 0x80808080u}, // alpha: 128 + 0
        {0x80000000u, 0x80000000u, 0xC0000000u}, // alpha: 128 + (128x127 + 127)/255 = 128 + 64
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlendPixel(c.s, c.d), c.expected) << std::hex << c.s << " over " << c.d;
        EXPECT_EQ(ReferenceBlend(c.s, c.d), c.expected) << std::hex << c.s << " over " << c.d;
    }
}

// Every (source byte, alpha) pair over every destination byte, through the
// row kernel: the source is 256 x 256 with byte x and alpha y.
TEST(ScaleBlendTest, BlendsEveryByteCombinationExactly) {
    auto source = MakeSurface(256, 256, [](int x, int y) {
        return (uint32_t(y) << 24) | (uint32_t(255 - x) << 16) | (uint32_t(x) << 8) | uint32_t(x);
    });
    const Picture s = Read(*source);
    auto destination = Surface::Create(256, 256);
    const Rect whole{0, 0, 256, 256};
    for (uint32_t d = 0; d < 256; d += 1) {
        const uint32_t dp = (d << 24) | ((255 - d) << 16) | (d << 8) | ((d * 7) & 0xFF);
        ASSERT_TRUE(fill(*destination, whole, dp));
        ASSERT_TRUE(ScaleBlend(*source, whole, *destination, whole, true));
        const Picture out = Read(*destination);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(out.at(x, y), ReferenceBlend(s.at(x, y), dp))
                    << "source " << std::hex << s.at(x, y) << " over " << dp;
    }
}

TEST(ScaleBlendTest, RectanglesNarrowerThanTwoDoNothing) {
    const Rect full{0, 0, 6, 5};
    const struct {
        Rect source, destination;
    } cases[] = {
        {{2, 0, 3, 5}, full}, // one column
        {{0, 2, 6, 3}, full}, // one row
        {full, {4, 0, 5, 5}},
        {full, {0, 1, 6, 2}},
        {{3, 0, 2, 5}, full},               // inverted
        {{kMax - 1, 0, kMin + 1, 5}, full}, // would wrap to a large width in 32 bits
    };
    for (const auto& c : cases)
        for (bool blend : {false, true}) {
            auto source = MakeSurface(6, 5, Coordinates);
            auto destination = MakeSurface(6, 5, [](int, int) { return 0x55555555u; });
            const Picture before = Read(*destination);
            EXPECT_FALSE(ScaleBlend(*source, c.source, *destination, c.destination, blend));
            EXPECT_EQ(Read(*destination), before);
        }
}

// Destination column x reads source column sx0 + (x x sw) / dw.
TEST(ScaleBlendTest, PicksTheNearestSourceColumnAndRow) {
    const struct {
        int source_size, destination_size;
        std::vector<int> picks;
    } cases[] = {
        {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}}, // twice as large
        {8, 4, {0, 2, 4, 6}},             // half as large
        {3, 5, {0, 0, 1, 1, 2}},
        {5, 3, {0, 1, 3}},
        {7, 7, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases)
        for (bool blend : {false, true}) {
            // Opaque pixels, so that blending must give the same picture.
            auto source = MakeSurface(c.source_size, c.source_size,
                                      [](int x, int y) { return 0xFF000000u | Coordinates(x, y); });
            auto destination =
                MakeSurface(c.destination_size, c.destination_size, [](int, int) { return 0u; });
            ASSERT_TRUE(ScaleBlend(*source, {0, 0, c.source_size, c.source_size}, *destination,
                                    {0, 0, c.destination_size, c.destination_size}, blend));
            const Picture out = Read(*destination);
            for (int y = 0; y < c.destination_size; ++y)
                for (int x = 0; x < c.destination_size; ++x)
                    EXPECT_EQ(out.at(x, y), 0xFF000000u | Coordinates(c.picks[x], c.picks[y]))
                        << c.source_size << " -> " << c.destination_size << " at " << x << "," << y;
        }
}

TEST(StretchTest, CopiesOnePixelRectanglesAndRefusesEmptyOnes) {
    auto source = MakeSurface(4, 4, Coordinates);
    auto destination = MakeSurface(5, 3, [](int, int) { return 0u; });
    ASSERT_TRUE(stretch(*source, {2, 1, 3, 2}, *destination, {1, 0, 4, 3}));
    const Picture out = Read(*destination);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(x, y), (x >= 1 && x < 4) ? Coordinates(2, 1) : 0u) << x << "," << y;

    EXPECT_FALSE(stretch(*source, {2, 1, 2, 2}, *destination, {0, 0, 5, 3}));
    EXPECT_FALSE(stretch(*source, {0, 0, 4, 4}, *destination, {3, 0, 1, 3}));
    EXPECT_FALSE(stretch(*destination, {0, 0, 4, 3}, *destination, {1, 0, 5, 3}));
    EXPECT_EQ(Read(*destination), out);
}

// Random rectangles, many of them partly or wholly off one surface or both,
// against the plain loop. Pitch padding is compared too, and the sanitizer
// build catches any stray access beyond the memory.
TEST(ScaleClippingTest, MatchesPlainLoopForRectanglesAnywhere) {
    std::mt19937 random(20240611);
    const int extremes[] = {kMin, kMin + 1, -(1 << 30), (1 << 30), kMax - 1, kMax};
    auto coordinate = [&](int lo, int hi) {
        if (random() % 16 == 0)
            return extremes[random() % std::size(extremes)];
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    // Far corners near the extremes saturate instead of wrapping.
    auto near = [&](int from, int lo, int hi) {
        const int64_t v = int64_t{from} + std::uniform_int_distribution<int>(lo, hi)(random);
        return static_cast<int>(std::clamp<int64_t>(v, kMin, kMax));
    };
    auto rect = [&](int w, int h) {
        Rect r{coordinate(-w, w), coordinate(-h, h), 0, 0};
        r.right = random() % 8 ? near(r.left, 1, 2 * w) : coordinate(-w, 2 * w);
        r.bottom = random() % 8 ? near(r.top, 1, 2 * h) : coordinate(-h, 2 * h);
        return r;
    };
    // Rows of one kind each: opaque, transparent, or mixed alphas, so every
    // row path of the blend is taken.
    auto alpha_for = [&](int row_kind) -> uint32_t {
        switch (row_kind) {
        case 0:
            return 255;
        case 1:
            return 0;
        default:
            return random() % 3 == 0 ? 255 : random() % 256;
        }
    };
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const int sw = 1 + random() % 19, sh = 1 + random() % 11;
        const int dw = 1 + random() % 23, dh = 1 + random() % 13;
        std::vector<int> row_kinds(sh);
        for (int& k : row_kinds)
            k = random() % 3;
        auto source = MakeSurface(sw, sh, [&](int x, int y) {
            return (alpha_for(row_kinds[y]) << 24) | (Coordinates(x, y) & 0xFFFFFF);
        });
        auto destination = MakeSurface(dw, dh, [&](int, int) { return uint32_t(random()); });
        const Rect sr = random() % 4 ? rect(sw, sh) : Rect{0, 0, sw, sh};
        const Rect dr = random() % 4 ? rect(dw, dh) : Rect{0, 0, dw, dh};
        const int kind = random() % 3; // stretch, scale copy, scale blend
        Picture expected = Read(*destination);
        const bool expected_result =
            ReferenceScale(Read(*source), sr, expected, dr, kind == 2, kind == 0 ? 1 : 2);
        const bool result = kind == 0 ? stretch(*source, sr, *destination, dr)
                                      : ScaleBlend(*source, sr, *destination, dr, kind == 2);
        const Picture out = Read(*destination);
        ASSERT_EQ(result, expected_result);
        ASSERT_EQ(out, expected) << test::CountDifferences(out, expected) << " words differ; kind "
                                 << kind << ", source " << sw << "x" << sh << " rect " << sr.left
                                 << "," << sr.top << "," << sr.right << "," << sr.bottom
                                 << ", destination " << dw << "x" << dh << " rect " << dr.left
                                 << "," << dr.top << "," << dr.right << "," << dr.bottom;
    }
}

// A destination spanning the whole integer range still maps exactly; the
// source is enlarged about a billion times, so the whole small destination
// reads one source pixel.
TEST(ScaleClippingTest, HugeRectanglesMapWithoutOverflow) {
    auto source = MakeSurface(4, 4, [](int x, int y) { return 0xFF000000u | Coordinates(x, y); });
    auto destination = MakeSurface(5, 5, [](int, int) { return 0u; });
    ASSERT_TRUE(ScaleBlend(*source, {0, 0, 4, 4}, *destination, {kMin, kMin, kMax, kMax}, true));
    const Picture out = Read(*destination);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(x, y), 0xFF000000u | Coordinates(2, 2));

    // And the other way: a huge source rectangle shrunk onto the surface.
    ASSERT_TRUE(ScaleBlend(*source, {kMin, kMin, kMax, kMax}, *destination, {0, 0, 5, 5}, false));
    EXPECT_EQ(Read(*destination),
              out); // only sources off the surface: nothing read, nothing written
}

} // namespace
} // namespace vellum
