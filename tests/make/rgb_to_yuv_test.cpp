// The colour conversion in front of the encoders: BT.601 values in both
// ranges, chroma as the mean of its 2 x 2 block, odd sizes without a byte
// written outside the planes, and the same planes from every row order and
// pixel size the plug-ins hand in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rgb_to_yuv.h"

namespace vellum::mediaout {
namespace {

struct Bgr {
    int b, g, r;
};

// The planes of a picture with a guard byte after every row and a guard row
// after every plane, so a write outside the picture shows.
struct Planes {
    static constexpr std::uint8_t kGuard = 0xA5;
    int width, height, chroma_width, chroma_height;
    std::vector<std::uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w), height(h), chroma_width((w + 1) / 2), chroma_height((h + 1) / 2),
          y(static_cast<size_t>((w + 1) * (h + 1)), kGuard),
          u(static_cast<size_t>((chroma_width + 1) * (chroma_height + 1)), kGuard),
          v(u.size(), kGuard) {}
    YuvPlanes View() {
        return {y.data(), u.data(), v.data(), width + 1, chroma_width + 1, chroma_width + 1};
    }
    int Y(int x, int row) const { return y[static_cast<size_t>(row * (width + 1) + x)]; }
    int U(int x, int row) const { return u[static_cast<size_t>(row * (chroma_width + 1) + x)]; }
    int V(int x, int row) const { return v[static_cast<size_t>(row * (chroma_width + 1) + x)]; }
    bool GuardsIntact() const {
        const auto intact = [](const std::vector<std::uint8_t>& plane, int w, int h) {
            for (int row = 0; row <= h; ++row)
                for (int x = 0; x <= w; ++x)
                    if ((row == h || x == w) && plane[static_cast<size_t>(row * (w + 1) + x)] != kGuard)
                        return false;
            return true;
        };
        return intact(y, width, height) && intact(u, chroma_width, chroma_height) &&
               intact(v, chroma_width, chroma_height);
    }
};

// Rows of 4-byte pixels (alpha 0x7F, which must not matter), top first.
std::vector<std::uint8_t> Bgra(const std::vector<Bgr>& pixels) {
    std::vector<std::uint8_t> bytes;
    for (const Bgr& p : pixels) {
        bytes.push_back(static_cast<std::uint8_t>(p.b));
        bytes.push_back(static_cast<std::uint8_t>(p.g));
        bytes.push_back(static_cast<std::uint8_t>(p.r));
        bytes.push_back(0x7F);
    }
    return bytes;
}

Planes Convert(const std::vector<Bgr>& pixels, int w, int h, YuvRange range) {
    Planes planes(w, h);
    const std::vector<std::uint8_t> bytes = Bgra(pixels);
    BgrToYuv420(bytes.data(), w * 4, 4, w, h, range, planes.View());
    return planes;
}

// BT.601 in exact arithmetic.
struct Exact {
    double y, u, v;
};
Exact Reference(double r, double g, double b, YuvRange range) {
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    const double cb = (b - luma) / 1.772;
    const double cr = (r - luma) / 1.402;
    if (range == YuvRange::kFull)
        return {luma, std::min(128 + cb, 255.0), std::min(128 + cr, 255.0)};
    return {16 + luma * 219 / 255, 128 + cb * 224 / 255, 128 + cr * 224 / 255};
}

TEST(BgrToYuv420, SolidColoursMatchTheStandardMatrixInBothRanges) {
    struct Case {
        const char* name;
        Bgr colour;
        YuvRange range;
        int y, u, v; // -1: within one step of the exact value is enough
    };
    const Case cases[] = {
        {"black studio", {0, 0, 0}, YuvRange::kStudio, 16, 128, 128},
        {"white studio", {255, 255, 255}, YuvRange::kStudio, 235, 128, 128},
        {"grey studio", {128, 128, 128}, YuvRange::kStudio, 126, 128, 128},
        {"black full", {0, 0, 0}, YuvRange::kFull, 0, 128, 128},
        {"white full", {255, 255, 255}, YuvRange::kFull, 255, 128, 128},
        {"grey full", {77, 77, 77}, YuvRange::kFull, 77, 128, 128},
        // The extremes of chroma: studio range keeps to 16..240, full range
        // clips its 255.5 to 255 instead of wrapping to 0.
        {"blue studio", {255, 0, 0}, YuvRange::kStudio, 41, 240, 110},
        {"yellow studio", {0, 255, 255}, YuvRange::kStudio, 210, 16, 146},
        {"red studio", {0, 0, 255}, YuvRange::kStudio, 81, 90, 240},
        {"cyan studio", {255, 255, 0}, YuvRange::kStudio, 170, 166, 16},
        {"blue full", {255, 0, 0}, YuvRange::kFull, 29, 255, 107},
        {"red full", {0, 0, 255}, YuvRange::kFull, 76, 85, 255},
        {"green full", {0, 255, 0}, YuvRange::kFull, 150, 44, 21},
        {"orange full", {0, 128, 255}, YuvRange::kFull, -1, -1, -1},
        {"teal studio", {128, 128, 0}, YuvRange::kStudio, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Planes p = Convert(std::vector<Bgr>(16, c.colour), 4, 4, c.range);
        const Exact e = Reference(c.colour.r, c.colour.g, c.colour.b, c.range);
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 4; ++x) {
                EXPECT_LE(std::abs(p.Y(x, row) - e.y), 1.0);
                if (c.y >= 0) {
                    EXPECT_EQ(p.Y(x, row), c.y);
                }
            }
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 2; ++x) {
                EXPECT_LE(std::abs(p.U(x, row) - e.u), 1.0);
                EXPECT_LE(std::abs(p.V(x, row) - e.v), 1.0);
                if (c.u >= 0) {
                    EXPECT_EQ(p.U(x, row), c.u);
                    EXPECT_EQ(p.V(x, row), c.v);
                }
            }
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(BgrToYuv420, ChromaIsTheMeanOfItsBlockAndLumaStaysPerPixel) {
    // Two blocks side by side: one of black and white pixels, one of four
    // different colours. Each chroma sample follows its own block only.
    const std::vector<Bgr> pixels = {
        {0, 0, 0},       {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
        {255, 255, 255}, {0, 0, 0},       {0, 0, 255}, {40, 80, 120},
    };
    for (YuvRange range : {YuvRange::kStudio, YuvRange::kFull}) {
        const Planes p = Convert(pixels, 4, 2, range);
        // Black and white average to mid grey: no colour at all.
        EXPECT_EQ(p.U(0, 0), 128);
        EXPECT_EQ(p.V(0, 0), 128);
        EXPECT_EQ(p.Y(0, 0), range == YuvRange::kFull ? 0 : 16);
        EXPECT_EQ(p.Y(1, 0), range == YuvRange::kFull ? 255 : 235);
        const double r = (0 + 0 + 255 + 120) / 4.0;
        const double g = (0 + 255 + 0 + 80) / 4.0;
        const double b = (255 + 0 + 0 + 40) / 4.0;
        const Exact e = Reference(r, g, b, range);
        EXPECT_LE(std::abs(p.U(1, 0) - e.u), 1.0);
        EXPECT_LE(std::abs(p.V(1, 0) - e.v), 1.0);
        const Exact last = Reference(120, 80, 40, range);
        EXPECT_LE(std::abs(p.Y(3, 1) - last.y), 1.0);
    }
}

TEST(BgrToYuv420, OddSizesFillTheLastColumnAndRowAndWriteNothingBeyond) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1, 1}, Size{3, 2}, Size{2, 3}, Size{5, 5}, Size{33, 7}}) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        // Red everywhere except the last column (blue) and last row (green).
        std::vector<Bgr> pixels;
        for (int row = 0; row < size.h; ++row)
            for (int x = 0; x < size.w; ++x)
                pixels.push_back(row == size.h - 1 ? Bgr{0, 255, 0}
                                 : x == size.w - 1 ? Bgr{255, 0, 0}
                                                   : Bgr{0, 0, 255});
        const Planes p = Convert(pixels, size.w, size.h, YuvRange::kStudio);
        EXPECT_TRUE(p.GuardsIntact());
        const int last_x = size.w - 1;
        const int last_row = size.h - 1;
        EXPECT_EQ(p.Y(last_x, last_row), 145); // green
        if (size.h > 1) {
            EXPECT_EQ(p.Y(last_x, 0), 41); // blue
        }
        if (size.w % 2 && size.h % 2) {
            // The corner sample stands alone in its block: pure green.
            EXPECT_EQ(p.U(p.chroma_width - 1, p.chroma_height - 1), 54);
            EXPECT_EQ(p.V(p.chroma_width - 1, p.chroma_height - 1), 34);
        }
        if (size.w % 2 && size.h > 2) {
            // A lone last column: its block is blue over blue, pure blue.
            EXPECT_EQ(p.U(p.chroma_width - 1, 0), 240);
            EXPECT_EQ(p.V(p.chroma_width - 1, 0), 110);
        }
    }
}

