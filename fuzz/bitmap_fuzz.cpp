// Feeds arbitrary bytes to the bitmap loader: BMP files, packed DIBs, icons
// and cursors, with every size, offset and count untrusted.

#include <cstdint>
#include <cstdlib>

#include "media/bitmap_loader.h"
#include "platform/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = vellum::DecodeBitmap(data, size);
    if (!picture)
        return 0;
    if (picture->width() <= 0 || picture->height() <= 0 ||
        picture->width() > vellum::Surface::kMaxSide ||
        picture->height() > vellum::Surface::kMaxSide)
        std::abort();
    return 0;
}
