#pragma once
// Bitmaps into surfaces: BMP and DIB files (every bit depth, palettes, bit
// fields, RLE), packed DIBs, and ICO and CUR files taken as bitmaps (their
// largest picture, transparent where the mask says). A name that is no
// readable bitmap file may name one of the program's built-in pictures.
//
// Pixels without alpha come out opaque; 32-bit pictures keep their alpha
// only where the format says it is alpha.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace vellum {

// Bytes of a BMP file, a packed DIB (header, colours, bits) or an icon or
// cursor file. Null on anything damaged, truncated or larger than
// Surface::kMaxSide a side.
std::unique_ptr<Surface> DecodeBitmap(const uint8_t* data, size_t size);

// A DIB whose header and colour table lie apart from its bits, as metafiles
// store them.
std::unique_ptr<Surface> DecodeDib(const uint8_t* header, size_t header_size, const uint8_t* bits,
                                   size_t bits_size);

// The file at `path`, or, when that is no bitmap file, the built-in picture
// of that name (names compared without regard to ASCII case).
std::unique_ptr<Surface> LoadBitmapPicture(const std::string& path);

// Adds (or replaces) a built-in picture: bitmap bytes as DecodeBitmap takes
// them, or any picture the platform's image reader knows.
void RegisterBuiltinBitmap(const std::string& name, std::vector<uint8_t> bytes);
void ClearBuiltinBitmaps();

} // namespace vellum
