#pragma once
// A single picture out of the program: as a 24-bit bitmap file, or on the
// clipboard. The alpha byte is dropped in both.
//
// Bitmap file: the 14-byte file header and the 40-byte information header
// (little-endian), then the rows bottom row first, each pixel blue, green,
// red, each row padded with zeros to a multiple of 4 bytes. A 320 x 240
// picture makes a file of 230454 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vellum {

class Surface;

inline constexpr std::size_t kBitmapHeaderBytes = 54;

// Width x 3 rounded up to a multiple of 4.
constexpr std::int64_t BitmapRowBytes(int width) {
    return (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
}

// The whole file image; none when the picture cannot be locked or the
// image cannot be held in memory. A picture the caller has locked already is
// read through that lock and stays locked.
std::optional<std::string> EncodeBitmapFile(Surface& picture);

// Writes the file under a temporary name in the same folder and renames it
// into place only once it is complete, so a failure never leaves a partial
// file or damages one that was there. False, with the reason in *error, when
// nothing was written.
bool SavePictureAsBitmap(Surface& picture, const std::string& path, std::string* error = nullptr);

// The picture as a PNG or JPEG file image (`format` "PNG" or "JPEG"); none
// when it cannot be read or encoded.
std::optional<std::string> EncodePictureFile(Surface& picture, const char* format);

// Writes the picture in the format its name asks for: a bitmap for ".bmp",
// PNG for ".png", JPEG for ".jpg" or ".jpeg" (any case), replacing the file
// as SavePictureAsBitmap does. Any other name is refused with the reason in
// *error, and nothing is written.
bool SavePicture(Surface& picture, const std::string& path, std::string* error = nullptr);

// Puts the picture on the clipboard of the current desktop. False when the
// picture cannot be locked or the clipboard refused it (nothing changes then).
bool CopyPictureToClipboard(Surface& picture);

} // namespace vellum
