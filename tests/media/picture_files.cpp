/*
 * Builds test picture files: `WriteJpeg` encodes a one-colour JPEG to disk through libjpeg, and
 * the other functions assemble BMP, Windows metafile and enhanced metafile bytes in memory with
 * the little-endian `Append16`/`Append32`/`AppendText` helpers. Record builders feed the file
 * builders: `WmfRecord` output is concatenated and passed to `Wmf`, whose result `Placeable` may
 * wrap, and `EmfRecord` output goes into `Emf`. Each file builder appends the format's end record
 * itself, so callers pass only the drawing records.
 */
#include "picture_files.h"

#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace vellum::test {

bool WriteJpeg(const std::string& path, int width, int height, uint32_t rgb, JpegKind kind) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A file that cannot be opened gives false before any libjpeg state exists, so nothing needs
    // destroying.
    if (!f)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // Gray takes one component, Rgb three, and every other kind (Cmyk) four.
    const int components = kind == JpegKind::Gray ? 1 : kind == JpegKind::Rgb ? 3 : 4;
    info.input_components = components;
    info.in_color_space = kind == JpegKind::Gray  ? JCS_GRAYSCALE
                          : kind == JpegKind::Rgb ? JCS_RGB
                                                  : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row is built once and written `height` times, so every row of the picture is identical.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    for (int x = 0; x < width; ++x) {
        JSAMPLE* px = row.data() + x * components;
        if (kind == JpegKind::Gray) {
            // A grey picture takes only the low byte of `rgb`, so 0x5A gives sample 0x5A.
            px[0] = static_cast<JSAMPLE>(rgb & 0xFF);
        } else {
            px[0] = static_cast<JSAMPLE>(rgb >> 16);
            px[1] = static_cast<JSAMPLE>(rgb >> 8);
            px[2] = static_cast<JSAMPLE>(rgb);
            // For CMYK the first three components take the red, green and blue bytes and the
            // fourth is zero.
            if (components == 4)
                px[3] = 0;
        }
    }
    for (int y = 0; y < height; ++y) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing the compression flushes the last data into `f`, so it must come before `fclose`,
    // whose result decides the return value.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

Bytes Bmp24(int width, int height, const std::vector<uint32_t>& rgb) {
    // Each row is padded to a multiple of four bytes: a width of 3 gives 9 bytes of pixels rounded
    // up to 12, so 3 zero bytes follow each row.
    const int stride = (width * 3 + 3) & ~3;
    Bytes bits;
    // Rows are stored last row first, which is why `rgb` is read from `height - 1` down to 0.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb[static_cast<size_t>(row) * width + x];
            // Each pixel is stored low byte first: blue, green, then red.
            bits.push_back(static_cast<uint8_t>(c));
            bits.push_back(static_cast<uint8_t>(c >> 8));
            bits.push_back(static_cast<uint8_t>(c >> 16));
        }
        bits.resize(bits.size() + (stride - width * 3), 0);
    }
    Bytes b;
    AppendText(b, "BM");
    // 54 is the 14-byte file header plus the 40-byte info header, so pixel data starts at offset
    // 54 and the file is 54 bytes plus the padded rows.
    Append32(b, static_cast<uint32_t>(54 + bits.size()));
    Append32(b, 0);
    Append32(b, 54);
    Append32(b, 40);
    Append32(b, static_cast<uint32_t>(width));
    Append32(b, static_cast<uint32_t>(height));
    Append16(b, 1);
    Append16(b, 24);
    // The six remaining info fields are zero, which means no compression and no palette.
    for (int i = 0; i < 6; ++i)
        Append32(b, 0);
    for (uint8_t v : bits)
        b.push_back(v);
    return b;
}

Bytes WmfRecord(uint16_t function, std::initializer_list<int16_t> words) {
    Bytes b;
    // The size counts 16-bit words: two for the size itself, one for the function, and one per
    // parameter, so a record with one parameter is 4 words (8 bytes).
    Append32(b, static_cast<uint32_t>(3 + words.size()));
    Append16(b, function);
    for (int16_t w : words)
        Append16(b, static_cast<uint16_t>(w));
    return b;
}

Bytes Wmf(const Bytes& records, uint16_t objects) {
    const Bytes end = WmfRecord(0x0000, {});
    // The total is in words, taken over the 18-byte header, the records and the 6-byte end record:
    // with no records it is (18 + 6) / 2 = 12.
    const uint32_t words = static_cast<uint32_t>((18 + records.size() + end.size()) / 2);
    Bytes b;
    Append16(b, 1);      // in memory
    Append16(b, 9);      // header words
    Append16(b, 0x0300); // version
    Append32(b, words);
    Append16(b, objects);
    Append32(b, 16); // largest record
    Append16(b, 0);
    for (uint8_t v : records)
        b.push_back(v);
    for (uint8_t v : end)
        b.push_back(v);
    return b;
}

Bytes Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t units_per_inch,
                const Bytes& wmf, bool bad_checksum) {
    Bytes b;
    Append32(b, 0x9AC6CDD7u);
    Append16(b, 0);
    for (int16_t v : {left, top, right, bottom})
        Append16(b, static_cast<uint16_t>(v));
    Append16(b, units_per_inch);
    Append32(b, 0);
    uint16_t sum = 0;
    // The checksum XORs the ten little-endian words before it (bytes 0 to 19); `bad_checksum`
    // flips its low bit so that it can never match.
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
    Append16(b, bad_checksum ? static_cast<uint16_t>(sum ^ 1) : sum);
    for (uint8_t v : wmf)
        b.push_back(v);
    return b;
}

Bytes EmfRecord(uint32_t type, std::initializer_list<int32_t> values) {
    Bytes b;
    Append32(b, type);
    // Unlike metafile records, enhanced records give their size in bytes: 8 for type and size plus
    // 4 per value, so one value makes 12 bytes.
    Append32(b, static_cast<uint32_t>(8 + 4 * values.size()));
    for (int32_t v : values)
        Append32(b, static_cast<uint32_t>(v));
    return b;
}

Bytes Emf(int32_t frame_right, int32_t frame_bottom, const Bytes& records, uint16_t handles) {
    // The end record is 20 bytes (8 plus three values) and is counted in the file size written
    // below.
    const Bytes end = EmfRecord(14, {0, 16, 20});
    Bytes h;
    Append32(h, 1);  // header record
    Append32(h, 88); // its size
    // The bounds are 0,0 to 96,96 and the frame runs from 0,0 to the given corner.
    for (int32_t v : {0, 0, 96, 96, 0, 0, frame_right, frame_bottom})
        Append32(h, static_cast<uint32_t>(v));
    Append32(h, 0x464D4520u); // " EMF"
    Append32(h, 0x10000);     // version
    // The file size field counts the 88-byte header, the records and the end record.
    Append32(h, static_cast<uint32_t>(88 + records.size() + end.size()));
    Append32(h, 0); // records (not checked)
    Append16(h, handles);
    Append16(h, 0);
    // The last seven fields run through the 88-byte header: two zero description fields, no
    // palette entries, then device size 1920 x 1440 pixels and 508 x 381 millimetres.
    for (int32_t v : {0, 0, 0, 1920, 1440, 508, 381})
        Append32(h, static_cast<uint32_t>(v));
    for (uint8_t v : records)
        h.push_back(v);
    for (uint8_t v : end)
        h.push_back(v);
    return h;
}

} // namespace vellum::test
