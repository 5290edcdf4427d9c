#pragma once
// JPEG pictures through libjpeg, decoded one row at a time into 32-bit words.

#include <cstdint>
#include <memory>
#include <string>

namespace vellum {

// A decoded JPEG: rows from the top, each pixel a word whose bytes in memory
// are blue, green, red, 0. Pitch (in pixels) equals the width.
struct RawJpegImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

// True when the file was read whole. Colour and grayscale pictures are taken
// (grey becomes three equal components); CMYK and pictures larger than
// Surface::kMaxSide on a side are refused. A library error prints the
// library's message on standard error and answers false, leaving `image`
// empty.
bool ReadJpegFile(RawJpegImage& image, const std::string& path);

} // namespace vellum
