/*
 * Decodes bitmap formats into Surfaces: BMP files, packed DIBs, a DIB header with its pixels kept
 * apart, and icons and cursors. QImage handles PNG icon entries and built-in pictures that are not
 * bitmaps. ParseDib reads a header into a Dib, which records the size, row order, depth,
 * compression, channel masks, palette and where the pixels start. DecodeParsed then makes a
 * Surface and fills it through DecodeRows for uncompressed pixels or DecodeRle for RLE4 and RLE8.
 * LoadBitmapPicture reads a file whole; when the file is missing or does not decode, it looks the
 * path up in a process-wide table of registered pictures guarded by a mutex.
 */
#include "media/bitmap_loader.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "media/image_surface.h"

namespace vellum {

namespace {

// The BMP compression codes that are accepted; any other value, including embedded JPEG or PNG, is
// refused by ParseDib.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
// Sizes of the file header, the core header and the info header, in bytes.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// The largest bitmap file we read: a 32-bit picture of the largest side.
constexpr uint64_t kMaxFileSize = uint64_t{Surface::kMaxSide} * Surface::kMaxSide * 4 + 64 * 1024;

// Little-endian reads, the byte order of every bitmap field.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Dib {
    int width = 0;
    int height = 0; // rows, always positive
    bool top_down = false;
    int bits = 0;
    uint32_t compression = kBiRgb;
    // Zero for palette and 24-bit pictures; a zero alpha mask means every pixel is opaque.
    uint32_t masks[4] = {}; // red, green, blue, alpha
    bool alpha_from_mask = false;
    uint32_t palette[256] = {}; // opaque 0xFFRRGGBB words
    int palette_size = 0;
    // Counted from the start of the DIB header, not from the start of the file.
    size_t header_bytes = 0; // header, masks and colours: where packed bits start
};

// Reads the header, masks and colour table; false on anything a bitmap
// cannot have.
bool ParseDib(const uint8_t* data, size_t size, Dib& dib) {
    if (size < 4)
        return false;
    // The first word is the header's own size, which decides its layout. A header larger than the
    // data is refused.
    const uint32_t header = Get32(data);
    if (header < kCoreHeaderSize || header > size)
        return false;
    int64_t width = 0, height = 0;
    size_t entry = 4;
    uint32_t used = 0;
    // The 12-byte header stores a 16-bit width, a signed 16-bit height and 3-byte colour entries.
    // Headers of 40 bytes or more store 32-bit signed sizes, the compression at 16 and the
    // used-colour count at 32, with 4-byte entries. Sizes from 13 to 39 match neither layout and
    // are refused.
    if (header == kCoreHeaderSize) {
        width = Get16(data + 4);
        height = static_cast<int16_t>(Get16(data + 6));
        dib.bits = Get16(data + 10);
        entry = 3;
    } else if (header >= kInfoHeaderSize) {
        width = static_cast<int32_t>(Get32(data + 4));
        height = static_cast<int32_t>(Get32(data + 8));
        dib.bits = Get16(data + 14);
        dib.compression = Get32(data + 16);
        used = Get32(data + 32);
    } else {
        return false;
    }
    dib.top_down = height < 0;
    height = height < 0 ? -height : height;
    // A height of -100 becomes 100 rows stored top row first. A zero size, or a side larger than
    // Surface::kMaxSide, fails.
    if (width <= 0 || height <= 0 || width > Surface::kMaxSide || height > Surface::kMaxSide)
        return false;
    dib.width = static_cast<int>(width);
    dib.height = static_cast<int>(height);

    size_t at = header;
    switch (dib.compression) {
    case kBiRgb:
        if (dib.bits != 1 && dib.bits != 4 && dib.bits != 8 && dib.bits != 16 && dib.bits != 24 &&
            dib.bits != 32)
            return false;
        // Uncompressed 16-bit and 32-bit pixels use fixed masks: 5-5-5 for 16 bits, and 8-8-8 with
        // no alpha for 32 bits.
        if (dib.bits == 16) {
            dib.masks[0] = 0x7C00, dib.masks[1] = 0x03E0, dib.masks[2] = 0x001F;
        } else if (dib.bits == 32) {
            dib.masks[0] = 0xFF0000, dib.masks[1] = 0xFF00, dib.masks[2] = 0xFF;
        }
        break;
    case kBiRle8:
    case kBiRle4:
        // Run-length data needs the matching depth and bottom-up rows.
        if (dib.bits != (dib.compression == kBiRle8 ? 8 : 4) || dib.top_down)
            return false;
        break;
    case kBiBitfields:
    case kBiAlphaBitfields: {
        if (dib.bits != 16 && dib.bits != 32)
            return false;
        const int count = dib.compression == kBiAlphaBitfields ? 4 : 3;
        // Version 2 and later headers hold the masks; a plain one is followed by them.
        const size_t from = header >= 52 ? 40 : header;
        if (from + 4 * count > size)
            return false;
        for (int i = 0; i < count; ++i)
            dib.masks[i] = Get32(data + from + 4 * i);
        // Masks that follow a 40-byte header push the colour table and the pixels 12 or 16 bytes
        // further on.
        if (header < 52)
            at += 4 * count;
        break;
    }
    default:
        return false; // JPEG or PNG inside, or unknown
    }
    // Version 3 and later headers carry an alpha mask of their own.
    if (header >= 56 && dib.compression == kBiBitfields)
        dib.masks[3] = Get32(data + 52);
    dib.alpha_from_mask = dib.masks[3] != 0;

    if (dib.bits <= 8) {
        // A used count of 0, or one above 2^bits, means a full table. An 8-bit picture with 0 has
        // 256 entries: 768 bytes after a core header, 1024 after an info header.
        const uint32_t most = 1u << dib.bits;
        const uint32_t count = used == 0 || used > most ? most : used;
        if (at + count * entry > size)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* c = data + at + i * entry;
            // Entries are stored B, G, R (plus a reserved byte in 4-byte entries) and are kept
            // opaque.
            dib.palette[i] = 0xFF000000u | (uint32_t{c[2]} << 16) | (uint32_t{c[1]} << 8) | c[0];
        }
        dib.palette_size = static_cast<int>(count);
        at += count * entry;
    } else if (used > 0 && header >= kInfoHeaderSize) {
        // A colour table that only advises the display: skipped, if it is there.
        const uint64_t skip = uint64_t{used} * 4;
        // The skip is capped at the bytes that remain, so at never passes size.
        at += static_cast<size_t>(std::min<uint64_t>(skip, size - std::min(at, size)));
    }
    dib.header_bytes = at;
    return true;
}

