/*
 * Turns a surface of 32-bit BGRA pixels into a picture file, writes it or puts it on the
 * clipboard. EncodeBitmapFile sizes a zeroed string, writes the two headers and then packs the
 * rows bottom-up. EncodePictureFile wraps the same pixels in a QImage for Qt to encode as PNG or
 * JPEG. Both read through PictureAccess, which reuses a lock the caller already holds or takes one
 * and releases it. SavePicture picks the encoder from the lowercased extension and passes the
 * bytes to ReplaceFileContents.
 */
#include "media/still_output.h"

#include <cctype>
#include <new>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/surface.h"

namespace vellum {

namespace {

// Size of the information header that follows the 14-byte file header, so the pixel offset written
// at byte 10 is 14 + 40 = 54.
constexpr std::uint32_t kInfoHeaderBytes = 40;

// Stores the low 16 bits of v little-endian, low byte first; higher bits are dropped.
void Put16(char* at, std::uint32_t v) {
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>((v >> 8) & 0xFF);
}

// A 32-bit little-endian store made of two 16-bit halves, the low half at the lower address.
void Put32(char* at, std::uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

// Writes only the fields at fixed offsets; the string was zero-filled, so compression, resolutions
// and colour counts stay 0. Example: 320 x 240 gives image_bytes 960 x 240 = 230400, so the file
// size at offset 2 is 230454.
void WriteHeaders(char* out, int width, int height, std::uint32_t image_bytes) {
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, image_bytes + static_cast<std::uint32_t>(kBitmapHeaderBytes));
    Put32(out + 10, static_cast<std::uint32_t>(kBitmapHeaderBytes));
    Put32(out + 14, kInfoHeaderBytes);
    Put32(out + 18, static_cast<std::uint32_t>(width));
    Put32(out + 22, static_cast<std::uint32_t>(height)); // positive: bottom-up rows
    Put16(out + 26, 1);                                  // planes
    Put16(out + 28, 24);                                 // bits a pixel
    Put32(out + 34, image_bytes);
    // Compression, resolutions and colour counts stay 0.
}

// One row of BGRA pixels as BGR bytes; the padding is zero already.
void PackRow(const std::uint32_t* __restrict pixels, int width, char* __restrict out) {
    // Bytes 0, 1 and 2 of each word go out as blue, green, red; the top byte is never written.
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        out[0] = static_cast<char>(p & 0xFF);
        out[1] = static_cast<char>((p >> 8) & 0xFF);
        out[2] = static_cast<char>((p >> 16) & 0xFF);
        out += 3;
    }
}

// Reads through the caller's lock when there is one, else locks for its own
// life.
class PictureAccess {
public:
    // Asks locked() first: when the caller holds the lock its pixel pointer is reused and the
    // destructor leaves it; otherwise lock() is taken here and undone only if it gave pixels.
    explicit PictureAccess(Surface& s)
        : surface_(s), borrowed_(s.locked()), pixels_(borrowed_ ? s.pixels() : s.lock()) {}
    ~PictureAccess() {
        if (pixels_ && !borrowed_)
            surface_.unlock();
    }
    PictureAccess(const PictureAccess&) = delete;
    PictureAccess& operator=(const PictureAccess&) = delete;

    // The pitch is counted in 32-bit words, since it is added to a uint32_t pointer; the QImage
    // below multiplies it by 4 to get bytes.
    const std::uint32_t* row(int y) const {
        return pixels_ + static_cast<std::ptrdiff_t>(y) * surface_.pitch();
    }
    explicit operator bool() const { return pixels_ != nullptr; }

private:
    Surface& surface_;
    bool borrowed_;
    std::uint32_t* pixels_;
};

} // namespace

std::optional<std::string> EncodeBitmapFile(Surface& picture) {
    const int width = picture.width();
    const int height = picture.height();
    // Rows are padded to 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::int64_t row_bytes = BitmapRowBytes(width);
    // Computed in 64 bits so that an oversized surface is caught by the size check below instead
    // of wrapping around.
    const std::int64_t image_bytes = row_bytes * height;
    // The size fields are 32-bit; every surface the program can make fits.
    if (width <= 0 || height <= 0 ||
        image_bytes > static_cast<std::int64_t>(UINT32_MAX - kBitmapHeaderBytes))
        return std::nullopt;
    // The surface is locked only after the size checks, so a refused size never touches the lock.
    PictureAccess pixels(picture);
    if (!pixels)
        return std::nullopt;
    std::string file;
    // A failed allocation for a large file becomes nullopt instead of an exception; the zero fill
    // also supplies the row padding.
    try {
        file.assign(kBitmapHeaderBytes + static_cast<std::size_t>(image_bytes), '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    WriteHeaders(file.data(), width, height, static_cast<std::uint32_t>(image_bytes));
    char* out = file.data() + kBitmapHeaderBytes;
    // The last surface row is written first, matching the positive height in the header.
    for (int y = height - 1; y >= 0; --y, out += row_bytes)
        PackRow(pixels.row(y), width, out);
    return file;
}

bool SavePictureAsBitmap(Surface& picture, const std::string& path, std::string* error) {
    std::optional<std::string> file = EncodeBitmapFile(picture);
    if (!file) {
        if (error)
            *error = "the picture cannot be read";
        return false;
    }
    return ReplaceFileContents(path, *file, error);
}

std::optional<std::string> EncodePictureFile(Surface& picture, const char* format) {
    const int width = picture.width();
    const int height = picture.height();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    PictureAccess pixels(picture);
    if (!pixels)
        return std::nullopt;
    // Qt's RGB32 is our BGRA word with the alpha byte ignored, read in place.
    const QImage image(reinterpret_cast<const uchar*>(pixels.row(0)), width, height,
                       static_cast<qsizetype>(picture.pitch()) * 4, QImage::Format_RGB32);
    // The QImage borrows the surface memory, so it has to be encoded while the lock held by pixels
    // lasts, which is until this function returns.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool SavePicture(Surface& picture, const std::string& path, std::string* error) {
    std::string extension;
    // The extension is used only when no '/' follows the last dot, so a dot in a folder name is
    // ignored; it keeps its dot and is lowercased, so "A.PNG" gives ".png".
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
        for (char c : path.substr(dot))
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".bmp")
        return SavePictureAsBitmap(picture, path, error);
    const char* format = extension == ".png"                          ? "PNG"
                         : extension == ".jpg" || extension == ".jpeg" ? "JPEG"
                                                                       : nullptr;
    if (!format) {
        if (error)
            *error = "pictures are written as .bmp, .png or .jpg files, not " +
                     (extension.empty() ? std::string("a name without an extension")
                                        : "'" + extension + "'");
        return false;
    }
    std::optional<std::string> file = EncodePictureFile(picture, format);
    if (!file) {
        if (error)
            *error = std::string("the picture cannot be encoded as ") + format;
        return false;
    }
    return ReplaceFileContents(path, *file, error);
}

bool CopyPictureToClipboard(Surface& picture) {
    // The rectangle covers the whole surface.
    return CopySurfaceToClipboard(CurrentDesktop(), picture,
                                  Rect{0, 0, picture.width(), picture.height()});
}

} // namespace vellum
