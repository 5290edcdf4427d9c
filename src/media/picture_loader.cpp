/*
 * Chooses a reader for a still picture and turns its pixels into a Surface. While the factory
 * switch is on, LoadPictureFile first tries Qt's image reader. Only when that gives nothing does
 * the name's ending choose between the JPEG reader, the metafile player and the bitmap loader. The
 * switch is an atomic flag shared by all callers.
 */
#include "media/picture_loader.h"

#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstring>

#include "media/bitmap_loader.h"
#include "media/image_surface.h"
#include "media/jpeg_reader.h"
#include "media/metafile.h"
#include "platform/canvas.h"

namespace vellum {

namespace {

// Atomic so one thread can flip the switch while another loads a picture.
std::atomic<bool> g_factory_enabled{true};

// True when `name` ends in `ending` (ASCII case ignored) and is longer.
bool EndsWith(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    if (name.size() <= n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Only the name's characters are lowered, so endings must be written in lowercase; for
        // photo.JPG the last four characters give .jpg and match.
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

std::unique_ptr<Surface> LoadThroughFactory(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // The size comes from the file's header without decoding; when it is invalid the size check is
    // skipped.
    const QSize size = reader.size();
    // Refuse absurd sizes before decoding a single row.
    if (size.isValid() && (size.width() > Surface::kMaxSide || size.height() > Surface::kMaxSide))
        return nullptr;
    return SurfaceFromImage(reader.read());
}

std::unique_ptr<Surface> LoadJpeg(const std::string& path) {
    RawJpegImage raw;
    if (!ReadJpegFile(raw, path))
        return nullptr;
    auto surface = Surface::Create(raw.width, raw.height);
    if (!surface)
        return nullptr;
    SurfaceLock lock(*surface);
    if (!lock)
        return nullptr;
    // Row by row, each pitch honoured; the raw picture's fourth byte is 0,
    // the surface's alpha opaque, as the factory road gives it.
    for (int y = 0; y < raw.height; ++y) {
        // The pitch counts 32-bit pixels, since it offsets a uint32_t pointer.
        const uint32_t* src = raw.pixels.get() + static_cast<size_t>(y) * raw.pitch;
        uint32_t* dst = lock.row(y);
        for (int x = 0; x < raw.width; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    return surface;
}

std::unique_ptr<Surface> LoadWmf(const std::string& path) {
    std::unique_ptr<Metafile> metafile = LoadMetafile(path);
    if (!metafile)
        return nullptr;
    const int32_t width = metafile->PictureWidth();
    const int32_t height = metafile->PictureHeight();
    auto surface = Surface::Create(width, height);
    if (!surface)
        return nullptr;
    Canvas canvas(*surface);
    if (!canvas)
        return nullptr;
    // The surface is the metafile's picture size, and the whole of it is passed as the target.
    metafile->Play(canvas, Rect{0, 0, width, height});
    return surface;
}

} // namespace

void SetPictureFactoryEnabled(bool enabled) {
    g_factory_enabled = enabled;
}

bool PictureFactoryEnabled() {
    return g_factory_enabled;
}

std::unique_ptr<Surface> LoadPictureFile(const std::string& path) {
    // A factory failure is not final, and the name's ending is still tried.
    if (g_factory_enabled)
        if (auto surface = LoadThroughFactory(path))
            return surface;
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg"))
        return LoadJpeg(path);
    if (EndsWith(path, ".wmf"))
        return LoadWmf(path);
    if (EndsWith(path, ".bmp") || EndsWith(path, ".dib") || EndsWith(path, ".ico") ||
        EndsWith(path, ".cur"))
        return LoadBitmapPicture(path);
    return nullptr;
}

} // namespace vellum
