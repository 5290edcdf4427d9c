#pragma once
// Blue-green-red rows to planar 4:2:0 luma and chroma, the pictures most
// encoders take. A make converts every picture it writes, so this runs once
// per output pixel and is kept to integer arithmetic in one pass over each
// pair of rows.
//
// The matrix is the standard-definition one (BT.601), in studio range (luma
// 16..235, chroma 16..240) or full range (0..255, as JPEG codes it). Each
// chroma sample is the mean of its 2 x 2 block of pixels; an odd last column
// or row stands in for its missing neighbour.

#include <cstddef>
#include <cstdint>

namespace vellum::mediaout {

enum class YuvRange { kStudio, kFull };

struct YuvPlanes {
    std::uint8_t* y = nullptr;
    std::uint8_t* u = nullptr; // blue difference
    std::uint8_t* v = nullptr; // red difference
    int y_stride = 0;
    int u_stride = 0;
    int v_stride = 0;
};

// `first_row` is the top row; `row_step` the bytes from one row to the one
// below it (negative for pictures stored bottom row first). Pixels are 3 or 4
// bytes, blue first; a fourth byte is ignored. Nothing is done for other
// pixel sizes or an empty picture.
void BgrToYuv420(const std::uint8_t* first_row, std::ptrdiff_t row_step, int bytes_per_pixel,
                 int width, int height, YuvRange range, const YuvPlanes& out);

} // namespace vellum::mediaout
