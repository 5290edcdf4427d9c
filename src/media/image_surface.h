#pragma once
// A picture Qt decoded, as a surface of our own.

#include <memory>

#include "platform/surface.h"

class QImage;

namespace vellum {

// The picture as 32-bit BGRA pixels (Qt's ARGB32 in memory); none for a null
// picture, one larger than a surface may be, or when memory runs out.
std::unique_ptr<Surface> SurfaceFromImage(const QImage& image);

} // namespace vellum
