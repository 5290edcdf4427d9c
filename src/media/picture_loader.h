#pragma once
// Still pictures into surfaces, 32-bit and of the picture's own size.
//
// The platform's image reader (PNG, GIF, BMP, JPEG, ICO, ...) is tried first
// while the picture factory is on. Otherwise, or when it cannot read the
// file, the end of the name (ASCII case ignored; the name must be longer than
// the ending) chooses our own road: ".jpg" and ".jpeg" through libjpeg,
// ".wmf" through the metafile player (placeable, plain and enhanced
// metafiles), ".bmp", ".dib", ".ico" and ".cur" through the bitmap loader
// (falling back to the program's built-in pictures). Other names give none.
//
// Pictures from JPEG and bitmap files are opaque; a metafile's picture is
// transparent (alpha 0) wherever it draws nothing.

#include <memory>
#include <string>

#include "platform/surface.h"

namespace vellum {

// Null when the file cannot be read, is not a picture, or is larger than
// Surface::kMaxSide on a side.
std::unique_ptr<Surface> LoadPictureFile(const std::string& path);

// The picture factory switch (on at start). Off, only our own roads are
// taken, as on a system without the platform's image reader.
void SetPictureFactoryEnabled(bool enabled);
bool PictureFactoryEnabled();

} // namespace vellum