TEST(BgrToYuv420, EveryRowOrderAndPixelSizeGivesThePlanesOfTopDownBgra) {
    const int w = 37;
    const int h = 9;
    std::vector<Bgr> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.push_back({(i * 37) & 255, (i * 91 + 17) & 255, (i * 13 + (i >> 3)) & 255});
    for (YuvRange range : {YuvRange::kStudio, YuvRange::kFull}) {
        const Planes expected = Convert(pixels, w, h, range);
        for (int bytes : {3, 4}) {
            for (bool bottom_up : {false, true}) {
                SCOPED_TRACE(testing::Message() << bytes << " bytes, bottom up " << bottom_up);
                // Rows padded to a multiple of 4 bytes, as a bitmap keeps them.
                const int stride = (w * bytes + 3) / 4 * 4;
                std::vector<std::uint8_t> rows(static_cast<size_t>(stride * h), 0xEE);
                for (int row = 0; row < h; ++row) {
                    const int stored = bottom_up ? h - 1 - row : row;
                    for (int x = 0; x < w; ++x) {
                        const Bgr& p = pixels[static_cast<size_t>(row * w + x)];
                        std::uint8_t* at = &rows[static_cast<size_t>(stored * stride + x * bytes)];
                        at[0] = static_cast<std::uint8_t>(p.b);
                        at[1] = static_cast<std::uint8_t>(p.g);
                        at[2] = static_cast<std::uint8_t>(p.r);
                    }
                }
                const std::uint8_t* top =
                    bottom_up ? &rows[static_cast<size_t>((h - 1) * stride)] : rows.data();
                Planes p(w, h);
                BgrToYuv420(top, bottom_up ? -stride : stride, bytes, w, h, range, p.View());
                EXPECT_EQ(p.y, expected.y);
                EXPECT_EQ(p.u, expected.u);
                EXPECT_EQ(p.v, expected.v);
            }
        }
    }
}

} // namespace
} // namespace vellum::mediaout
