/*
 * Checks the generators in four groups. DrawGradient is compared with a byte-by-byte reference,
 * MakeTextFont with the Font fields it should produce, and DrawTextFrame with the alpha it should
 * leave. The Generator objects from MakeGenerator register their variables into a VariableTable
 * and need EnsureFrame to make a frame surface before Draw can succeed. Draw then reads the
 * table's current values into frame_surface(). The text tests run under a fixture whose SetUp
 * requires a test application.
 */
#include "render/generators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "../platform/qt_test_application.h"
#include "platform/surface.h"
#include "surface_fixture.h"
#include "variables/registrations.h"
#include "variables/variable_table.h"

namespace vellum {
namespace {

using test::Read;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// The gradient rule with plain divisions, byte by byte.
uint32_t ReferenceGradient(const GradientCorners& c, int x, int y, int w, int h) {
    // Each of the four bytes is interpolated separately. It goes first down the left and right
    // columns with weights h - y and y over h, then across with w - x and x over w, each step
    // truncated by integer division. Because x stays below w and y below h, the right and bottom
    // corner colours are approached but never reached.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto byte = [&](uint32_t p) { return static_cast<int64_t>((p >> shift) & 0xFF); };
        const int64_t left = ((h - y) * byte(c.left_top) + y * byte(c.left_bottom)) / h;
        const int64_t right = ((h - y) * byte(c.right_top) + y * byte(c.right_bottom)) / h;
        out |= static_cast<uint32_t>(((w - x) * left + x * right) / w) << shift;
    }
    return out;
}

// Corners are given as left top, left bottom, right top, right bottom, so this is white on the
// left and black on the right. Column 1 is (1 x 255 + 1 x 0) / 2 = 127 in every byte, alpha
// included.
TEST(Gradient, TwoColumnsFromWhiteToBlackAre255And127) {
    auto surface = Surface::Create(2, 1);
    ASSERT_TRUE(DrawGradient(*surface, {kWhite, kWhite, kBlack, kBlack}));
    const test::Picture p = Read(*surface);
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(1, 0), 0xFF7F7F7Fu);
}

