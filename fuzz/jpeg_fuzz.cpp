// Feeds arbitrary bytes to the JPEG road (libjpeg under our error exit) as a
// file: a picture that is read must be whole and within the size limit.

#include <cstdint>
#include <cstdlib>

#include "media/jpeg_reader.h"
#include "memory_file.h"
#include "platform/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellum::fuzz::MemoryFile file(data, size);
    if (!file.ok())
        return 0;
    vellum::RawJpegImage image;
    if (!vellum::ReadJpegFile(image, file.path())) {
        if (image.pixels)
            std::abort(); // a failure leaves nothing behind
        return 0;
    }
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.pitch != image.width ||
        image.width > vellum::Surface::kMaxSide || image.height > vellum::Surface::kMaxSide)
        std::abort();
    // Every word must have been written: touch them all.
    uint32_t all = 0;
    for (int64_t i = 0; i < int64_t{image.width} * image.height; ++i)
        all |= image.pixels[i];
    if (all & 0xFF000000u)
        std::abort();
    return 0;
}
