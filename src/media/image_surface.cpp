/*
 * Copies a decoded QImage into a new Surface of the same size, row by row, after converting it to
 * 32-bit ARGB; null or oversized pictures, and failed allocation or locking, give null.
 */
#include "media/image_surface.h"

#include <QImage>
#include <cstring>

namespace vellum {

std::unique_ptr<Surface> SurfaceFromImage(const QImage& decoded) {
    if (decoded.isNull() || decoded.width() > Surface::kMaxSide ||
        decoded.height() > Surface::kMaxSide)
        return nullptr;
    // The conversion makes every pixel exactly four bytes, which the row copy below relies on when
    // it copies width times 4 bytes.
    const QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    auto surface = Surface::Create(image.width(), image.height());
    if (!surface)
        return nullptr;
    SurfaceLock lock(*surface);
    if (!lock)
        return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(lock.row(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return surface;
}

} // namespace vellum