TEST(Gradient, RowsRunFromTopToBottomAndAlphaIsInterpolatedToo) {
    auto surface = Surface::Create(1, 4);
    // Transparent red at the top, opaque blue at the bottom.
    ASSERT_TRUE(DrawGradient(*surface, {0x00FF0000u, 0xFF0000FFu, 0x00FF0000u, 0xFF0000FFu}));
    const test::Picture p = Read(*surface);
    EXPECT_EQ(p.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(p.at(0, 1), 0x3FBF003Fu); // 255 x 3 / 4 = 191, 255 / 4 = 63
    // Row 3 is (1 x 0 + 3 x 255) / 4 = 191 alpha and 63 red, since y stops at h - 1.
    EXPECT_EQ(p.at(0, 3), 0xBF3F00BFu); // one step short of the bottom colour
}

// Every pixel against the rule, on sizes that exercise the exact division
// (odd widths, one column, the widest surface).
TEST(Gradient, MatchesTheRuleOnEveryPixel) {
    // A fixed seed keeps the random corner colours the same on every run.
    std::mt19937 random(7);
    for (const auto& [w, h] :
         {std::pair{37, 23}, std::pair{1, 5}, std::pair{Surface::kMaxSide, 2}, std::pair{3, 1}}) {
        const GradientCorners corners{
            static_cast<uint32_t>(random()), static_cast<uint32_t>(random()),
            static_cast<uint32_t>(random()), static_cast<uint32_t>(random())};
        auto surface = Surface::Create(w, h);
        ASSERT_TRUE(DrawGradient(*surface, corners));
        const test::Picture p = Read(*surface);
        // Mismatches are counted instead of asserted per pixel, so a failing size reports once
        // with its dimensions.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += p.at(x, y) != ReferenceGradient(corners, x, y, w, h);
        EXPECT_EQ(wrong, 0) << w << " x " << h;
    }
}

TEST(Gradient, ALostSurfaceIsRefused) {
    auto surface = Surface::Create(4, 4);
    // A surface marked lost makes DrawGradient return false whatever the corners hold.
    surface->set_lost(true);
    EXPECT_FALSE(DrawGradient(*surface, {}));
}

TEST(TextFont, SizeWeightAndSwitches) {
    // pixel_height is minus the truncated size times 4 / 3, rounded. Weight is trunc(weight x
    // 999), raised to at least 1. A switch is on from 0.5 up, as 0.49 and 0.5 show.
    const struct {
        TextFontValues values;
        int pixel_height;
        int weight;
        bool italic;
        bool underline;
    } cases[] = {
        {{32, 0.5, 0, 0}, -43, 499, false, false},    // 42.67 rounds to 43
        {{5, 0, 0.5, 0.49}, -7, 1, true, false},      // weight 0 is raised to 1
        {{12.9, 1, 1, 1}, -16, 999, true, true},      // the size is truncated first
        {{500, 0.001, 0, 0.5}, -667, 1, false, true}, // trunc(0.999) = 0, raised to 1
    };
    for (const auto& c : cases) {
        const Font font = MakeTextFont("Times New Roman", c.values);
        EXPECT_EQ(font.face, "Times New Roman");
        EXPECT_EQ(font.pixel_height, c.pixel_height) << c.values.size;
        EXPECT_EQ(font.weight, c.weight) << c.values.weight;
        EXPECT_EQ(font.italic, c.italic);
        EXPECT_EQ(font.underline, c.underline);
        EXPECT_FALSE(font.antialias);
    }
}

class TextFrameTest : public ::testing::Test {
protected:
    // Text drawing needs the test application, so SetUp fails the test when EnsureTestApplication
    // returns null.
    void SetUp() override { ASSERT_NE(EnsureTestApplication(), nullptr); }
};

// After the alpha pass the rectangle holds only opaque text-coloured pixels
// and transparent background pixels; outside it nothing changed.
TEST_F(TextFrameTest, OnlyTheTextItselfIsOpaque) {
    // The unusual fill value makes any write outside the rectangle show up.
    auto surface = test::MakeSurface(80, 40, [](int, int) { return 0x12345678u; });
    const Rect rect{10, 5, 70, 35};
    // Afterwards, text pixels are opaque white and background pixels keep their red with alpha 0.
    const TextFrame colours{0x80FF0000u /* half-transparent red */, MakeColorRef(255, 255, 255)};
    const Font font = MakeTextFont("DejaVu Sans", {20, 0.7, 0, 0});
    ASSERT_TRUE(DrawTextFrame(*surface, rect, "HH", font, colours));
    const test::Picture p = Read(*surface);
    int text = 0;
    int64_t sum_x = 0;
    int64_t sum_y = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            const uint32_t v = p.at(x, y);
            if (!rect.contains(x, y)) {
                ASSERT_EQ(v, 0x12345678u) << x << "," << y;
            } else if (v == 0xFFFFFFFFu) {
                ++text;
                sum_x += x;
                sum_y += y;
            } else {
                ASSERT_EQ(v, 0x00FF0000u) << x << "," << y;
            }
        }
    }
    ASSERT_GT(text, 20);
    // Centred both ways (the glyphs' middle within a few pixels of the box's).
    EXPECT_NEAR(static_cast<double>(sum_x) / text, 39.5, 3.0);
    EXPECT_NEAR(static_cast<double>(sum_y) / text, 19.5, 4.0);
}

// When background and text colours match, every pixel of the rectangle comes out opaque
// 0xFF102030, even with a default Font.
TEST_F(TextFrameTest, ABackgroundOfTheTextColourIsOpaqueEverywhere) {
    auto surface = Surface::Create(16, 8);
    const TextFrame colours{0x00102030u, MakeColorRef(0x10, 0x20, 0x30)};
    ASSERT_TRUE(DrawTextFrame(*surface, {0, 0, 16, 8}, "x", Font{}, colours));
    const test::Picture p = Read(*surface);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(p.at(x, y), 0xFF102030u);
}

