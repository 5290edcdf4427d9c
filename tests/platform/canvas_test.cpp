/*
 * Tests Canvas drawing on Surfaces: fills and frames, solid and inverting lines, copy, stretch,
 * tile, alpha-blended pictures, behaviour on lost surfaces and caller-held locks, and text drawn
 * through Qt. Helpers fill surfaces with one value or with tagged pixels through a SurfaceLock,
 * then read them back as row-major snapshots. Marked lists the pixels that differ from a
 * background, and Ink gives their bounding box, so each test can state exactly which pixels were
 * drawn. Most tests let the Canvas go out of scope before reading pixels back.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/surface.h"
#include "qt_test_application.h"

namespace vellum {
namespace {

// ColorRef values keep red in the low byte, while surface pixels are ARGB with red in bits 16..23.
// The tests expect drawing with kRed to produce kRedPixel, with alpha set to FF.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kBlue = 0xFF0000;
constexpr uint32_t kRedPixel = 0xFFFF0000;
constexpr uint32_t kBluePixel = 0xFF0000FF;
constexpr uint32_t kWhitePixel = 0xFFFFFFFF;

// Every pixel gets value through a lock. The default 0 is the background that most tests pass to
// Marked.
std::unique_ptr<Surface> MakeSurface(int w, int h, uint32_t value = 0) {
    auto s = Surface::Create(w, h);
    SurfaceLock lock(*s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lock.row(y)[x] = value;
    return s;
}

// Source pictures whose every pixel says where it came from.
uint32_t Tag(int x, int y) {
    // Each pixel encodes its own position: Tag(2, 1) is 0x12000012, unique while x < 16. The alpha
    // byte 0x12 is neither 0 nor FF, so a copy that drops or forces alpha is caught, and no tag
    // ever equals the 0 background.
    return 0x12000000u | static_cast<uint32_t>(y * 16 + x);
}

std::unique_ptr<Surface> MakeTagged(int w, int h) {
    auto s = Surface::Create(w, h);
    SurfaceLock lock(*s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lock.row(y)[x] = Tag(x, y);
    return s;
}

// Snapshot of the visible pixels, row by row.
std::vector<uint32_t> Pixels(Surface& s) {
    SurfaceLock lock(s);
    std::vector<uint32_t> out;
    for (int y = 0; y < s.height(); ++y)
        out.insert(out.end(), lock.row(y), lock.row(y) + s.width());
    return out;
}

uint32_t At(Surface& s, int x, int y) {
    // Takes a whole snapshot for each pixel read, which is cheap on these small surfaces.
    return Pixels(s)[static_cast<std::size_t>(y) * s.width() + x];
}

using Points = std::vector<std::pair<int, int>>;

// Points come out in row-major order, the order in which the expected lists below are written.
Points Marked(Surface& s, uint32_t background) {
    const std::vector<uint32_t> px = Pixels(s);
    Points out;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (px[static_cast<std::size_t>(y) * s.width() + x] != background)
                out.emplace_back(x, y);
    return out;
}

// Bounding box of every pixel that differs from the background.
Rect Ink(Surface& s, uint32_t background) {
    // The box starts inside out, so the first point sets every edge; right and bottom are
    // exclusive. When no pixel differs, the box stays inside out and an empty Rect is returned.
    Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (auto [x, y] : Marked(s, background)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
    }
    return box.empty() ? Rect{} : box;
}

// --- Fills and frames ------------------------------------------------------

TEST(CanvasFill, FillsTheRectangleCutToTheSurfaceWithOpaquePixels) {
    auto s = MakeSurface(6, 4);
    {
        Canvas c(*s);
        ASSERT_TRUE(c.ok());
        // Cut to the 6 x 4 surface, the rectangle covers x 0..2 and y 1..3, which is the nine
        // pixels listed below.
        EXPECT_TRUE(c.FillRect(Rect{-2, 1, 3, 10}, kRed));
    }
    const Points expected{{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(Marked(*s, 0), expected);
    EXPECT_EQ(At(*s, 1, 2), kRedPixel);
}

TEST(CanvasFill, NoColourAndAbsurdRectangles) {
    auto s = MakeSurface(5, 5);
    Canvas c(*s);
    // kNoColor draws nothing but still counts as success.
    EXPECT_TRUE(c.FillRect(Rect{0, 0, 5, 5}, kNoColor));
    // Coordinates next to INT_MAX lie off the surface and must not overflow while being cut.
    EXPECT_TRUE(c.FillRect(Rect{INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX}, kRed));
    EXPECT_TRUE(c.FillRect(Rect{4, 4, 1, 1}, kRed)); // inside out: empty
    EXPECT_TRUE(Marked(*s, 0).empty());
    // The whole int range cut to the surface covers all 25 pixels.
    EXPECT_TRUE(c.FillRect(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, kBlue));
    EXPECT_EQ(Marked(*s, 0).size(), 25u);
}

TEST(CanvasFill, FrameDrawsInsideTheEdge) {
    auto s = MakeSurface(7, 7);
    {
        Canvas c(*s);
        // The right and bottom edges are exclusive, so the ring runs over x and y 1..5: 25 - 9 =
        // 16 pixels.
        EXPECT_TRUE(c.FrameRect(Rect{1, 1, 6, 6}, kBlue));
    }
    const Points marked = Marked(*s, 0);
    EXPECT_EQ(marked.size(), 16u); // a 5 x 5 ring
    for (auto [x, y] : marked) {
        EXPECT_TRUE(x == 1 || x == 5 || y == 1 || y == 5) << x << "," << y;
        EXPECT_TRUE(x >= 1 && x <= 5 && y >= 1 && y <= 5) << x << "," << y;
    }
    EXPECT_EQ(At(*s, 1, 3), kBluePixel);

    // A frame as thick as half the rectangle fills it.
    auto t = MakeSurface(6, 6);
    {
        Canvas c(*t);
        // A 4 x 4 rectangle with a thickness of 2 leaves no hole, so all 16 pixels are set.
        EXPECT_TRUE(c.FrameRect(Rect{1, 1, 5, 5}, kBlue, 2));
    }
    EXPECT_EQ(Marked(*t, 0).size(), 16u);
}

// --- Lines -----------------------------------------------------------------

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    Points expected;
};

TEST(CanvasLine, OnePixelLinesCoverTheStartButNotTheEnd) {
    // Each line covers its start and stops before its end; a line from a point to itself draws
    // nothing. The upward line from y 4 to y 1 therefore covers y 2..4, and the line leaving the
    // 7-wide surface keeps only x 5 and 6.
    const std::vector<LineCase> cases = {
        {"horizontal", 1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        {"vertical upwards", 2, 4, 2, 1, {{2, 2}, {2, 3}, {2, 4}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        {"single point", 2, 2, 2, 2, {}},
        {"leaving the surface", 5, 2, 9, 2, {{5, 2}, {6, 2}}},
    };
    for (const LineCase& lc : cases) {
        auto s = MakeSurface(7, 5);
        {
            Canvas c(*s);
            EXPECT_TRUE(c.DrawLine(lc.x0, lc.y0, lc.x1, lc.y1, kRed));
        }
        EXPECT_EQ(Marked(*s, 0), lc.expected) << lc.name;
        for (auto [x, y] : lc.expected)
            EXPECT_EQ(At(*s, x, y), kRedPixel) << lc.name;
    }
}

TEST(CanvasLine, FarReachingLinesAreCutNotWalked) {
    auto s = MakeSurface(8, 6);
    {
        Canvas c(*s);
        // Ends a billion pixels away must be cut to the surface, not stepped pixel by pixel; only
        // the 8 pixels of row 2 change.
        EXPECT_TRUE(c.DrawLine(-1000000000, 2, 1000000000, 2, kRed));
        // This line's x range, INT_MIN..INT_MIN + 5, never reaches the surface, and its deltas
        // overflow int.
        EXPECT_TRUE(c.DrawLine(INT_MIN, INT_MIN, INT_MIN + 5, INT_MAX, kRed)); // never crosses
    }
    const Points marked = Marked(*s, 0);
    ASSERT_EQ(marked.size(), 8u);
    for (auto [x, y] : marked)
        EXPECT_EQ(y, 2);

    auto d = MakeSurface(8, 8);
    {
        Canvas c(*d);
        EXPECT_TRUE(c.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed));
    }
    // The cut diagonal across the whole int range must stay within one pixel of x == y.
    for (auto [x, y] : Marked(*d, 0))
        EXPECT_LE(std::abs(x - y), 1);
}

TEST(CanvasLine, WideLinesCoverTheirWidth) {
    auto s = MakeSurface(12, 12);
    {
        Canvas c(*s);
        // A width of 3 centred on y 5 covers rows 4..6; rows 2 and 8 must stay untouched.
        EXPECT_TRUE(c.DrawLine(1, 5, 10, 5, kBlue, 3));
    }
    EXPECT_EQ(At(*s, 5, 4), kBluePixel);
    EXPECT_EQ(At(*s, 5, 5), kBluePixel);
    EXPECT_EQ(At(*s, 5, 6), kBluePixel);
    EXPECT_EQ(At(*s, 5, 2), 0u);
    EXPECT_EQ(At(*s, 5, 8), 0u);
}

TEST(CanvasLine, InvertingTwiceRestoresEveryPixel) {
    auto s = Surface::Create(16, 16);
    {
        // A fixed seed keeps the random pixels, random alpha included, the same on every run.
        std::mt19937 rng(7);
        SurfaceLock lock(*s);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                lock.row(y)[x] = static_cast<uint32_t>(rng());
    }
    const std::vector<uint32_t> original = Pixels(*s);
    const std::vector<std::array<int, 4>> lines = {
        {0, 0, 15, 15}, {3, 15, 3, 0},     {0, 7, 15, 9},
        {15, 2, 1, 14}, {-40, -3, 90, 20}, {5, 5, 5, 5},
    };
    for (const auto& l : lines) {
        {
            Canvas c(*s);
            EXPECT_TRUE(c.InvertLine(l[0], l[1], l[2], l[3]));
        }
        const std::vector<uint32_t> once = Pixels(*s);
        for (std::size_t i = 0; i < once.size(); ++i) {
            // Either untouched or exactly the colour bits flipped, alpha kept.
            EXPECT_TRUE(once[i] == original[i] || once[i] == (original[i] ^ 0x00FFFFFFu)) << i;
        }
        {
            Canvas c(*s);
            c.InvertLine(l[0], l[1], l[2], l[3]);
        }
        // A second inversion must restore every pixel exactly, including the alpha byte kept the
        // first time.
        EXPECT_EQ(Pixels(*s), original) << l[0] << "," << l[1] << " " << l[2] << "," << l[3];
    }
    // A line that covers pixels really inverts them.
    {
        Canvas c(*s);
        // A full-width row that certainly covers pixels: a line that drew nothing would pass the
        // loop above, but not the check below.
        c.InvertLine(0, 4, 16, 4);
    }
    EXPECT_EQ(At(*s, 9, 4), original[4 * 16 + 9] ^ 0x00FFFFFFu);
}

// --- Copies ----------------------------------------------------------------

TEST(CanvasCopy, CopiesAllFourBytesAndCutsBothSides) {
    auto src = MakeTagged(4, 4);
    auto dst = MakeSurface(6, 6);
    {
        Canvas c(*dst);
        // The source rectangle starts outside the source: its (0, 0) lands at (3, 3).
        EXPECT_TRUE(c.Copy(*src, Rect{-1, -1, 3, 3}, 2, 2));
    }
    EXPECT_EQ(At(*dst, 2, 2), 0u);
    EXPECT_EQ(At(*dst, 3, 3), Tag(0, 0));
    EXPECT_EQ(At(*dst, 5, 4), Tag(2, 1));
    EXPECT_EQ(Marked(*dst, 0).size(), 9u);

    auto neg = MakeSurface(6, 6);
    {
        Canvas c(*neg);
        // Source (x, y) lands on (x - 2, y - 1). Only source x 2..3 and y 1..3 stay visible, six
        // pixels in all.
        EXPECT_TRUE(c.Copy(*src, Rect{0, 0, 4, 4}, -2, -1));
    }
    EXPECT_EQ(At(*neg, 0, 0), Tag(2, 1));
    EXPECT_EQ(At(*neg, 1, 2), Tag(3, 3));
    EXPECT_EQ(Marked(*neg, 0).size(), 6u);
}

TEST(CanvasCopy, CopyOntoItselfReadsTheOriginal) {
    auto s = MakeTagged(6, 2);
    {
        Canvas c(*s);
        // The regions overlap, shifted right by one. Each destination must get the original left
        // neighbour, Tag(x - 1), not a value already copied.
        EXPECT_TRUE(c.Copy(*s, Rect{0, 0, 5, 1}, 1, 0));
        // In-place doubling of row 1: destination x reads source x / 2 from the unchanged
        // original.
        EXPECT_TRUE(c.Stretch(*s, Rect{0, 1, 3, 2}, Rect{0, 1, 6, 2}));
    }
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(At(*s, x, 0), Tag(x - 1, 0)) << x;
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(At(*s, x, 1), Tag(x / 2, 1)) << x;
}

struct StretchCase {
    const char* name;
    int src_w, src_h;
    Rect src, dst;
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> checks; // dst -> src
};

TEST(CanvasCopy, StretchPicksTheNearestSourcePixel) {
    // Every case matches source offset = floor(destination offset x source size / destination
    // size). In "halve", destination 1 gives 1 x 4 / 2 = 2. In "three to two", destination 1 gives
    // floor(1.5) = 1. In the partly hidden case, destination x 0 is offset 2 of a 4-wide
    // destination, so it reads source 1.
    const std::vector<StretchCase> cases = {
        {"double",
         2,
         2,
         {0, 0, 2, 2},
         {0, 0, 4, 4},
         {{{0, 0}, {0, 0}}, {{1, 1}, {0, 0}}, {{2, 1}, {1, 0}}, {{3, 3}, {1, 1}}}},
        {"halve",
         4,
         4,
         {0, 0, 4, 4},
         {0, 0, 2, 2},
         {{{0, 0}, {0, 0}}, {{1, 0}, {2, 0}}, {{1, 1}, {2, 2}}}},
        {"three to two", 3, 1, {0, 0, 3, 1}, {0, 0, 2, 1}, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}}},
        {"same size with offset",
         4,
         4,
         {1, 1, 3, 3},
         {2, 2, 4, 4},
         {{{2, 2}, {1, 1}}, {{3, 3}, {2, 2}}}},
        // Mapped on the whole destination, not on its visible part.
        {"partly off the canvas",
         2,
         2,
         {0, 0, 2, 2},
         {-2, 0, 2, 4},
         {{{0, 0}, {1, 0}}, {{1, 3}, {1, 1}}}},
    };
    for (const StretchCase& sc : cases) {
        auto src = MakeTagged(sc.src_w, sc.src_h);
        auto dst = MakeSurface(5, 5);
        {
            Canvas c(*dst);
            EXPECT_TRUE(c.Stretch(*src, sc.src, sc.dst)) << sc.name;
        }
        for (const auto& [d, from] : sc.checks)
            EXPECT_EQ(At(*dst, d.first, d.second), Tag(from.first, from.second))
                << sc.name << " at " << d.first << "," << d.second;
    }
}

TEST(CanvasCopy, StretchFromOutsideTheSourceLeavesThoseDestinationPixels) {
    auto src = MakeTagged(2, 2);
    auto dst = MakeSurface(4, 4);
    {
        Canvas c(*dst);
        // The source rectangle's right half lies beyond the source surface.
        EXPECT_TRUE(c.Stretch(*src, Rect{0, 0, 4, 2}, Rect{0, 0, 4, 2}));
        // With a source rectangle 2^30 wide, Stretch must report failure; nothing drawn later
        // disturbs the checks below.
        EXPECT_FALSE(c.Stretch(*src, Rect{0, 0, 1 << 30, 2}, Rect{0, 0, 4, 2}));
        // An empty source rectangle draws nothing and still succeeds.
        EXPECT_TRUE(c.Stretch(*src, Rect{0, 0, 0, 2}, Rect{0, 0, 4, 2})); // empty: nothing
    }
    EXPECT_EQ(At(*dst, 1, 1), Tag(1, 1));
    EXPECT_EQ(At(*dst, 2, 0), 0u);
    EXPECT_EQ(At(*dst, 3, 1), 0u);
}

TEST(CanvasCopy, TileRepeatsFromTheOrigin) {
    auto src = MakeTagged(3, 2);
    const struct {
        const char* name;
        int ox, oy;
    } origins[] = {
        {"at the area", 1, 1}, {"left of the area", -1, 0}, {"far away", INT_MIN + 1, INT_MAX}};
    const Rect area{1, 1, 8, 6};
    for (const auto& o : origins) {
        auto dst = MakeSurface(10, 8);
        {
            Canvas c(*dst);
            EXPECT_TRUE(c.Tile(*src, area, o.ox, o.oy));
        }
        const std::vector<uint32_t> px = Pixels(*dst);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The added modulus gives a non-negative remainder. With ox = -1 and x = 1: (2 % 3
                // + 3) % 3 = 2, so tile column 2 is expected there.
                const int64_t tx = ((int64_t{x} - o.ox) % 3 + 3) % 3;
                const int64_t ty = ((int64_t{y} - o.oy) % 2 + 2) % 2;
                const uint32_t expect =
                    area.contains(x, y) ? Tag(static_cast<int>(tx), static_cast<int>(ty)) : 0u;
                EXPECT_EQ(px[y * 10 + x], expect) << o.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(CanvasCopy, PictureBlendsByItsAlpha) {
    auto src = Surface::Create(3, 1);
    {
        SurfaceLock lock(*src);
        lock.row(0)[0] = 0x00FFFFFF; // transparent: destination stays
        lock.row(0)[1] = 0xFF123456; // opaque: copied
        lock.row(0)[2] = 0x80FFFFFF; // half
    }
    auto dst = MakeSurface(3, 2, 0xFF204060);
    {
        SurfaceLock lock(*dst);
        for (int x = 0; x < 3; ++x)
            lock.row(1)[x] = 0; // transparent black row
    }
    {
        Canvas c(*dst);
        // The one source row is stretched over two destination rows, so both rows blend the same
        // three source pixels.
        EXPECT_TRUE(c.DrawPicture(*src, Rect{0, 0, 3, 1}, Rect{0, 0, 3, 2}));
    }
    EXPECT_EQ(At(*dst, 0, 0), 0xFF204060u);
    EXPECT_EQ(At(*dst, 1, 0), 0xFF123456u);
    // Half alpha over 0x204060 rounds (255 x 128 + c x 127) / 255 for each channel: 0x20 gives
    // 0x90, 0x40 gives 0xA0 and 0x60 gives 0xB0. The alpha stays FF.
    EXPECT_EQ(At(*dst, 2, 0), 0xFF90A0B0u);
    EXPECT_EQ(At(*dst, 0, 1), 0u);
    // Half-transparent white over transparent black keeps colour and alpha at 0x80.
    EXPECT_EQ(At(*dst, 2, 1), 0x80808080u);
}

// --- Locking ---------------------------------------------------------------

TEST(CanvasLock, LostSurfaceFailsCleanly) {
    auto s = MakeSurface(4, 4);
    auto other = MakeTagged(4, 4);
    // While the surface is marked lost, the Canvas is not ok and every call must fail without
    // drawing.
    s->set_lost(true);
    {
        Canvas c(*s);
        EXPECT_FALSE(c.ok());
        EXPECT_FALSE(c.FillRect(Rect{0, 0, 4, 4}, kRed));
        EXPECT_FALSE(c.FrameRect(Rect{0, 0, 4, 4}, kRed));
        EXPECT_FALSE(c.DrawLine(0, 0, 3, 3, kRed));
        EXPECT_FALSE(c.InvertLine(0, 0, 3, 3));
        EXPECT_FALSE(c.Copy(*other, Rect{0, 0, 4, 4}, 0, 0));
        EXPECT_FALSE(c.Stretch(*other, Rect{0, 0, 4, 4}, Rect{0, 0, 4, 4}));
        EXPECT_FALSE(c.Tile(*other, Rect{0, 0, 4, 4}));
        EXPECT_FALSE(c.DrawPicture(*other, Rect{0, 0, 4, 4}, Rect{0, 0, 4, 4}));
        EXPECT_EQ(c.DrawText("x", Rect{0, 0, 4, 4}, 0, Font{}, TextStyle{}), 0);
    }
    // Once restored, the surface must show that nothing was drawn while it was lost.
    s->set_lost(false);
    EXPECT_TRUE(Marked(*s, 0).empty());
}

TEST(CanvasLock, LostSourceChangesNothing) {
    auto s = MakeSurface(4, 4);
    auto lost = MakeTagged(4, 4);
    // Only the source is lost; each call that reads from it must fail and leave the destination
    // untouched.
    lost->set_lost(true);
    {
        Canvas c(*s);
        ASSERT_TRUE(c.ok());
        EXPECT_FALSE(c.Copy(*lost, Rect{0, 0, 4, 4}, 0, 0));
        EXPECT_FALSE(c.Stretch(*lost, Rect{0, 0, 4, 4}, Rect{0, 0, 4, 4}));
        EXPECT_FALSE(c.Tile(*lost, Rect{0, 0, 4, 4}));
        EXPECT_FALSE(c.DrawPicture(*lost, Rect{0, 0, 4, 4}, Rect{0, 0, 4, 4}));
    }
    EXPECT_TRUE(Marked(*s, 0).empty());
}

TEST(CanvasLock, ACallersLockIsUsedAndKept) {
    auto s = MakeSurface(4, 4);
    auto src = MakeTagged(4, 4);
    // The caller already holds locks on both surfaces. Canvas must draw through them and leave
    // them held, which is why the results are read through outer.
    SurfaceLock outer(*s);
    SurfaceLock src_lock(*src);
    {
        Canvas c(*s);
        ASSERT_TRUE(c.ok());
        c.FillRect(Rect{0, 0, 1, 1}, kRed);
        c.Copy(*src, Rect{1, 1, 2, 2}, 3, 3);
    }
    EXPECT_TRUE(s->locked());
    EXPECT_TRUE(src->locked());
    EXPECT_EQ(outer.row(0)[0], kRedPixel);
    EXPECT_EQ(outer.row(3)[3], Tag(1, 1));
}

// --- Text ------------------------------------------------------------------

class CanvasText : public ::testing::Test {
protected:
    // Text needs a Qt GUI application object; without one the tests are skipped rather than
    // failed.
    void SetUp() override {
        EnsureTestApplication();
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "no GUI application object";
    }

    static Font Sans(int height) {
        Font f;
        f.face = "MS Sans Serif";
        f.pixel_height = height;
        return f;
    }
};

TEST_F(CanvasText, AlignmentPlacesTheInk) {
    const struct {
        const char* name;
        uint32_t flags;
        int centre_x; // expected centre of the ink, or -1 to check an edge
    } cases[] = {
        {"centred", kTextCenter | kTextVCenter | kTextSingleLine, 100},
        {"left", kTextLeft | kTextVCenter | kTextSingleLine, -1},
        {"right", kTextRight | kTextVCenter | kTextSingleLine, -1},
    };
    for (const auto& tc : cases) {
        auto s = MakeSurface(200, 60, kWhitePixel);
        int height = 0;
        {
            Canvas c(*s);
            height = c.DrawText("Vellum", Rect{0, 0, 200, 60}, tc.flags, Sans(20), TextStyle{});
        }
        EXPECT_GT(height, 0) << tc.name;
        const Rect ink = Ink(*s, kWhitePixel);
        ASSERT_FALSE(ink.empty()) << tc.name;
        // The vertical centre of the ink must lie within 4 pixels of the middle of the 60-pixel
        // box.
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30.0, 4.0) << tc.name;
        if (tc.centre_x >= 0)
            EXPECT_NEAR((ink.left + ink.right) / 2.0, tc.centre_x, 3.0) << tc.name;
        else if (tc.flags & kTextRight)
            EXPECT_GE(ink.right, 192) << tc.name;
        else
            EXPECT_LE(ink.left, 8) << tc.name;
    }
}

TEST_F(CanvasText, EllipsisShortensALongText) {
    const std::string text = "A rather long caption that does not fit";
    // The text must be wider than the 80-pixel box, or the ellipsis would have nothing to shorten.
    ASSERT_GT(MeasureText(Sans(14), text).width, 80);
    const Rect box{10, 10, 90, 40};
    // NoClip lets the plain text run past the box, so any shortening seen below comes from the
    // ellipsis flag alone.
    const uint32_t one_line = kTextSingleLine | kTextVCenter | kTextNoClip;

    auto plain = MakeSurface(400, 50, kWhitePixel);
    auto cut = MakeSurface(400, 50, kWhitePixel);
    {
        Canvas c(*plain);
        c.DrawText(text, box, one_line, Sans(14), TextStyle{});
    }
    {
        Canvas c(*cut);
        c.DrawText(text, box, one_line | kTextEndEllipsis, Sans(14), TextStyle{});
    }
    EXPECT_GT(Ink(*plain, kWhitePixel).right, box.right + 20); // runs on past the box
    const Rect cut_ink = Ink(*cut, kWhitePixel);
    ASSERT_FALSE(cut_ink.empty());
    EXPECT_LE(cut_ink.right, box.right);
    EXPECT_GE(cut_ink.left, box.left);
}

TEST_F(CanvasText, WordBreakWrapsAndSingleLineDoesNot) {
    const std::string text = "one two three four five six";
    const int line = MeasureText(Sans(14), text).height;
    ASSERT_GT(line, 0);
    auto wrapped = MakeSurface(80, 200, kWhitePixel);
    auto single = MakeSurface(80, 200, kWhitePixel);
    {
        Canvas c(*wrapped);
        c.DrawText(text, Rect{0, 0, 80, 200}, kTextWordBreak, Sans(14), TextStyle{});
    }
    {
        Canvas c(*single);
        c.DrawText(text, Rect{0, 0, 80, 200}, kTextSingleLine, Sans(14), TextStyle{});
    }
    // Wrapped into an 80-pixel box, the text needs more than two lines. Single-line text stays one
    // line high and is clipped to the box.
    EXPECT_GT(Ink(*wrapped, kWhitePixel).height(), 2 * line);
    EXPECT_LE(Ink(*single, kWhitePixel).height(), line);
    EXPECT_LE(Ink(*single, kWhitePixel).right, 80); // clipped to its box

    // Measuring the block must agree with drawing: taller than two lines, and no wider than the
    // box.
    const Rect block = MeasureTextBlock(Sans(14), text, Rect{0, 0, 80, 200}, kTextWordBreak);
    EXPECT_GT(block.height(), 2 * line);
    EXPECT_LE(block.width(), 80);
}

TEST_F(CanvasText, ColourAndOpaqueBackground) {
    // Full blocks have solid interiors, so the exact colour must appear.
    const std::string blocks = "\xE2\x96\x88\xE2\x96\x88";
    auto s = MakeSurface(120, 40, kWhitePixel);
    {
        Canvas c(*s);
        TextStyle style;
        style.color = kRed;
        c.DrawText(blocks, Rect{0, 0, 60, 40}, kTextSingleLine, Sans(30), style);
        // The "." has little ink, so the blue background must be what fills most of its box.
        style.color = 0;
        style.background = kBlue;
        c.DrawText(".", Rect{60, 0, 120, 40}, kTextSingleLine, Sans(30), style);
    }
    bool red = false, blue = false;
    const std::vector<uint32_t> px = Pixels(*s);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            red |= x < 60 && px[y * 120 + x] == kRedPixel;
            blue |= x >= 60 && px[y * 120 + x] == kBluePixel;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

TEST_F(CanvasText, FacesAndWeightsReachTheFontSystem) {
    const std::string text = "Vellum Media Compositor";
    Font serif = Sans(16);
    serif.face = "Times New Roman";
    Font bold = Sans(16);
    bold.weight = 700;
    const int sans_width = MeasureText(Sans(16), text).width;
    EXPECT_GT(sans_width, 0);
    // Changing the face must change the width, and a weight of 700 must widen the text.
    EXPECT_NE(MeasureText(serif, text).width, sans_width);
    EXPECT_GT(MeasureText(bold, text).width, sans_width);
    // Garbage sizes are held to something drawable.
    EXPECT_GT(MeasureText(Sans(0), text).width, 0);
    EXPECT_GT(MeasureText(Sans(INT_MIN), "x").height, 0);
}

TEST_F(CanvasText, DrawsOnAWorkerThread) {
    auto s = MakeSurface(100, 30, kWhitePixel);
    int height = 0;
    // Drawing runs on another thread; height is captured by reference and read only after join.
    std::thread worker([&] {
        Canvas c(*s);
        c.FillRect(Rect{0, 0, 5, 5}, kBlue);
        height = c.DrawText("Worker", Rect{0, 0, 100, 30}, kTextCenter | kTextSingleLine, Sans(16),
                            TextStyle{});
    });
    worker.join();
    EXPECT_GT(height, 0);
    EXPECT_EQ(At(*s, 2, 2), kBluePixel);
    const Rect ink = Ink(*s, kWhitePixel);
    EXPECT_GT(ink.width(), 20);
}

} // namespace
} // namespace vellum
