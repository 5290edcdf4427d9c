#pragma once
// Still pictures into surfaces. The general road decodes with the platform's
// image reader (PNG, GIF, BMP, JPEG, ICO, ...); the result is a 32-bit surface
// of the picture's own size with alpha as stored (opaque where the file has none).

#include <memory>
#include <string>

#include "platform/surface.h"

namespace vellum {

// Null when the file cannot be read, is not a picture, or is larger than
// Surface::kMaxSide on a side.
std::unique_ptr<Surface> LoadPictureFile(const std::string& path);

} // namespace vellum
