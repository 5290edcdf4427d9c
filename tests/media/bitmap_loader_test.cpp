/*
 * Tests DecodeBitmap, which turns a byte buffer into a Surface or returns nullptr. BmpFile
 * assembles BMP files from a chosen info header size, optional masks or palette after it, and raw
 * bits; its tweak hook edits the info header before the file header is placed in front. Palette
 * packs 32-bit values and serves both for palette entries and for 32-bit pixels. Pixels reads a
 * decoded surface back top row first. The tests check that every depth gives one picture, that
 * alpha is kept only where the format has it, that packed DIBs and masked icons decode, and that
 * damaged input is refused.
 */
#include "media/bitmap_loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "picture_files.h"

namespace vellum {
namespace {

using namespace test;

// Rows are copied only while the lock holds, so a surface that cannot be locked gives an empty
// vector and every comparison fails.
std::vector<uint32_t> Pixels(Surface& s) {
    std::vector<uint32_t> out;
    SurfaceLock lock(s);
    for (int y = 0; lock && y < s.height(); ++y)
        out.insert(out.end(), lock.row(y), lock.row(y) + s.width());
    return out;
}

// A BMP file around an info header of `header_size` bytes (40, 108 or 124),
// extra data after it (masks or colours), and the bits.
Bytes BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
              const Bytes& after_header, const Bytes& pixels, uint32_t header_size = 40,
              std::function<void(Bytes&)> tweak = nullptr) {
    Bytes info;
    Append32(info, header_size);
    Append32(info, static_cast<uint32_t>(width));
    Append32(info, static_cast<uint32_t>(height));
    Append16(info, 1);
    Append16(info, bits);
    Append32(info, compression);
    Append32(info, 0);
    Append32(info, 0);
    Append32(info, 0);
    // Colours in use: as many as follow the header, for the palette depths.
    Append32(info, bits <= 8 ? static_cast<uint32_t>(after_header.size() / 4) : 0);
    Append32(info, 0);
    // Padding with zeros to header_size lets one builder write 40-, 108- and 124-byte headers; the
    // tweak runs afterwards, so it can fill the larger header's extra fields.
    info.resize(header_size, 0);
    if (tweak)
        tweak(info);
    // The bits start after the 14-byte file header, the info header and what follows it: with a
    // 40-byte header and six palette entries that is 14 + 40 + 24 = 78.
    const uint32_t offset = static_cast<uint32_t>(14 + info.size() + after_header.size());
    Bytes b;
    AppendText(b, "BM");
    Append32(b, offset + static_cast<uint32_t>(pixels.size()));
    Append32(b, 0);
    Append32(b, offset);
    for (const Bytes* part : std::initializer_list<const Bytes*>{&info, &after_header, &pixels})
        for (uint8_t v : *part)
            b.push_back(v);
    return b;
}

Bytes Palette(std::initializer_list<uint32_t> colours) {
    Bytes b;
    for (uint32_t c : colours)
        Append32(b, c);
    return b;
}

std::unique_ptr<Surface> Decode(const Bytes& b) {
    return DecodeBitmap(b.data(), b.size());
}

TEST(DecodeBitmapTest, EveryDepthGivesTheSamePicture) {
    // 3 x 2: top row red, green, blue; bottom row white, black, grey.
    const std::vector<uint32_t> want = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                        0xFFFFFFFF, 0xFF000000, 0xFF808080};
    const Bytes palette = Palette({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080});
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes rle8;
    for (int v : {1, 3, 1, 4, 1, 5, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1})
        rle8.push_back(static_cast<uint8_t>(v));
    Bytes masks;
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu})
        Append32(masks, m);
    // Rows are padded to 4 bytes and stored bottom row first unless the height is negative: 8-bit
    // {3, 4, 5, 0} is white, black, grey and a pad byte, while the top-down case stores red,
    // green, blue first. 4-bit packs two indices per byte, high nibble first. The 32-bit case
    // writes plain words, again bottom row first.
    const Case cases[] = {
        {"24-bit", Bmp24(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080})},
        {"8-bit", BmpFile(3, 2, 8, 0, palette, {3, 4, 5, 0, 0, 1, 2, 0})},
        {"4-bit", BmpFile(3, 2, 4, 0, palette, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0})},
        {"top-down 8-bit", BmpFile(3, -2, 8, 0, palette, {0, 1, 2, 0, 3, 4, 5, 0})},
        {"RLE8", BmpFile(3, 2, 8, 1, palette, rle8)},
        {"32-bit fields",
         BmpFile(3, 2, 32, 3, masks,
                 Palette({0xFFFFFF, 0x000000, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF}))},
        {"16-bit 5-5-5", BmpFile(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0})}, // one red pixel
    };
    for (const Case& c : cases) {
        auto picture = Decode(c.file);
        ASSERT_TRUE(picture) << c.what;
        // The 16-bit case is a single pixel, so only its colour is compared.
        if (std::string(c.what) == "16-bit 5-5-5") {
            EXPECT_EQ(Pixels(*picture), std::vector<uint32_t>{0xFFFF0000}) << c.what;
            continue;
        }
        EXPECT_EQ(picture->width(), 3) << c.what;
        EXPECT_EQ(Pixels(*picture), want) << c.what;
    }
}