// The generators as a clip holds them: variables registered in the owner's
// table, the frame surface of the arrangement's size, drawing again only
// when a value changed.
TEST(GeneratorObjects, GradientDrawsItsCornersAndRedrawsOnChange) {
    std::unique_ptr<Generator> generator = MakeGenerator(kGeneratedGradient);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->GetID(), kGeneratedGradient);
    VariableTable table;
    generator->RegisterVariables(table);
    ASSERT_NE(table.find("IDS_COLOR_RB_B"), nullptr);
    ASSERT_NE(table.find("IDS_START_OPACITY"), nullptr);
    // Draw fails until EnsureFrame has made the frame surface, as the last test shows.
    ASSERT_TRUE(generator->EnsureFrame(2, 2));
    ASSERT_TRUE(generator->Draw({&table, 0, {}, {}}));
    test::Picture p = Read(*generator->frame_surface());
    // The defaults are white at left top, red at left bottom and green at right top. On a 2 x 2
    // frame the second row and column sit halfway, 255 and 127 per byte.
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFFFu); // white left top
    EXPECT_EQ(p.at(0, 1), 0xFFFF7F7Fu); // halfway to red
    EXPECT_EQ(p.at(1, 0), 0xFF7FFF7Fu); // halfway to green

    // Changing one table value is enough for the next Draw to pick up the new left top colour.
    ASSERT_TRUE(table.set_value(kGradientLeftTopRed.id, 0, 0.0));
    ASSERT_TRUE(generator->Draw({&table, 0, {}, {}}));
    p = Read(*generator->frame_surface());
    EXPECT_EQ(p.at(0, 0), 0xFF00FFFFu);

    // EnsureFrame with the size it already has keeps the same surface. A new size still draws the
    // changed corner.
    Surface* before = generator->frame_surface();
    ASSERT_TRUE(generator->EnsureFrame(2, 2));
    EXPECT_EQ(generator->frame_surface(), before);
    ASSERT_TRUE(generator->EnsureFrame(3, 2));
    ASSERT_TRUE(generator->Draw({&table, 0, {}, {}}));
    EXPECT_EQ(Read(*generator->frame_surface()).at(0, 0), 0xFF00FFFFu);
}

TEST_F(TextFrameTest, TextGeneratorFollowsItsTextAndColours) {
    std::unique_ptr<Generator> generator = MakeGenerator(kGeneratedText);
    ASSERT_TRUE(generator);
    VariableTable table;
    generator->RegisterVariables(table);
    ASSERT_NE(table.find("IDS_STR_FONTSIZE"), nullptr);
    ASSERT_TRUE(generator->EnsureFrame(64, 32));
    const auto opaque = [&] {
        const test::Picture p = Read(*generator->frame_surface());
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                n += (p.at(x, y) >> 24) == 255;
        return n;
    };
    // Empty text leaves every pixel of the frame transparent.
    ASSERT_TRUE(generator->Draw({&table, 0, "", "DejaVu Sans"}));
    EXPECT_EQ(opaque(), 0);
    ASSERT_TRUE(generator->Draw({&table, 0, "Hi", "DejaVu Sans"}));
    const int hi = opaque();
    EXPECT_GT(hi, 0);
    EXPECT_EQ(Read(*generator->frame_surface()).at(0, 0), 0x00000000u);
    // A larger size draws more text pixels.
    ASSERT_TRUE(table.set_value(kFontSize.id, 0, 20));
    ASSERT_TRUE(generator->Draw({&table, 0, "Hi", "DejaVu Sans"}));
    EXPECT_LT(opaque(), hi);
    // Font size 20 gives a pixel height of -27, from 20 x 4 / 3 = 26.67 rounded.
    EXPECT_EQ(static_cast<const TextGenerator&>(*generator).font().pixel_height, -27);
}

TEST(GeneratorObjects, UnknownTypesAndMissingSurfaces) {
    EXPECT_EQ(MakeGenerator(412), nullptr);
    std::unique_ptr<Generator> generator = MakeGenerator(kGeneratedGradient);
    VariableTable table;
    generator->RegisterVariables(table);
    EXPECT_FALSE(generator->Draw({&table, 0, {}, {}})); // no frame surface yet
    // A zero width is refused, and no frame surface is made.
    EXPECT_FALSE(generator->EnsureFrame(0, 10));
    EXPECT_EQ(generator->frame_surface(), nullptr);
}

} // namespace
} // namespace vellum
