#include "render/compose_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "render/pixel_ops.h"
#include "surface_fixture.h"

namespace vellum {
namespace {

using test::MakeSurface;
using test::Picture;
using test::Read;

uint32_t Shifted(uint32_t p, int shift) {
    const int a = std::clamp(static_cast<int>(p >> 24) + shift, 0, 255);
    return (p & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24;
}

// The placement written out directly: every destination pixel of the
// rectangle on the surface reads its source pixel, if that is on the source.
void ReferencePlace(const Picture& source, const Rect& sr, Picture& destination, const Rect& dr,
                    bool blend, int shift) {
    const int64_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const int64_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    for (int y = std::max(dr.top, 0); y < std::min(dr.bottom, destination.height); ++y) {
        const int64_t sy = sr.top + (y - dr.top) * sh / dh;
        if (sy < 0 || sy >= source.height)
            continue;
        for (int x = std::max(dr.left, 0); x < std::min(dr.right, destination.width); ++x) {
            const int64_t sx = sr.left + (x - dr.left) * sw / dw;
            if (sx < 0 || sx >= source.width)
                continue;
            const uint32_t s = Shifted(source.at(int(sx), int(sy)), shift);
            destination.at(x, y) = blend ? BlendPixel(s, destination.at(x, y)) : s;
        }
    }
}

// Random pictures with alphas of every kind (0, 255 and between, in runs so
// that whole rows of one kind occur), random rectangles reaching off both
// surfaces, every shift class.
TEST(PlacePixels, MatchesTheDirectRule) {
    std::mt19937 random(11);
    const auto pixel = [&](int, int) {
        const uint32_t colour = random() & 0x00FFFFFFu;
        const uint32_t kind = random() % 3;
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
        return colour | alpha << 24;
    };
    const int shifts[] = {0, 256, 255, -256, -255, 1, -128, 77};
    for (int round = 0; round < 200; ++round) {
        auto source = MakeSurface(1 + random() % 23, 1 + random() % 17, pixel);
        auto destination = MakeSurface(1 + random() % 29, 1 + random() % 19, pixel);
        const auto span = [&](int extent) {
            const int a = static_cast<int>(random() % (extent + 10)) - 5;
            return std::pair{a, a + 1 + static_cast<int>(random() % (extent + 8))};
        };
        const auto [sl, sr] = span(source->width());
        const auto [st, sb] = span(source->height());
        const auto [dl, dr] = span(destination->width());
        const auto [dt, db] = span(destination->height());
        const bool blend = random() & 1;
        const int shift = shifts[round % 8];
        Picture expected = Read(*destination);
        ReferencePlace(Read(*source), {sl, st, sr, sb}, expected, {dl, dt, dr, db}, blend, shift);
        const Picture source_before = Read(*source);
        ASSERT_TRUE(
            PlacePixels(*source, {sl, st, sr, sb}, *destination, {dl, dt, dr, db}, blend, shift));
        ASSERT_EQ(Read(*destination), expected)
            << "round " << round << " blend " << blend << " shift " << shift;
        ASSERT_EQ(Read(*source), source_before);
    }
}

// A picture shown at exactly half its width reads every other pixel through
// a path of its own: every width of the result around its four-pixel steps,
// rectangles ending on the source's last column and on its last row, and
// rectangles that reach off either surface.
TEST(PlacePixels, HalfWidthMatchesTheDirectRule) {
    std::mt19937 random(5);
    const auto pixel = [&](int, int) {
        const uint32_t kind = random() % 3;
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
        return (random() & 0x00FFFFFFu) | alpha << 24;
    };
    for (int half = 1; half <= 13; ++half) {
        for (int offset : {-3, 0, 2}) {
            for (bool blend : {false, true}) {
                const int width = 2 * half + std::max(offset, 0);
                auto source = MakeSurface(width, 3, pixel);
                auto destination = MakeSurface(half + 4, 3, pixel);
                // Ends on the source's last column; an offset below zero
                // starts off the source.
                const Rect sr{width - 2 * half + std::min(offset, 0), 0, width, 3};
                const Rect dr{1, 0, 1 + (sr.right - sr.left) / 2, 3};
                SCOPED_TRACE(testing::Message() << "half " << half << " offset " << offset
                                                << " blend " << blend);
                Picture expected = Read(*destination);
                ReferencePlace(Read(*source), sr, expected, dr, blend, 0);
                ASSERT_TRUE(PlacePixels(*source, sr, *destination, dr, blend, 0));
                EXPECT_EQ(Read(*destination), expected);
            }
        }
    }
}

TEST(PlacePixels, RefusesWhatItCannotDo) {
    auto a = MakeSurface(4, 4, [](int, int) { return 0xFF000000u; });
    auto b = MakeSurface(4, 4, [](int, int) { return 0u; });
    EXPECT_FALSE(PlacePixels(*a, {0, 0, 4, 4}, *a, {0, 0, 4, 4}, true, 0));
    EXPECT_FALSE(PlacePixels(*a, {0, 0, 0, 4}, *b, {0, 0, 4, 4}, true, 0));
    b->set_lost(true);
    EXPECT_FALSE(PlacePixels(*a, {0, 0, 4, 4}, *b, {0, 0, 4, 4}, false, 0));
}

TEST(AlphaShift, PreEffectOpacityAsAWholeNumber) {
    EXPECT_EQ(AlphaShiftOf(1.0), 256);
    EXPECT_EQ(AlphaShiftOf(-1.0), -256);
    EXPECT_EQ(AlphaShiftOf(0.5), 128);
    EXPECT_EQ(AlphaShiftOf(0.003), 0);
    EXPECT_EQ(AlphaShiftOf(0.004), 1);
    EXPECT_EQ(AlphaShiftOf(1e300), 256);
    EXPECT_EQ(AlphaShiftOf(std::nan("")), 0);
}

TEST(CopyRegion, PlainAndOpaque) {
    auto source =
        MakeSurface(5, 3, [](int x, int y) { return test::Coordinates(x, y) & 0x7FFFFFFFu; });
    auto plain = MakeSurface(5, 3, [](int, int) { return 0u; });
    auto opaque = MakeSurface(5, 3, [](int, int) { return 0u; });
    ASSERT_TRUE(CopyRegion(*source, *plain, {1, 1, 9, 9}));
    ASSERT_TRUE(CopyOpaque(*source, *opaque, {1, 1, 9, 9}));
    const Picture p = Read(*plain);
    const Picture o = Read(*opaque);
    EXPECT_EQ(p.at(0, 0), 0u);
    EXPECT_EQ(p.at(4, 2), test::Coordinates(4, 2) & 0x7FFFFFFFu);
    EXPECT_EQ(o.at(4, 2), test::Coordinates(4, 2) | 0xFF000000u);
    EXPECT_EQ(o.at(0, 1), 0u);
    EXPECT_EQ(p.at(5, 0), test::kPadding);
    EXPECT_FALSE(CopyRegion(*source, *plain, {5, 0, 9, 3}));
}

} // namespace
} // namespace vellum
