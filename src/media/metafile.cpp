/*
 * Recognises a metafile held in bytes and keeps both the header facts and the bytes the player
 * needs. ParseMetafile tries the enhanced signature first, then the placeable key, then a plain
 * Windows header. Each path fills MetafileHeader, so a Windows metafile carries a frame in
 * hundredths of a millimetre and a reference device, just as an enhanced one does. LoadMetafile
 * reads a whole regular file into memory and passes it to ParseMetafile. PictureWidth and
 * PictureHeight turn the stored frame into reference-device pixels through MulDiv.
 */
#include "media/metafile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vellum {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520u; // " EMF"
// A placeable header sits in the 22 bytes ahead of the Windows header; the Windows header itself
// is 18 bytes; the enhanced fields read below all lie within the first 88 bytes.
constexpr size_t kPlaceableHeaderSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr size_t kEmfHeaderMinSize = 88;
// Larger metafiles than this are taken for damage.
constexpr uint64_t kMaxMetafileSize = 256ull * 1024 * 1024;

// Little-endian readers; the caller must make sure the bytes read lie inside the buffer.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(Get32(p));
}

// Accepts type 1 or 2, a header of exactly 9 words (18 bytes) and version 0x0100 or 0x0300.
bool ValidWmfHeader(const uint8_t* p, size_t size) {
    if (size < kWmfHeaderSize)
        return false;
    const uint16_t type = Get16(p), header_words = Get16(p + 2), version = Get16(p + 4);
    return (type == 1 || type == 2) && header_words == 9 &&
           (version == 0x0100 || version == 0x0300);
}

// The Windows metafile at `p`, cut to the size its header gives (in 16-bit
// words) or to the bytes there are, whichever is less.
std::vector<uint8_t> WmfBytes(const uint8_t* p, size_t available) {
    // The size field at byte 6 counts 16-bit words, so it is doubled in 64 bits to rule out wrap.
    // The copy below is never shorter than the header, and ValidWmfHeader has already required
    // that many bytes.
    const uint64_t stated = uint64_t{Get32(p + 6)} * 2;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(stated, available));
    return std::vector<uint8_t>(p, p + std::max(n, kWmfHeaderSize));
}

} // namespace

// Example: MulDiv(7, 1, 2) gives 4 and MulDiv(-7, 1, 2) gives -4. A negative divisor is first
// folded into the numerator, so only the numerator's sign picks the rounding direction.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    int64_t num = int64_t{a} * b;
    int64_t den = c;
    if (den < 0)
        num = -num, den = -den;
    const int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(q);
}

int32_t Metafile::PictureWidth() const {
    // Example with the reference device: a frame of 50800 (508 mm) times 1920 px over 50800 gives
    // 1920 px. Widths in millimetres or frames that overflow 32 bits give -1.
    const int64_t mm100 = int64_t{header_.device_width_mm} * 100;
    if (mm100 > std::numeric_limits<int32_t>::max())
        return -1;
    const int64_t frame = int64_t{header_.frame_right} - header_.frame_left;
    if (frame > std::numeric_limits<int32_t>::max() || frame < std::numeric_limits<int32_t>::min())
        return -1;
    return MulDiv(static_cast<int32_t>(frame), header_.device_width_px,
                  static_cast<int32_t>(mm100));
}

int32_t Metafile::PictureHeight() const {
    const int64_t mm100 = int64_t{header_.device_height_mm} * 100;
    if (mm100 > std::numeric_limits<int32_t>::max())
        return -1;
    const int64_t frame = int64_t{header_.frame_bottom} - header_.frame_top;
    if (frame > std::numeric_limits<int32_t>::max() || frame < std::numeric_limits<int32_t>::min())
        return -1;
    return MulDiv(static_cast<int32_t>(frame), header_.device_height_px,
                  static_cast<int32_t>(mm100));
}

