// Geometric and pattern effects: Rotator, Wipe, the blend loops, Rotate X and
// Y, Bubble and Square Root.

#include <gtest/gtest.h>

#include <vector>

#include "effect_fixture.h"
#include "render/effects/square_root.h"
#include "render/pixel_ops.h"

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

// --- Rotator ------------------------------------------------------------------------

TEST(RotatorTest, NoTurnReproducesTheRectangleAndClearsTheRest) {
    const Picture in = MakePicture(7, 6, Coordinates);
    const Rect rect{0, 0, 5, 4};
    // Whole turns of 0, 1 and -2 reproduce the rectangle whatever 269 and 270 hold, and every
    // pixel outside the rectangle becomes 0.
    for (double rotations : {0.0, 1.0, -2.0}) {
        EffectRun run(kRotator);
        run.Set({{268, rotations}, {269, 0.3}, {270, 0.9}});
        const Picture out = run.Apply(in, rect).destination;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(out.at(x, y), rect.contains(x, y) ? in.at(x, y) : 0u)
                    << "rotations " << rotations << " at " << x << "," << y;
    }
}

TEST(RotatorTest, QuarterTurnAboutTheMiddleOfASquare) {
    const Picture in = MakePicture(5, 5, Coordinates);
    EffectRun run(kRotator);
    // Variable 267 is the angle in degrees. At +90, out(x, y) is in(4 - y, x), so (0, 0) takes the
    // top right pixel. At -90 it takes the bottom left one.
    run.Set(267, 90.0);
    const Picture out = run.Apply(in).destination;
    // Counter-clockwise: the right column becomes the top row.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(x, y), in.at(4 - y, x)) << x << "," << y;
    EffectRun back(kRotator);
    back.Set(267, -90.0);
    const Picture out2 = back.Apply(in).destination;
    EXPECT_EQ(out2.at(0, 0), in.at(0, 4));
}

TEST(RotatorTest, CornersThatComeFromOutsideAreTransparent) {
    const Picture in = Uniform(9, 9, Argb(255, 1, 2, 3));
    EffectRun run(kRotator);
    // At 45 degrees a corner's offset of (-4, -4) from the centre turns to about 5.66 along one
    // axis and lands outside, so it comes out 0. The offset (0, -4) of (4, 0) turns to about 2.83
    // each way and stays inside.
    run.Set(267, 45.0);
    const Picture out = run.Apply(in).destination;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {8, 0}, {0, 8}, {8, 8}})
        EXPECT_EQ(out.at(x, y), 0u) << x << "," << y;
    EXPECT_EQ(out.at(4, 4), in.at(4, 4));
    EXPECT_EQ(out.at(4, 0), in.at(4, 4)); // the middle of an edge still comes from inside
}

// --- Wipe ----------------------------------------------------------------------------

