/*
 * Converts blue-green-red pixel rows to 4:2:0 planes using fixed-point weights. BgrToYuv420
 * rejects empty input and picks the AVX2 or baseline build. Both builds call ConvertAny, which
 * picks a Convert instantiation by pixel size and range. Convert walks the picture two rows at a
 * time; RowPair writes two luma rows and one row of each chroma plane, averaging each 2 x 2 block
 * through Chroma.
 */
#include "rgb_to_yuv.h"

#include <algorithm>

namespace vellum::mediaout {

namespace {

// Weights in 1/65536. Luma weights sum to the range's span, chroma weights
// to zero, so grey stays grey exactly.
struct Matrix {
    int yr, yg, yb, y_offset;
    int ur, ug, ub;
    int vr, vg, vb;
};

// The studio luma weights sum to 56284, with offset 16. White 255 gives (56284*255 + 16*65536 +
// 32768) >> 16 = 235, and black gives 16.
constexpr Matrix kStudio{16829, 33039, 6416, 16, -9714, -19070, 28784, 28784, -24103, -4681};
constexpr Matrix kFull{19595, 38470, 7471, 0, -11058, -21710, 32768, 32768, -27439, -5329};

// Because the chroma weights sum to zero, a grey pixel keeps only the 128 offset and rounding, so
// its chroma is exactly 128.
static_assert(kStudio.ur + kStudio.ug + kStudio.ub == 0 && kStudio.vr + kStudio.vg + kStudio.vb == 0);
static_assert(kFull.ur + kFull.ug + kFull.ub == 0 && kFull.vr + kFull.vg + kFull.vb == 0);
static_assert(kFull.yr + kFull.yg + kFull.yb == 65536);

template <const Matrix& M>
inline std::uint8_t Luma(int r, int g, int b) {
    // Adding 1 << 15 before the shift rounds to nearest instead of truncating.
    return static_cast<std::uint8_t>(
        (M.yr * r + M.yg * g + M.yb * b + (M.y_offset << 16) + (1 << 15)) >> 16);
}

// From the sums of four pixels; full-range chroma can round up to 256.
template <const Matrix& M>
inline std::uint8_t Chroma(int wr, int wg, int wb, int r4, int g4, int b4) {
    // Shifting by 18 divides by 65536 and by the four summed pixels at once. For full-range pure
    // blue, four pixels of 255 give (32768*1020 + (128 << 18) + (1 << 17)) >> 18 = 256, which is
    // clamped. Both matrices bottom out at 1 or above, so only the top needs clamping.
    const int c = (wr * r4 + wg * g4 + wb * b4 + (128 << 18) + (1 << 17)) >> 18;
    return static_cast<std::uint8_t>(std::min(c, 255));
}

// One pair of rows (the same row twice for an odd last row, when `y1` is
// `y0`): both luma rows and one row of each chroma plane.
template <int kBpp, const Matrix& M>
[[gnu::always_inline]] inline void RowPair(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, int width,
             std::uint8_t* y0, std::uint8_t* y1, std::uint8_t* __restrict u,
             std::uint8_t* __restrict v) {
    // Each iteration reads pixels 2i and 2i+1 of both rows, kBpp bytes apart, as blue, green, red,
    // skipping any fourth byte.
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::uint8_t* a = top + 2 * i * kBpp;
        const std::uint8_t* b = bottom + 2 * i * kBpp;
        const int b0 = a[0], g0 = a[1], r0 = a[2];
        const int b1 = a[kBpp], g1 = a[kBpp + 1], r1 = a[kBpp + 2];
        const int b2 = b[0], g2 = b[1], r2 = b[2];
        const int b3 = b[kBpp], g3 = b[kBpp + 1], r3 = b[kBpp + 2];
        y0[2 * i] = Luma<M>(r0, g0, b0);
        y0[2 * i + 1] = Luma<M>(r1, g1, b1);
        y1[2 * i] = Luma<M>(r2, g2, b2);
        y1[2 * i + 1] = Luma<M>(r3, g3, b3);
        const int rs = r0 + r1 + r2 + r3;
        const int gs = g0 + g1 + g2 + g3;
        const int bs = b0 + b1 + b2 + b3;
        u[i] = Chroma<M>(M.ur, M.ug, M.ub, rs, gs, bs);
        v[i] = Chroma<M>(M.vr, M.vg, M.vb, rs, gs, bs);
    }
    if (width & 1) {
        const int x = width - 1;
        const std::uint8_t* a = top + x * kBpp;
        const std::uint8_t* b = bottom + x * kBpp;
        y0[x] = Luma<M>(a[2], a[1], a[0]);
        y1[x] = Luma<M>(b[2], b[1], b[0]);
        // Doubling the two pixels of an odd last column makes a four-pixel sum, so Chroma's divide
        // by four still gives their mean.
        const int rs = 2 * (a[2] + b[2]);
        const int gs = 2 * (a[1] + b[1]);
        const int bs = 2 * (a[0] + b[0]);
        u[pairs] = Chroma<M>(M.ur, M.ug, M.ub, rs, gs, bs);
        v[pairs] = Chroma<M>(M.vr, M.vg, M.vb, rs, gs, bs);
    }
}

template <int kBpp, const Matrix& M>
[[gnu::always_inline]] inline void Convert(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height,
             const YuvPlanes& out) {
    // Rows y and y+1 share chroma row y/2, so the planes must hold (height+1)/2 chroma rows of
    // (width+1)/2 samples each.
    for (int y = 0; y < height; y += 2) {
        // For bottom-up memory, row_step * y is negative and walks backwards from the top row.
        const std::uint8_t* top = first_row + row_step * y;
        const bool pair = y + 1 < height;
        const std::uint8_t* bottom = pair ? top + row_step : top;
        std::uint8_t* y0 = out.y + static_cast<std::ptrdiff_t>(out.y_stride) * y;
        // For an odd last row, y1 equals y0 and the second luma writes repeat the first. RowPair
        // leaves y0 and y1 without __restrict, so this aliasing stays allowed.
        std::uint8_t* y1 = pair ? y0 + out.y_stride : y0;
        RowPair<kBpp, M>(top, bottom, width, y0, y1,
                         out.u + static_cast<std::ptrdiff_t>(out.u_stride) * (y / 2),
                         out.v + static_cast<std::ptrdiff_t>(out.v_stride) * (y / 2));
    }
}

[[gnu::always_inline]] inline void ConvertAny(const std::uint8_t* first_row,
                                               std::ptrdiff_t row_step, int bytes_per_pixel,
                                               int width, int height, YuvRange range,
                                               const YuvPlanes& out) {
    const bool full = range == YuvRange::kFull;
    // Any pixel size other than 3 or 4 falls through and leaves the planes unwritten.
    if (bytes_per_pixel == 4)
        full ? Convert<4, kFull>(first_row, row_step, width, height, out)
             : Convert<4, kStudio>(first_row, row_step, width, height, out);
    else if (bytes_per_pixel == 3)
        full ? Convert<3, kFull>(first_row, row_step, width, height, out)
             : Convert<3, kStudio>(first_row, row_step, width, height, out);
}

// The same loops built for AVX2, which vectorise twice as wide. Chosen by a
// test of the processor at the first call rather than by the loader, whose
// resolvers run before a sanitizer's runtime is up.
[[gnu::target("avx2")]] void ConvertAvx2(const std::uint8_t* first_row, std::ptrdiff_t row_step,
                                         int bytes_per_pixel, int width, int height,
                                         YuvRange range, const YuvPlanes& out) {
    ConvertAny(first_row, row_step, bytes_per_pixel, width, height, range, out);
}

void ConvertBaseline(const std::uint8_t* first_row, std::ptrdiff_t row_step, int bytes_per_pixel,
                     int width, int height, YuvRange range, const YuvPlanes& out) {
    ConvertAny(first_row, row_step, bytes_per_pixel, width, height, range, out);
}

} // namespace

void BgrToYuv420(const std::uint8_t* first_row, std::ptrdiff_t row_step, int bytes_per_pixel,
                 int width, int height, YuvRange range, const YuvPlanes& out) {
    // A null source or a non-positive size returns before the output planes are touched.
    if (!first_row || width <= 0 || height <= 0)
        return;
    // The function-local static is initialised once, thread-safely, so later calls reuse the
    // answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? ConvertAvx2 : ConvertBaseline)(first_row, row_step, bytes_per_pixel, width, height,
                                           range, out);
}

} // namespace vellum::mediaout
