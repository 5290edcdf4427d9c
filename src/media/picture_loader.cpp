#include "media/picture_loader.h"

#include <QImage>
#include <QImageReader>

#include <cstring>

namespace vellum {

std::unique_ptr<Surface> LoadPictureFile(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    // Refuse absurd sizes before decoding a single row.
    if (size.isValid() && (size.width() > Surface::kMaxSide || size.height() > Surface::kMaxSide))
        return nullptr;
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);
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