TEST(WipeTest, KeepsTheLeftSideBehindASoftEdgeThroughTheCentre) {
    // Progress 0, angle 0, smoothing 0.99: value = 1.28 x (32 - x) / 64.
    EffectRun run(kWipe);
    // Variable 277 is the smoothing, and alpha is trunc(value x 255). At x = 0 that is 0.64 x 255
    // = 163.2, at x = 16 it is 81.6, and at x = 31 it is 5.1. From x = 32 the value is 0 or below.
    // Colour bytes are never touched.
    run.Set(277, 0.99);
    const Picture out = run.Apply(Uniform(64, 2, Argb(255, 5, 6, 7))).destination;
    const struct { int x, alpha; } cases[] = {{0, 163}, {16, 81}, {31, 5}, {32, 0}, {63, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(AlphaOf(out.at(c.x, 1)), c.alpha) << c.x;
        EXPECT_EQ(out.at(c.x, 1) & 0xFFFFFF, 0x050607u);
    }
    // Alpha along the row never rises from left to right.
    for (int x = 1; x < 64; ++x)
        EXPECT_LE(AlphaOf(out.at(x, 0)), AlphaOf(out.at(x - 1, 0))) << x;
}

TEST(WipeTest, AngleProgressAndSteepnessMoveAndShapeTheEdge) {
    const Picture in = Uniform(64, 64, Argb(200, 0, 0, 0));
    EffectRun reversed(kWipe);
    // Angle 180 (variable 283) turns the edge round, clearing the left side and keeping the right.
    reversed.Set({{283, 180.0}, {277, 0.99}});
    const Picture r = reversed.Apply(in).destination;
    EXPECT_EQ(AlphaOf(r.at(0, 10)), 0);
    EXPECT_GT(AlphaOf(r.at(63, 10)), 150);

    EffectRun steep(kWipe);
    steep.Set({{277, 0.7}}); // value = 38.4 x (32 - x) / 64
    const Picture s = steep.Apply(in).destination;
    EXPECT_EQ(AlphaOf(s.at(30, 5)), 200); // 1.2 -> 255, limited by the pixel's own 200
    // At x = 31 the value 0.6 gives 153, below the pixel's 200. At x = 33 it is negative, giving
    // 0. The alpha is the smaller of the ramp and the pixel's own.
    EXPECT_EQ(AlphaOf(s.at(31, 5)), 153);
    EXPECT_EQ(AlphaOf(s.at(33, 5)), 0);

    EffectRun gone(kWipe);
    gone.Set({{276, 1.0}, {277, 0.7}}); // the edge moves a whole width to the right
    EXPECT_EQ(AlphaOf(gone.Apply(in).destination.at(63, 63)), 200);
    EffectRun down(kWipe);
    down.Set({{283, 90.0}, {277, 0.7}}); // the bottom side stays
    const Picture d = down.Apply(in).destination;
    EXPECT_EQ(AlphaOf(d.at(10, 0)), 0);
    EXPECT_EQ(AlphaOf(d.at(10, 63)), 200);
}

// --- Blend loops ---------------------------------------------------------------------

// Column x (or row) of a distinct grey, alpha tagging the position.
uint32_t Column(int x, int) {
    // Alpha 100 + x tags the column and the grey 20 x x tells columns apart, so a test can see
    // where a pixel's colour and alpha came from.
    return Argb(100 + x, x * 20, x * 20, x * 20);
}
uint32_t Row(int, int y) {
    return Argb(100 + y, y * 20, y * 20, y * 20);
}

TEST(BlendLoopTest, HorizontalShowsTheSourceMidwayAndTheHalfShiftedCopyAtTheEdges) {
    const Picture in = MakePicture(11, 2, Column);
    const Rect rect{3, 0, 11, 2}; // w = 8, middle column 7
    EffectRun run(kBlendLoopHorizontal);
    const Picture out = run.Apply(in, rect).destination;
    // The middle column reads itself with weight 0 on the shifted copy.
    EXPECT_EQ(out.at(7, 0), in.at(7, 0));
    // The edge column takes its colour from column 3 + 4 = 7, half the width along, and keeps its
    // own alpha.
    EXPECT_EQ(out.at(3, 0), (in.at(7, 0) & 0xFFFFFF) | (in.at(3, 0) & 0xFF000000u));
    // Column 5: p = column 5, q = column 9, weight |7 - 5| x 255 / 4 = 127.
    const int p = 100, q = 180;
    // Div255 of the weighted greys gives the mixed byte, while alpha stays column 5's own 105.
    const int mixed = static_cast<int>(Div255(q * 127 + p * 128));
    EXPECT_EQ(out.at(5, 1), Argb(105, mixed, mixed, mixed));
    // Columns 0 to 2 lie outside the rectangle and are copied unchanged.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(out.at(x, 0), in.at(x, 0));

    // A displacement of a quarter scrolls by two columns.
    EffectRun shifted(kBlendLoopHorizontal);
    shifted.Set(441, 0.25);
    // Two columns on, column 5 reads column 7, the middle, and so gets it unchanged.
    EXPECT_EQ(shifted.Apply(in, rect).destination.at(5, 0), in.at(7, 0));
}

TEST(BlendLoopTest, VerticalWorksOnRows) {
    const Picture in = MakePicture(3, 8, Row);
    EffectRun run(kBlendLoopVertical);
    run.Set(441, 0.25); // two rows
    const Picture out = run.Apply(in).destination;
    EXPECT_EQ(out.at(1, 2), in.at(1, 4)); // row 2 reads row 4, the middle: weight 0
    // Row 6 reads row (6 + 2) mod 8 = 0, an edge, so it gets the half-shifted row 4's colour with
    // row 0's alpha.
    EXPECT_EQ(out.at(1, 6), (in.at(1, 4) & 0xFFFFFF) | (in.at(1, 0) & 0xFF000000u));
}

// --- Rotate X and Y ------------------------------------------------------------------

TEST(RotateXYTest, FrequencyOneAndPositionZeroLeaveThePictureUnchanged) {
    const Picture in = MakePicture(9, 8, Coordinates);
    // Both types leave the picture untouched at their defaults, on the whole surface and on an
    // inner rectangle.
    for (const Rect& rect : {Rect{0, 0, 9, 8}, Rect{1, 2, 8, 7}})
        for (int type : {kRotateX, kRotateY}) {
            EffectRun run(type);
            EXPECT_EQ(run.Apply(in, rect).destination, in) << type;
        }
}

TEST(RotateXYTest, FrequencyRepeatsAndPositionShiftsByHalfTheSize) {
    const Picture in = MakePicture(8, 4, Coordinates);
    EffectRun shift(kRotateX);
    // With these two variables at 1, row 1 reads column (x + 4) mod 8, half the width of 8.
    shift.Set({{445, 1.0}, {447, 1.0}});
    const Picture s = shift.Apply(in).destination;
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(s.at(x, 1), in.at((x + 4) % 8, 1)) << x;

    EffectRun twice(kRotateX);
    twice.Set({{448, 2.0}, {455, 2.0}});
    const Picture t = twice.Apply(in).destination;
    // base = 4 - 8 + 8000; row source = (2 - 4 + 4000 + 2y) mod 4.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(t.at(x, 1), in.at((4 + 2 * x) % 8, 0)) << x;

    EffectRun columns(kRotateY);
    // Rotate Y shifts rows instead. With 451 and 453 at 1, column 3 reads row (y + 2) mod 4, half
    // the height.
    columns.Set({{451, 1.0}, {453, 1.0}});
    const Picture c = columns.Apply(in).destination;
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(c.at(3, y), in.at(3, (y + 2) % 4)) << y;
}

// --- Bubble --------------------------------------------------------------------------

TEST(BubbleTest, SqueezesRowsIntoTheInscribedEllipseOpaqueAndFillsOutsideWithTheKeyColour) {
    const Picture in = MakePicture(8, 8, [](int x, int y) { return Argb(9, x * 10, y * 10, 1); });
    EffectRun run(kBubble);
    // With 38 at 1 the fill outside the ellipse is transparent with red 255. Inside, pixels of
    // alpha 9 come out opaque.
    run.Set(38, 1.0);
    const Picture out = run.Apply(in).destination;
    const uint32_t fill = Argb(0, 255, 0, 0);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out.at(x, 4), in.at(x, 4) | 0xFF000000u) << x; // the middle row, whole
        EXPECT_EQ(out.at(x, 0), fill) << x;                      // the top row: no chord
    }
    // Row 2: half chord trunc(4 x sqrt(0.75)) = 3, columns 1..6 read 0, 1, 2, 4, 5, 6.
    const int reads[] = {0, 1, 2, 4, 5, 6};
    // Columns 0 and 7 lie outside row 2's chord of columns 1 to 6 and get the fill. The six chord
    // columns are squeezed from the eight source columns.
    EXPECT_EQ(out.at(0, 2), fill);
    EXPECT_EQ(out.at(7, 2), fill);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out.at(1 + i, 2), in.at(reads[i], 2) | 0xFF000000u) << i;
}

