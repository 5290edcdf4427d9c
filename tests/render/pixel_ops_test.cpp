/*
 * Tests the surface pixel operations: pitch rounding, Div255, clear, fill, alpha setting and
 * shifting, copy, tile, and how each behaves on a lost surface. Most tests build small surfaces
 * with MakeSurface and a pixel function, take a Picture snapshot with Read, and work out the
 * expected Picture by hand or with ReferenceTile. They then run the operation and compare whole
 * read-back pictures, so a stray write to any pixel fails the test. Widths such as 5 and 7 cover
 * both the four-pixel steps and the leftover tail of a row. Each operation returns a bool, and the
 * lost-surface test checks that a failure leaves both surfaces and their locks as they were.
 */
#include "render/pixel_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "surface_fixture.h"

namespace vellum {
namespace {

using test::Coordinates;
using test::kPadding;
using test::MakeSurface;
using test::Picture;
using test::Read;

// Pitch is counted in pixels and rounded up to a multiple of four: width 161 and width 163 both
// give 164, while 160 stays 160.
TEST(SurfaceTest, PitchIsWidthRoundedUpToFourPixels) {
    const struct {
        int width, pitch;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {160, 160}, {161, 164}, {163, 164}};
    for (const auto& c : cases) {
        auto surface = Surface::Create(c.width, 3);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->width(), c.width);
        EXPECT_EQ(surface->height(), 3);
        EXPECT_EQ(surface->pitch(), c.pitch) << "width " << c.width;
    }
}

// The formula rounds to the nearest integer: x = 127 gives 254 / 255 = 0, and x = 128 gives 255 /
// 255 = 1. All 65536 inputs are checked, so any shortcut formula must match exactly.
TEST(Div255Test, EqualsRoundedDivisionForEverySixteenBitValue) {
    for (uint32_t x = 0; x <= 0xFFFF; ++x)
        ASSERT_EQ(Div255(x), (x + 127) / 255) << x;
}

TEST(ClearTest, ZeroesEveryByteOfEveryPixel) {
    auto s = MakeSurface(5, 3, Coordinates);
    ASSERT_TRUE(ClearSurface(*s));
    const Picture after = Read(*s);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(after.at(x, y), 0u);
}

// Fill returns false only for an empty or inverted rectangle, and then no pixel changes. A
// rectangle lying wholly off the surface still returns true and fills nothing. In the extreme
// case, right minus left does not fit in an int, yet only the surface part is filled.
TEST(FillTest, FillsOnlyTheRectanglePartThatLiesOnTheSurface) {
    const struct {
        Rect rect;
        bool result;
    } cases[] = {
        {{1, 1, 4, 3}, true},
        {{-3, -2, 2, 2}, true},         // over the top left corner
        {{3, 2, 40, 40}, true},         // past right and bottom
        {{-100, -100, 100, 100}, true}, // covers everything
        {{6, 0, 9, 4}, true},           // wholly off the surface
        {{std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 2}, true},
        {{2, 2, 2, 3}, false}, // empty
        {{3, 1, 1, 3}, false}, // inverted
    };
    // The expected picture is built only when the call should succeed, so a failing fill must
    // leave the surface untouched.
    for (const auto& c : cases) {
        auto s = MakeSurface(5, 4, Coordinates);
        Picture expected = Read(*s);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                if (c.result && c.rect.contains(x, y))
                    expected.at(x, y) = 0x12345678u;
        EXPECT_EQ(fill(*s, c.rect, 0x12345678u), c.result);
        EXPECT_EQ(Read(*s), expected) << "rect " << c.rect.left << "," << c.rect.top << ","
                                      << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(SetAlphaTest, ReplacesOnlyTheAlphaByte) {
    // Seven wide: one four-pixel step and a three-pixel tail in every row.
    for (int alpha : {0, 1, 128, 255}) {
        auto s = MakeSurface(7, 2, Coordinates);
        Picture expected = Read(*s);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 7; ++x)
                expected.at(x, y) = (expected.at(x, y) & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
        ASSERT_TRUE(SetAlpha(*s, static_cast<uint8_t>(alpha)));
        EXPECT_EQ(Read(*s), expected) << "alpha " << alpha;
    }
}

TEST(ShiftAlphaTest, AddsTruncatedAmountAndSaturates) {
    // The alphas include both ends, 0 and 255, so saturation is seen in both directions.
    const int alphas[] = {0, 1, 2, 100, 127, 128, 200, 254, 255};
    const int n = static_cast<int>(std::size(alphas));
    const struct {
        double v;
        std::function<int(int)> expected;
    } cases[] = {
        {0.003, [](int a) { return a; }}, // trunc(0.768) is 0
        {-0.003, [](int a) { return a; }},
        {0.004, [](int a) { return std::min(a + 1, 255); }}, // trunc(1.0244) is 1
        {-0.004, [](int a) { return std::max(a - 1, 0); }},
        {0.5, [](int a) { return std::min(a + 128, 255); }},
        {-0.5, [](int a) { return std::max(a - 128, 0); }},
        {1.0, [](int) { return 255; }},
        {-1.0, [](int) { return 0; }},
        {1e300, [](int) { return 255; }},
        {-std::numeric_limits<double>::infinity(), [](int) { return 0; }},
        {std::nan(""), [](int a) { return a; }},
    };
    for (const auto& c : cases) {
        // Column x carries alphas[x] with its colour from Coordinates, so every alpha is tried on
        // two rows.
        auto s = MakeSurface(n, 2, [&](int x, int y) {
            return (uint32_t(alphas[x]) << 24) | (Coordinates(x, y) & 0x00FFFFFFu);
        });
        Picture expected = Read(*s);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < n; ++x)
                expected.at(x, y) =
                    (expected.at(x, y) & 0x00FFFFFFu) | (uint32_t(c.expected(alphas[x])) << 24);
        EXPECT_TRUE(ShiftAlpha(*s, c.v));
        EXPECT_EQ(Read(*s), expected) << "v " << c.v;
    }
}

// An amount that truncates to a step of zero returns true without locking, so the lost flag has no
// effect. An amount of 0.004 gives a step of 1, so the surface must be locked and the call fails.
TEST(ShiftAlphaTest, ZeroAmountDoesNotLockTheSurface) {
    auto s = MakeSurface(4, 1, Coordinates);
    s->set_lost(true);
    EXPECT_TRUE(ShiftAlpha(*s, 0.003));
    EXPECT_FALSE(ShiftAlpha(*s, 0.004));
}

// The overlap of a 6 x 3 source and a 4 x 5 destination is 4 x 3. Destination rows 3 and 4 keep
// 0x01020304, and source columns 4 and 5 are ignored.
TEST(CopyTest, CopiesTheCommonSizeOnly) {
    auto source = MakeSurface(6, 3, Coordinates);
    auto destination = MakeSurface(4, 5, [](int, int) { return 0x01020304u; });
    Picture expected = Read(*destination);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            expected.at(x, y) = Coordinates(x, y);
    ASSERT_TRUE(CopySurface(*source, *destination));
    EXPECT_EQ(Read(*destination), expected);

    const Picture before = Read(*source);
    // Copying a surface onto itself succeeds and changes nothing.
    EXPECT_TRUE(CopySurface(*source, *source));
    EXPECT_EQ(Read(*source), before);
}

// Reference tiling: every pixel of the rectangle on the surface takes the
// source pixel at its offset from the origin, wrapped.
Picture ReferenceTile(const Picture& source, Picture destination, const Rect& rect, int ox,
                      int oy) {
    // The arithmetic is done in 64 bits because x - ox can overflow an int when ox is INT_MIN.
    // Adding m before the second modulo keeps the result non-negative: a = -4 with m = 3 gives (-1
    // + 3) % 3 = 2.
    const auto wrap = [](int64_t a, int64_t m) { return int(((a % m) + m) % m); };
    for (int y = 0; y < destination.height; ++y)
        for (int x = 0; x < destination.width; ++x)
            if (rect.contains(x, y))
                destination.at(x, y) = source.at(wrap(int64_t{x} - ox, source.width),
                                                 wrap(int64_t{y} - oy, source.height));
    return destination;
}

TEST(TileTest, RepeatsTheSourceOverTheRectangleOnly) {
    const struct {
        int source_width, source_height;
        Rect rect;
        bool explicit_origin;
        int ox, oy;
    } cases[] = {
        {3, 2, {0, 0, 17, 9}, false, 0, 0},   // many periods both ways
        {3, 2, {2, 1, 15, 8}, false, 0, 0},   // tiles start at the rectangle corner
        {3, 2, {2, 1, 15, 8}, true, 0, 0},    // tiles aligned with the surface instead
        {3, 2, {-4, -3, 9, 5}, false, 0, 0},  // corner off the surface: phase still counts
        {5, 4, {1, 1, 30, 30}, true, -7, 11}, // origin outside, negative offsets wrap
        {1, 1, {0, 0, 17, 9}, false, 0, 0},   // one-pixel source fills
        {20, 12, {3, 2, 10, 6}, false, 0, 0}, // source larger than the rectangle
        {3,
         2,
         {0, 0, 17, 9},
         true,
         std::numeric_limits<int>::min(),
         std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        auto source = MakeSurface(c.source_width, c.source_height, Coordinates);
        auto destination = MakeSurface(17, 9, [](int, int) { return 0x0F0F0F0Fu; });
        // Without an explicit origin, the reference uses the rectangle's top-left corner, so the
        // two-argument tile call must tile from there.
        const int ox = c.explicit_origin ? c.ox : c.rect.left;
        const int oy = c.explicit_origin ? c.oy : c.rect.top;
        const Picture expected = ReferenceTile(Read(*source), Read(*destination), c.rect, ox, oy);
        // With rect {-4, -3, 9, 5} and a 3 x 2 source, pixel (0, 0) takes source (wrap(4, 3),
        // wrap(3, 2)) = (1, 1).
        const bool ok = c.explicit_origin ? tile(*source, *destination, c.rect, c.ox, c.oy)
                                          : tile(*source, *destination, c.rect);
        EXPECT_TRUE(ok);
        EXPECT_EQ(Read(*destination), expected)
            << "source " << c.source_width << "x" << c.source_height << " rect " << c.rect.left
            << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

// Both refusals, an empty rectangle (left equals right) and tiling a surface onto itself, must
// leave the destination unchanged.
TEST(TileTest, RefusesEmptyRectangleAndSameSurface) {
    auto s = MakeSurface(4, 4, Coordinates);
    auto d = MakeSurface(4, 4, Coordinates);
    const Picture before = Read(*d);
    EXPECT_FALSE(tile(*s, *d, Rect{2, 0, 2, 4}));
    EXPECT_FALSE(tile(*d, *d, Rect{0, 0, 4, 4}));
    EXPECT_EQ(Read(*d), before);
}

// Every operation, with either of its surfaces lost, answers false and leaves
// both surfaces as they were.
TEST(LostSurfaceTest, EveryOperationFailsAndChangesNothing) {
    const Rect whole{0, 0, 6, 4};
    const struct {
        const char* name;
        std::function<bool(Surface&, Surface&)> op;
        bool uses_source;
    } ops[] = {
        {"clear", [](Surface&, Surface& d) { return ClearSurface(d); }, false},
        {"fill", [&](Surface&, Surface& d) { return fill(d, whole, 7); }, false},
        {"set_alpha", [](Surface&, Surface& d) { return SetAlpha(d, 9); }, false},
        {"shift_alpha", [](Surface&, Surface& d) { return ShiftAlpha(d, 0.5); }, false},
        {"copy", [](Surface& s, Surface& d) { return CopySurface(s, d); }, true},
        {"stretch",
         [&](Surface& s, Surface& d) {
             return stretch(s, {0, 0, 3, 2}, d, whole);
         },
         true},
        {"scale_blend",
         [&](Surface& s, Surface& d) {
             return ScaleBlend(s, {0, 0, 3, 2}, d, whole, true);
         },
         true},
        {"scale_blend copy",
         [&](Surface& s, Surface& d) { return ScaleBlend(s, whole, d, whole, false); }, true},
        {"tile", [&](Surface& s, Surface& d) { return tile(s, d, whole); }, true},
    };
    for (const auto& o : ops) {
        // The destination is always made lost; the source is lost as well only for operations that
        // read one.
        for (bool lose_source : {false, true}) {
            if (lose_source && !o.uses_source)
                continue;
            // The source pattern differs from the destination's, so any copy into the destination
            // would show up.
            auto s = MakeSurface(6, 4, [](int x, int y) { return 0x80402010u + x + 16 * y; });
            auto d = MakeSurface(6, 4, Coordinates);
            const Picture source_before = Read(*s);
            const Picture destination_before = Read(*d);
            (lose_source ? s : d)->set_lost(true);
            EXPECT_FALSE(o.op(*s, *d)) << o.name << (lose_source ? " (source lost)" : "");
            // Both flags are cleared before the read-back and the retry.
            s->set_lost(false);
            d->set_lost(false);
            EXPECT_EQ(Read(*s), source_before) << o.name;
            EXPECT_EQ(Read(*d), destination_before) << o.name;
            // The lock was released: the same surfaces work again.
            EXPECT_TRUE(o.op(*s, *d)) << o.name;
            // After the successful retry, neither surface may still hold a lock.
            EXPECT_FALSE(s->locked() || d->locked()) << o.name;
        }
    }
}

} // namespace
} // namespace vellum