std::unique_ptr<Metafile> ParseMetafile(const uint8_t* data, size_t size) {
    if (!data || size < kWmfHeaderSize)
        return nullptr;
    auto metafile = std::unique_ptr<Metafile>(new Metafile);
    MetafileHeader& h = metafile->header_;

    // An enhanced metafile is known by its signature at byte 40, and only when the buffer can hold
    // the whole header.
    if (size >= kEmfHeaderMinSize && Get32(data + 40) == kEmfSignature) {
        const uint32_t type = Get32(data), record = Get32(data + 4);
        // The header must be record type 1, and its stated record size must lie between 88 and the
        // bytes given, so every field read below is inside it.
        if (type != 1 || record < kEmfHeaderMinSize || record > size)
            return nullptr;
        h.frame_left = GetI32(data + 24);
        h.frame_top = GetI32(data + 28);
        h.frame_right = GetI32(data + 32);
        h.frame_bottom = GetI32(data + 36);
        h.device_width_px = GetI32(data + 72);
        h.device_height_px = GetI32(data + 76);
        h.device_width_mm = GetI32(data + 80);
        h.device_height_mm = GetI32(data + 84);
        // The file's stated total length is clamped to at least the header record and at most the
        // bytes present. The clamp's lower bound never exceeds its upper bound, because record was
        // checked against size above.
        const size_t stated = Get32(data + 48);
        const size_t n = std::clamp(stated, size_t{record}, size);
        metafile->kind_ = Metafile::Kind::Enhanced;
        metafile->bytes_.assign(data, data + n);
        return metafile;
    }

    // Windows metafiles carry no device, so the reference device stands in for both kinds of
    // conversion.
    h.device_width_px = kReferenceWidthPx;
    h.device_height_px = kReferenceHeightPx;
    h.device_width_mm = kReferenceWidthMm;
    h.device_height_mm = kReferenceHeightMm;
    metafile->kind_ = Metafile::Kind::Windows;

    if (Get32(data) == kPlaceableKey) {
        if (size < kPlaceableHeaderSize + kWmfHeaderSize)
            return nullptr;
        // The checksum is the XOR of the first ten 16-bit words, compared with the word at byte
        // 20. A mismatch is only reported.
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= Get16(data + i);
        if (sum != Get16(data + 20))
            std::fputs("LPM: Placeable metafile checksum mismatch\r\n", stderr);
        Metafile::Box& box = metafile->box_;
        box.left = static_cast<int16_t>(Get16(data + 6));
        box.top = static_cast<int16_t>(Get16(data + 8));
        box.right = static_cast<int16_t>(Get16(data + 10));
        box.bottom = static_cast<int16_t>(Get16(data + 12));
        // The box's units per inch; 2540 hundredths of a millimetre make an inch. Example: a box
        // 1440 wide at 1440 units gives 2540. A zero value makes MulDiv answer -1.
        const int32_t units = Get16(data + 14);
        metafile->has_box_ = true;
        // The anisotropic picture: its extents in hundredths of a millimetre.
        h.frame_right = MulDiv(box.right - box.left, 2540, units);
        h.frame_bottom = MulDiv(box.bottom - box.top, 2540, units);
        const uint8_t* wmf = data + kPlaceableHeaderSize;
        const size_t available = size - kPlaceableHeaderSize;
        if (!ValidWmfHeader(wmf, available))
            return nullptr;
        metafile->bytes_ = WmfBytes(wmf, available);
        return metafile;
    }

    if (!ValidWmfHeader(data, size))
        return nullptr;
    // Without a picture description the picture fills the reference device.
    h.frame_right = kReferenceWidthMm * 100;
    h.frame_bottom = kReferenceHeightMm * 100;
    metafile->bytes_ = WmfBytes(data, size);
    return metafile;
}

std::unique_ptr<Metafile> LoadMetafile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::unique_ptr<Metafile> result;
    struct stat st {};
    // Only a regular, non-empty file no larger than kMaxMetafileSize is read, and it must be read
    // in full; anything else gives null.
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) <= kMaxMetafileSize) {
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size())
            result = ParseMetafile(bytes.data(), bytes.size());
    }
    std::fclose(f);
    return result;
}

} // namespace vellum
