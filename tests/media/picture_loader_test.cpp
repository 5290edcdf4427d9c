/*
 * Tests how `LoadPictureFile` picks a way to read a file. `OwnRoadsTest` turns the platform
 * picture factory off in `SetUp` and back on in `TearDown`, so only the readers chosen by file
 * name ending run: JPEG through `ReadJpegFile`, bitmap endings through the bitmap loader, and
 * registered built-in bitmaps. `PictureFactoryTest` keeps the factory on and checks that it is
 * tried first and that metafiles still fall through to their own reader. Some tests change global
 * state (the factory switch, library message display, built-in bitmaps and the working directory)
 * and restore it before they end.
 */
#include "media/picture_loader.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "../platform/scratch_folder.h"
#include "media/bitmap_loader.h"
#include "media/jpeg_reader.h"
#include "platform/library_messages.h"
#include "picture_files.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

// A failed lock gives 0, the same value as a transparent pixel.
uint32_t Pixel(Surface& s, int x, int y) {
    SurfaceLock lock(s);
    return lock ? lock.row(y)[x] : 0;
}

// Colour bytes within `step` of the wanted 0xRRGGBB, alpha exactly as given.
::testing::AssertionResult Near(uint32_t pixel, uint32_t rgb, uint32_t alpha, int step = 3) {
    // Only the three colour bytes get the `step` tolerance: 0xFF3467CB is near 0x3366CC with alpha
    // 255, because each byte differs by at most 1.
    for (int shift = 0; shift < 24; shift += 8) {
        const int got = (pixel >> shift) & 0xFF, want = (rgb >> shift) & 0xFF;
        if (std::abs(got - want) > step)
            return ::testing::AssertionFailure() << std::hex << pixel << " is not near " << rgb;
    }
    if ((pixel >> 24) != alpha)
        return ::testing::AssertionFailure() << std::hex << pixel << " has not alpha " << alpha;
    return ::testing::AssertionSuccess();
}

// Our own roads only, as on a system without the platform's image reader.
class OwnRoadsTest : public ::testing::Test {
protected:
    void SetUp() override { SetPictureFactoryEnabled(false); }
    void TearDown() override { SetPictureFactoryEnabled(true); }
    ScratchFolder folder_;
};

// Endings match in any letter case; pixel (19, 9) is the bottom-right corner of the 20 x 10
// picture.
TEST_F(OwnRoadsTest, JpegByNameEndingInAnyCase) {
    for (const char* name : {"photo.jpg", "PHOTO.JPG", "photo.JPEG", "photo.jPeG"}) {
        const std::string path = folder_ / name;
        ASSERT_TRUE(WriteJpeg(path, 20, 10, 0x3366CC));
        auto picture = LoadPictureFile(path);
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(picture->width(), 20);
        EXPECT_EQ(picture->height(), 10);
        EXPECT_TRUE(Near(Pixel(*picture, 19, 9), 0x3366CC, 255)) << name;
    }
    // The same bytes under another name are no JPEG to our roads.
    const std::string other = folder_ / "photo.jpe";
    ASSERT_TRUE(WriteJpeg(other, 4, 4, 0x3366CC));
    // Only ".jpg" and ".jpeg" lead to the JPEG reader, so valid JPEG bytes named ".jpe" load
    // nothing while the factory is off.
    EXPECT_EQ(LoadPictureFile(other), nullptr);
}

TEST_F(OwnRoadsTest, ANameThatIsOnlyTheEndingIsNoJpeg) {
    ASSERT_TRUE(WriteJpeg(folder_ / ".jpg", 4, 4, 0x808080));
    const auto previous = std::filesystem::current_path();
    // Moving into the folder makes ".jpg" a bare relative name; the old directory is put back
    // afterwards, because the EXPECTs above do not stop the test.
    std::filesystem::current_path(folder_.path());
    EXPECT_EQ(LoadPictureFile(".jpg"), nullptr);
    EXPECT_TRUE(LoadPictureFile("./.jpg")) << "a longer name for the same file loads";
    std::filesystem::current_path(previous);
}

TEST_F(OwnRoadsTest, ReadJpegFileGivesWordsBlueGreenRedZero) {
    const std::string path = folder_ / "raw.jpg";
    ASSERT_TRUE(WriteJpeg(path, 9, 5, 0xC08040));
    RawJpegImage raw;
    ASSERT_TRUE(ReadJpegFile(raw, path));
    EXPECT_EQ(raw.width, 9);
    EXPECT_EQ(raw.height, 5);
    // `pitch` counts pixels, not bytes, so it equals the width of 9.
    EXPECT_EQ(raw.pitch, 9);
    // Index 44 is the last of the 9 x 5 = 45 pixels, and the top byte of each word is zero.
    EXPECT_TRUE(Near(raw.pixels[44], 0xC08040, 0));

    // Grey pictures come out with three equal components.
    const std::string gray = folder_ / "gray.jpg";
    ASSERT_TRUE(WriteJpeg(gray, 6, 3, 0x5A, JpegKind::Gray));
    ASSERT_TRUE(ReadJpegFile(raw, gray));
    // Index 17 is the last of the 6 x 3 = 18 grey pixels, and each has the grey byte copied into
    // all three colour bytes.
    EXPECT_EQ(raw.pixels[0], 0x005A5A5Au);
    EXPECT_EQ(raw.pixels[17], 0x005A5A5Au);
}