TEST(BubbleTest, OneRowHighRectangleIsItsOwnMiddle) {
    const Picture in = MakePicture(6, 3, Coordinates);
    EffectRun run(kBubble);
    // A rectangle one row high at row 1 is its own middle row. It is copied whole and made opaque,
    // while rows outside stay as they were.
    const Picture out = run.Apply(in, {0, 1, 6, 2}).destination;
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(out.at(x, 1), in.at(x, 1) | 0xFF000000u);
    EXPECT_EQ(out.at(0, 0), in.at(0, 0));
}

// --- Square Root ---------------------------------------------------------------------

TEST(SquareRootTest, TablesBendTowardOneSideAndStayInsideTheLine) {
    const struct {
        double distortion;
        std::vector<int> table;
    } cases[] = {
        {0.0, {0, 1, 2, 3, 4}},
        {1.0, {0, 2, 3, 3, 4}},
        {-1.0, {0, 1, 1, 2, 4}},
        {0.5, {0, 2, 2, 3, 4}},
        {1.0, {0}},
    };
    for (const auto& c : cases) {
        // Entries start at -1 so one left unwritten would show. Every expected table begins at 0
        // and ends at size - 1. Positive distortion pushes middle entries up and negative pulls
        // them down, and a one-entry table is just 0.
        std::vector<int> table(c.table.size(), -1);
        fx::BuildSquareRootTable(table.data(), static_cast<int>(table.size()), c.distortion);
        EXPECT_EQ(table, c.table) << c.distortion << " over " << table.size();
    }
}

TEST(SquareRootTest, RemapsColumnsAndRowsAndLeavesHugeRectanglesAlone) {
    const Picture in = MakePicture(6, 5, Coordinates);
    EffectRun identity(kSquareRoot);
    EXPECT_EQ(identity.Apply(in).destination, in);

    EffectRun bent(kSquareRoot);
    // 298 bends the columns with distortion 1 and 299 the rows with -1, giving the first test's
    // tables. The rectangle starts at x = 1, hence the offsets below.
    bent.Set({{298, 1.0}, {299, -1.0}});
    const Picture out = bent.Apply(in, {1, 0, 6, 5}).destination;
    const int columns[] = {0, 2, 3, 3, 4};
    const int rows[] = {0, 1, 1, 2, 4};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(1 + x, y), in.at(1 + columns[x], rows[y])) << x << "," << y;

    // At one column wider than kMaxSquareRootLines, the effect leaves the picture as it was even
    // with distortion set.
    const Picture wide = Uniform(fx::kMaxSquareRootLines + 1, 2, Argb(255, 1, 1, 1));
    EffectRun huge(kSquareRoot);
    huge.Set(298, 1.0);
    EXPECT_EQ(huge.Apply(wide).destination, wide);
}

} // namespace
} // namespace vellum