// A channel under its mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // shift is the position of the mask's lowest set bit, and max is the mask moved down to bit 0.
    // A zero mask yields 0 for every value.
    explicit Channel(uint32_t m) : mask(m) {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
    }
    uint32_t operator()(uint32_t v) const {
        // Scales with rounding: mask 0x7C00 gives shift 10 and max 31, so a field of 16 becomes
        // (16 x 255 + 15) / 31 = 132, and a field of 31 becomes 255.
        return max ? static_cast<uint32_t>((uint64_t{(v & mask) >> shift} * 255 + max / 2) / max)
                   : 0;
    }
};

uint32_t PaletteColor(const Dib& dib, uint32_t index) {
    // An index past the colour table gives opaque black.
    return index < static_cast<uint32_t>(dib.palette_size) ? dib.palette[index] : 0xFF000000u;
}

uint64_t RowBytes(const Dib& dib) {
    // Rows are padded to whole 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 x 4 = 32
    // bytes.
    return (uint64_t{static_cast<uint32_t>(dib.width)} * dib.bits + 31) / 32 * 4;
}

// Uncompressed rows into the surface.
bool DecodeRows(const Dib& dib, const uint8_t* bits, size_t size, Surface& surface) {
    const uint64_t stride = RowBytes(dib);
    // The whole pixel area is checked before any row is read, so no row reads past size.
    if (stride * dib.height > size)
        return false;
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    const Channel r(dib.masks[0]), g(dib.masks[1]), b(dib.masks[2]), a(dib.masks[3]);
    for (int row = 0; row < dib.height; ++row) {
        const uint8_t* src = bits + stride * static_cast<uint64_t>(row);
        // Bottom-up rows fill the surface from its last row upwards.
        uint32_t* out = lock.row(dib.top_down ? row : dib.height - 1 - row);
        switch (dib.bits) {
        case 1:
        case 4:
        case 8: {
            const int per_byte = 8 / dib.bits;
            const uint32_t index_mask = (1u << dib.bits) - 1;
            for (int x = 0; x < dib.width; ++x) {
                // Indexes are packed high bits first. At 4 bits, x = 0 is the high nibble (shift
                // 4) and x = 1 the low nibble (shift 0); at 1 bit, x = 0 is bit 7.
                const int shift = 8 - dib.bits * (x % per_byte + 1);
                out[x] = PaletteColor(dib, (src[x / per_byte] >> shift) & index_mask);
            }
            break;
        }
        case 24:
            for (int x = 0; x < dib.width; ++x, src += 3)
                out[x] = 0xFF000000u | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
            break;
        case 16:
        case 32:
            for (int x = 0; x < dib.width; ++x) {
                const uint32_t v = dib.bits == 16 ? Get16(src + 2 * x) : Get32(src + 4 * x);
                // Without an alpha mask every pixel is opaque.
                const uint32_t alpha = dib.alpha_from_mask ? a(v) : 255;
                out[x] = (alpha << 24) | (r(v) << 16) | (g(v) << 8) | b(v);
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

// RLE8 and RLE4 runs into the surface; pixels the runs skip stay black.
bool DecodeRle(const Dib& dib, const uint8_t* bits, size_t size, Surface& surface) {
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    // The surface starts opaque black, so pixels left by deltas, short lines or an early end stay
    // black.
    for (int y = 0; y < dib.height; ++y)
        std::fill_n(lock.row(y), dib.width, 0xFF000000u);
    const bool four = dib.compression == kBiRle4;
    int x = 0, y = 0; // y counts from the bottom row
    // put writes only inside the picture but always advances x, so runs past the right edge are
    // clipped rather than wrapped.
    auto put = [&](uint32_t index) {
        if (x < dib.width && y < dib.height)
            lock.row(dib.height - 1 - y)[x] = PaletteColor(dib, index);
        ++x;
    };
    size_t at = 0;
    // Pairs are read while two bytes and some rows remain. Data that ends without an end-of-bitmap
    // marker simply stops, and what was drawn is kept.
    while (at + 2 <= size && y < dib.height) {
        const uint8_t count = bits[at], value = bits[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (at + 2 > size)
                return false;
            // A delta moves right and up by the next two bytes, because y counts from the bottom
            // row.
            x += bits[at];
            y += bits[at + 1];
            at += 2;
        } else { // a literal run, padded to a whole word
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > size)
                return false;
            for (int i = 0; i < value; ++i) {
                const uint8_t byte = bits[at + (four ? i / 2 : i)];
                put(four ? (i % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            // A literal run is padded to an even byte count. An RLE8 run of 3 bytes advances 4,
            // and an RLE4 run of 5 pixels uses 3 bytes and advances 4.
            at += (bytes + 1) & ~size_t{1};
        }
    }
    return true;
}

std::unique_ptr<Surface> DecodeParsed(const Dib& dib, const uint8_t* bits, size_t size) {
    const bool rle = dib.compression == kBiRle8 || dib.compression == kBiRle4;
    // A truncated picture is refused before its surface is made.
    if (!rle && RowBytes(dib) * dib.height > size)
        return nullptr;
    auto surface = Surface::Create(dib.width, dib.height);
    if (!surface)
        return nullptr;
    if (!(rle ? DecodeRle(dib, bits, size, *surface) : DecodeRows(dib, bits, size, *surface)))
        return nullptr;
    return surface;
}

std::unique_ptr<Surface> DecodeBmpFile(const uint8_t* data, size_t size) {
    if (size < kFileHeaderSize + 4)
        return nullptr;
    // The pixels' offset from the start of the file, stored at byte 10 of the file header.
    const uint32_t offset = Get32(data + 10);
    Dib dib;
    if (!ParseDib(data + kFileHeaderSize, size - kFileHeaderSize, dib))
        return nullptr;
    // The stored offset wins when it is sane; writers that leave it 0 mean
    // "right after the colours".
    size_t bits = kFileHeaderSize + dib.header_bytes;
    // A file with offset 54 reads its pixels from byte 54. A value below 18, or one at or past the
    // end, falls back to header_bytes after the 14-byte file header.
    if (offset >= kFileHeaderSize + 4 && offset < size)
        bits = offset;
    if (bits >= size)
        return nullptr;
    return DecodeParsed(dib, data + bits, size - bits);
}

std::unique_ptr<Surface> DecodePackedDib(const uint8_t* data, size_t size) {
    Dib dib;
    // A packed DIB's pixels follow its header and colours directly; with no bytes after them there
    // is nothing to decode.
    if (!ParseDib(data, size, dib) || dib.header_bytes >= size)
        return nullptr;
    return DecodeParsed(dib, data + dib.header_bytes, size - dib.header_bytes);
}

std::unique_ptr<Surface> FromImage(const uint8_t* data, size_t size) {
    // QImage takes an int size, so larger data is refused.
    if (size > static_cast<size_t>(INT32_MAX))
        return nullptr;
    QImage image;
    if (!image.loadFromData(data, static_cast<int>(size)))
        return nullptr;
    return SurfaceFromImage(image);
}

// Icons and cursors: the entry of most pixels (then most colours), a DIB of
// double height (colours, then a one-bit mask) or a PNG.
std::unique_ptr<Surface> DecodeIcon(const uint8_t* data, size_t size) {
    const int count = Get16(data + 4);
    // The entry count sits at byte 4 of the 6-byte directory, whose length DecodeBitmap has
    // already checked. All 16-byte entries must lie inside the data.
    if (count == 0 || 6 + size_t{16} * count > size)
        return nullptr;
    const uint8_t* best = nullptr;
    uint64_t best_score = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + 16 * i;
        // A width or height byte of 0 stands for 256.
        const uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // Area decides first and the bit count, capped at 255, breaks ties: 32x32 at 32 bits
        // scores 1024 x 256 + 32. An entry with an equal score does not replace the earlier one.
        const uint64_t score = (w * h << 8) | std::min<uint16_t>(Get16(e + 6), 255);
        if (!best || score > best_score)
            best = e, best_score = score;
    }
    const uint32_t bytes = Get32(best + 8), offset = Get32(best + 12);
    // The entry's bytes must lie wholly inside the data and be at least as long as the 8-byte PNG
    // signature.
    if (offset >= size || bytes > size - offset || bytes < 8)
        return nullptr;
    const uint8_t* image = data + offset;
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(image, kPng, sizeof kPng) == 0)
        return FromImage(image, bytes);

    Dib dib;
    // An icon DIB must be uncompressed and bottom-up, with at least two rows, because its height
    // counts the colour rows and the mask rows together.
    if (!ParseDib(image, bytes, dib) || dib.compression != kBiRgb || dib.height < 2 || dib.top_down)
        return nullptr;
    // A stored height of 64 means 32 colour rows followed by 32 mask rows.
    const int height = dib.height / 2;
    const uint64_t stride = RowBytes(dib);
    const uint64_t mask_stride = (uint64_t{static_cast<uint32_t>(dib.width)} + 31) / 32 * 4;
    const uint64_t colours = stride * height;
    if (dib.header_bytes + colours > bytes)
        return nullptr;
    Dib upper = dib;
    upper.height = height;
    // A 32-bit icon keeps its own alpha when it has any.
    upper.alpha_from_mask = false;
    // Only the colour half is decoded here, and its 32-bit pixels come out opaque.
    auto surface = DecodeParsed(upper, image + dib.header_bytes, colours);
    if (!surface)
        return nullptr;
    SurfaceLock lock(*surface);
    if (!lock)
        return nullptr;
    bool has_alpha = false;
    // If any stored alpha byte of a 32-bit icon is nonzero, every pixel takes its alpha from the
    // data, flipped like the rows, and the mask is ignored.
    if (dib.bits == 32) {
        const uint8_t* px = image + dib.header_bytes;
        for (uint64_t i = 3; i < colours && !has_alpha; i += 4)
            has_alpha = px[i] != 0;
        for (int y = 0; y < height && has_alpha; ++y) {
            const uint8_t* row = px + stride * static_cast<uint64_t>(height - 1 - y);
            for (int x = 0; x < dib.width; ++x)
                lock.row(y)[x] = (lock.row(y)[x] & 0x00FFFFFFu) | (uint32_t{row[4 * x + 3]} << 24);
        }
    }
    const uint64_t mask_at = dib.header_bytes + colours;
    // Otherwise the one-bit mask, its rows padded to four bytes, makes each pixel whose bit is 1
    // transparent. A mask that is cut short is skipped, and the picture stays opaque.
    if (!has_alpha && mask_at + mask_stride * height <= bytes) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row =
                image + mask_at + mask_stride * static_cast<uint64_t>(height - 1 - y);
            for (int x = 0; x < dib.width; ++x)
                if ((row[x / 8] >> (7 - x % 8)) & 1)
                    lock.row(y)[x] &= 0x00FFFFFFu;
        }
    }
    return surface;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat st {};
    // Only a regular, nonempty file no larger than kMaxFileSize is read, and the read succeeds
    // only if every byte arrives.
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

struct BuiltinTable {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
};

BuiltinTable& Builtins() {
    // Created on first use; every access below holds its mutex.
    static BuiltinTable table;
    return table;
}

bool SameName(const std::string& a, const std::string& b) {
    // Case is folded for ASCII letters only; all other bytes must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::unique_ptr<Surface> DecodeBitmap(const uint8_t* data, size_t size) {
    if (!data || size < 6)
        return nullptr;
    // "BM" marks a file. A zero word followed by type 1 or 2 marks an icon or cursor directory.
    // Anything else is read as a packed DIB.
    if (data[0] == 'B' && data[1] == 'M')
        return DecodeBmpFile(data, size);
    const uint16_t kind = Get16(data + 2);
    if (Get16(data) == 0 && (kind == 1 || kind == 2))
        return DecodeIcon(data, size);
    return DecodePackedDib(data, size);
}

std::unique_ptr<Surface> DecodeDib(const uint8_t* header, size_t header_size, const uint8_t* bits,
                                   size_t bits_size) {
    Dib dib;
    // The header and colours come from one buffer and the pixels from another.
    if (!header || !bits || !ParseDib(header, header_size, dib))
        return nullptr;
    return DecodeParsed(dib, bits, bits_size);
}

std::unique_ptr<Surface> LoadBitmapPicture(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The file comes first. A missing, oversized or undecodable file falls through to the built-in
    // table.
    if (ReadWholeFile(path, bytes))
        if (auto surface = DecodeBitmap(bytes.data(), bytes.size()))
            return surface;
    BuiltinTable& table = Builtins();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (const auto& [name, data] : table.pictures) {
        if (!SameName(name, path))
            continue;
        if (auto surface = DecodeBitmap(data.data(), data.size()))
            return surface;
        // A built-in entry that does not decode as a bitmap is tried with QImage. The first name
        // that matches ends the search either way.
        return FromImage(data.data(), data.size());
    }
    return nullptr;
}

void RegisterBuiltinBitmap(const std::string& name, std::vector<uint8_t> bytes) {
    BuiltinTable& table = Builtins();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (auto& entry : table.pictures) {
        // Registering a name that already exists, ignoring case, replaces its bytes instead of
        // adding a second entry.
        if (SameName(entry.first, name)) {
            entry.second = std::move(bytes);
            return;
        }
    }
    table.pictures.emplace_back(name, std::move(bytes));
}

void ClearBuiltinBitmaps() {
    BuiltinTable& table = Builtins();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.pictures.clear();
}

} // namespace vellum