TEST_F(OwnRoadsTest, DamagedJpegsGiveNothing) {
    const std::string good = folder_ / "good.jpg";
    ASSERT_TRUE(WriteJpeg(good, 32, 32, 0x123456));
    const std::string bytes = testing_support::ReadText(good);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string huge = bytes;
    // The frame header's height and width (after FF C0, length, precision).
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes, two length bytes and one precision byte, bytes 5 and 6 hold the
    // height; writing 0x7FFF asks for 32767 rows.
    huge[sof + 5] = '\x7F', huge[sof + 6] = '\xFF'; // 32767 rows
    const Case cases[] = {
        {"empty", ""},
        {"not a jpeg", "GIF89a and some more bytes"},
        {"header only", bytes.substr(0, 20)},
        {"larger than a surface", huge},
    };
    for (const Case& c : cases) {
        const std::string path = folder_ / "bad.jpg";
        testing_support::WriteText(path, c.bytes);
        RawJpegImage raw;
        EXPECT_FALSE(ReadJpegFile(raw, path)) << c.what;
        // A failed read must leave `pixels` null.
        EXPECT_EQ(raw.pixels, nullptr) << c.what;
        EXPECT_EQ(LoadPictureFile(path), nullptr) << c.what;
    }
    const std::string cmyk = folder_ / "cmyk.jpg";
    ASSERT_TRUE(WriteJpeg(cmyk, 4, 4, 0, JpegKind::Cmyk));
    RawJpegImage raw;
    // CMYK JPEGs are refused by this reader.
    EXPECT_FALSE(ReadJpegFile(raw, cmyk));
    EXPECT_FALSE(ReadJpegFile(raw, folder_ / "missing.jpg"));
}

// libjpeg's own words about a damaged file do not reach standard error, where
// they would come before the program's one-line error; asked for, they come
// as the program's lines naming the library.
TEST_F(OwnRoadsTest, LibjpegMessagesStayQuietUnlessAskedFor) {
    const std::string path = folder_ / "bad.jpg";
    testing_support::WriteText(path, "GIF89a and some more bytes");
    // The current setting is saved here and restored at the end, so the test does not change it
    // for later tests.
    const bool shown = LibraryMessagesShown();
    for (const bool ask : {false, true}) {
        SetLibraryMessagesShown(ask);
        RawJpegImage raw;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(ReadJpegFile(raw, path));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (ask) {
            // `rfind` with position 0 returns 0 only when the captured text starts with the given
            // prefix.
            EXPECT_EQ(printed.rfind("vellum: libjpeg: Not a JPEG file", 0), 0u) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
    }
    SetLibraryMessagesShown(shown);
}

TEST_F(OwnRoadsTest, BitmapEndingsAndBuiltInPictures) {
    // The picture is 3 x 2, and bitmaps load fully opaque: top-right (2, 0) is 0x0000FF and
    // bottom-left (0, 1) is 0x010203, both with alpha 0xFF.
    const Bytes bmp = Bmp24(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0x070809});
    for (const char* name : {"a.bmp", "a.DIB", "a.Ico", "a.CUR"}) {
        WriteBytes(folder_ / name, bmp);
        auto picture = LoadPictureFile(folder_ / name);
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(Pixel(*picture, 2, 0), 0xFF0000FFu) << name;
        EXPECT_EQ(Pixel(*picture, 0, 1), 0xFF010203u) << name;
    }
    // With the factory off, bitmap bytes named ".png" have no reader.
    WriteBytes(folder_ / "a.png", bmp);
    EXPECT_EQ(LoadPictureFile(folder_ / "a.png"), nullptr) << "no road of ours for that name";

    // A name that is no file but names a built-in picture loads that.
    RegisterBuiltinBitmap("logo.bmp", Bmp24(1, 1, {0x445566}));
    // Built-in names match in any letter case; clearing them afterwards keeps later tests from
    // finding "logo.bmp".
    auto logo = LoadPictureFile("LOGO.BMP");
    ASSERT_TRUE(logo);
    EXPECT_EQ(Pixel(*logo, 0, 0), 0xFF445566u);
    EXPECT_EQ(LoadPictureFile("other.bmp"), nullptr);
    ClearBuiltinBitmaps();
    EXPECT_EQ(LoadPictureFile("logo.bmp"), nullptr);
}

TEST(PictureFactoryTest, TriedFirstAndFallsThroughToOwnRoads) {
    ScratchFolder folder;
    // This holds only because `OwnRoadsTest` turns the factory back on in `TearDown`.
    ASSERT_TRUE(PictureFactoryEnabled());
    // A PNG named .jpg: the factory reads what it is.
    const std::string png = folder / "really_png.jpg";
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(0x80112233);
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    auto picture = LoadPictureFile(png);
    ASSERT_TRUE(picture);
    // The half-transparent fill comes back with both its alpha and its colour unchanged.
    EXPECT_EQ(Pixel(*picture, 4, 3), 0x80112233u);

    // The factory cannot read metafiles; the name's road can.
    const std::string wmf = folder / "box.wmf";
    // A 96-unit box at 96 units an inch is one inch, which is 96 pixels.
    WriteBytes(wmf, Placeable(0, 0, 96, 96, 96, Wmf({})));
    auto drawn = LoadPictureFile(wmf);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width(), 96);

    testing_support::WriteText(folder / "notes.txt", "no picture");
    EXPECT_EQ(LoadPictureFile(folder / "notes.txt"), nullptr);
    // Text content and a missing file both give null, even with the factory on.
    EXPECT_EQ(LoadPictureFile(folder / "missing.png"), nullptr);
}

} // namespace
} // namespace vellum