TEST(DecodeBitmapTest, AlphaOnlyWhereTheFormatHasIt) {
    // A version 5 header with an alpha mask keeps the alpha; plain 32-bit is opaque.
    const Bytes pixel = Palette({0x40102030});
    // The tweak writes four masks at offset 40 of the 124-byte header, right after the fields of
    // the 40-byte one; the fourth is the alpha mask, so 0x40 survives.
    auto with_mask = Decode(BmpFile(1, 1, 32, 3, {}, pixel, 124, [](Bytes& h) {
        const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                h[40 + 4 * i + k] = static_cast<uint8_t>(masks[i] >> (8 * k));
    }));
    ASSERT_TRUE(with_mask);
    EXPECT_EQ(Pixels(*with_mask)[0], 0x40102030u);
    // Compression 0 at 32 bits has no alpha mask, so the top byte 0x40 comes back as 0xFF.
    auto plain = Decode(BmpFile(1, 1, 32, 0, {}, pixel));
    ASSERT_TRUE(plain);
    EXPECT_EQ(Pixels(*plain)[0], 0xFF102030u);
}

TEST(DecodeBitmapTest, PackedDibAndIconWithMask) {
    // A packed DIB: the BMP file without its 14-byte file header.
    const Bytes file = Bmp24(2, 1, {0x0A0B0C, 0x0D0E0F});
    const Bytes dib(file.begin() + 14, file.end());
    auto packed = Decode(dib);
    ASSERT_TRUE(packed);
    EXPECT_EQ(Pixels(*packed), (std::vector<uint32_t>{0xFF0A0B0C, 0xFF0D0E0F}));

    // A 2 x 2 24-bit icon: colours then a mask whose set bits are transparent.
    Bytes image;
    for (uint32_t v : {40u, 2u, 4u}) // height doubled: colours and mask
        Append32(image, v);
    Append16(image, 1);
    Append16(image, 24);
    for (int i = 0; i < 6; ++i)
        Append32(image, 0);
    for (int row = 0; row < 2; ++row) { // bottom row first, 8-byte rows
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k)
                image.push_back(static_cast<uint8_t>(0x10 * (row * 2 + x + 1)));
        // Each 6-byte row of colours is padded to 8 bytes, a multiple of 4.
        image.resize(image.size() + 2, 0);
    }
    // Each mask row is one byte of bits padded to 4 bytes; 0x80 marks the first pixel of its row
    // and 0x40 the second.
    for (uint8_t bits : {0x80, 0x40}) { // bottom row: left clear; top row: right clear
        image.push_back(bits);
        image.resize(image.size() + 3, 0);
    }
    // The icon header and its single 16-byte directory entry take 6 + 16 = 22 bytes, which is why
    // the image offset written below is 22.
    Bytes icon;
    Append16(icon, 0);
    Append16(icon, 1);
    Append16(icon, 1);
    icon.push_back(2);
    icon.push_back(2);
    icon.push_back(0);
    icon.push_back(0);
    Append16(icon, 1);
    Append16(icon, 24);
    Append32(icon, static_cast<uint32_t>(image.size()));
    Append32(icon, 22);
    for (uint8_t v : image)
        icon.push_back(v);
    auto picture = Decode(icon);
    ASSERT_TRUE(picture);
    // Read top row first: the top row was written second (0x30, 0x40) and its right pixel is
    // masked; a masked pixel keeps its colour with alpha 0.
    EXPECT_EQ(Pixels(*picture),
              (std::vector<uint32_t>{0xFF303030, 0x00404040, 0x00101010, 0xFF202020}));
}

TEST(DecodeBitmapTest, RefusesDamagedBitmaps) {
    const Bytes good = Bmp24(4, 4, std::vector<uint32_t>(16, 0x123456));
    // Copies the good file and overwrites bytes from `at` onwards, so each case damages one field.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        size_t i = at;
        for (uint8_t v : bytes)
            b[i++] = v;
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    // Each case must give nullptr. The last one sets the colours-in-use field, offset 32 of the
    // info header BmpFile writes, to 200 while no palette follows.
    const Case cases[] = {
        {"empty", {}},
        {"truncated bits", Bytes(good.begin(), good.end() - 10)},
        {"header only", Bytes(good.begin(), good.begin() + 30)},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"wider than a surface", with(18, {0x01, 0x41, 0, 0})},        // 16641
        {"taller than a surface", with(22, {0x00, 0x00, 0x00, 0x80})}, // INT_MIN
        {"bad header size", with(14, {200, 0, 0, 0})},
        {"odd bit depth", with(28, {7, 0})},
        {"JPEG inside", with(30, {4, 0, 0, 0})},
        {"RLE top-down", BmpFile(2, -2, 8, 1, Palette({0}), {0, 1})},
        {"palette past the end", BmpFile(2, 2, 8, 0, {}, {}, 40, [](Bytes& h) { h[32] = 200; })},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.file), nullptr) << c.what;
    // A null buffer of length zero is refused too.
    EXPECT_EQ(DecodeBitmap(nullptr, 0), nullptr);

    // RLE runs that point outside the picture are cut, never written.
    Bytes runs;
    // Unlike the cases above, these runs must still yield a picture; nothing beyond a non-null
    // result is checked.
    for (int v : {0, 2, 200, 200, 255, 7, 0, 2, 0, 0, 3, 1})
        runs.push_back(static_cast<uint8_t>(v));
    auto rle = Decode(BmpFile(2, 2, 8, 1, Palette({0x112233}), runs));
    ASSERT_TRUE(rle);
}

} // namespace
} // namespace vellum
