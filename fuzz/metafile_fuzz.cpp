// Feeds arbitrary bytes to the metafile loader and plays whatever loads into
// a small picture: records may lie about every size and count.

#include <algorithm>
#include <cstdint>

#include "media/metafile.h"
#include "platform/canvas.h"
#include "platform/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto metafile = vellum::ParseMetafile(data, size);
    if (!metafile)
        return 0;
    // The picture's own size when it is small, else a small stand-in.
    int width = metafile->PictureWidth(), height = metafile->PictureHeight();
    if (width <= 0 || height <= 0 || width > 256 || height > 256)
        width = height = 64;
    auto surface = vellum::Surface::Create(width, height);
    if (!surface)
        return 0;
    vellum::Canvas canvas(*surface);
    metafile->Play(canvas, vellum::Rect{0, 0, width, height});
    return 0;
}
