/*
 * Tests the still-picture output. EncodeBitmapFile turns a Surface into the bytes of an
 * uncompressed 24-bit BMP, SavePictureAsBitmap writes those bytes to a path, and
 * CopyPictureToClipboard puts an opaque copy on the current desktop's clipboard. Header fields are
 * checked at byte offsets with little-endian helpers, pixel rows are checked for padding and
 * bottom-up order, and a saved file is read back through Qt. The failure cases show that a lost
 * surface or a missing folder leaves older files alone and creates nothing. The clipboard tests
 * install a ScriptedDesktop as the current desktop and remove it afterwards.
 */
#include "media/still_output.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../platform/scratch_folder.h"
#include "../render/surface_fixture.h"
#include "platform/scripted_desktop.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Casts each char to uint8_t first so bytes above 0x7F don't sign-extend. The top byte is widened
// to uint32_t before being shifted by 24.
std::uint32_t U32(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
           static_cast<std::uint8_t>(s[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

std::uint16_t U16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                      static_cast<std::uint8_t>(s[at + 1]) << 8);
}

TEST(StillOutput, HeadersOfA320By240Picture) {
    auto picture = Surface::Create(320, 240);
    ASSERT_TRUE(picture);
    const std::optional<std::string> file = EncodeBitmapFile(*picture);
    ASSERT_TRUE(file);
    // 54 header bytes plus 240 rows of 320 × 3 = 960 bytes; 960 is a multiple of four, so no row
    // padding is needed.
    ASSERT_EQ(file->size(), 230454u);
    EXPECT_EQ(file->substr(0, 2), "BM");
    EXPECT_EQ(U32(*file, 2), 230454u);
    EXPECT_EQ(U32(*file, 6), 0u); // both reserved words
    // Pixel data starts at 54, which is the 14-byte file header plus the 40-byte info header.
    EXPECT_EQ(U32(*file, 10), 54u);
    EXPECT_EQ(U32(*file, 14), 40u);
    EXPECT_EQ(U32(*file, 18), 320u);
    EXPECT_EQ(U32(*file, 22), 240u);
    // One plane, 24 bits a pixel, compression 0 and an image size of 230400 bytes.
    EXPECT_EQ(U16(*file, 26), 1);
    EXPECT_EQ(U16(*file, 28), 24);
    EXPECT_EQ(U32(*file, 30), 0u);
    EXPECT_EQ(U32(*file, 34), 230400u);
    for (std::size_t i = 38; i < 54; ++i)
        EXPECT_EQ((*file)[i], 0) << "byte " << i;
}

// Two pixels wide and three high: rows of 6 pixel bytes plus 2 zero bytes,
// the bottom row first, blue-green-red, alpha gone.
TEST(StillOutput, RowsArePaddedAndStoredBottomUp) {
    // Alpha 0x7F, red y, green x and blue 0xB0, so each stored pixel reads B0, x, y.
    auto picture = test::MakeSurface(2, 3, [](int x, int y) {
        return 0x7F000000u | static_cast<std::uint32_t>(y) << 16 |
               static_cast<std::uint32_t>(x) << 8 | 0xB0u;
    });
    const std::optional<std::string> file = EncodeBitmapFile(*picture);
    ASSERT_TRUE(file);
    // Each row holds 2 × 3 = 6 bytes padded to 8, so the file is 54 + 24 = 78 bytes.
    ASSERT_EQ(file->size(), 54u + 3 * 8);
    for (int stored = 0; stored < 3; ++stored) {
        // Stored row 0 is the picture's bottom row, y = 2.
        const int y = 2 - stored;
        const std::string row = file->substr(54 + stored * 8, 8);
        const std::string expected{'\xB0', '\x00', static_cast<char>(y),
                                   '\xB0', '\x01', static_cast<char>(y),
                                   '\x00', '\x00'};
        EXPECT_EQ(row, expected) << "stored row " << stored;
    }
}

TEST(StillOutput, SavedFileReadsBackUpright) {
    ScratchFolder folder;
    // Top half red, bottom half blue, one green pixel at the top left.
    auto picture = test::MakeSurface(5, 4, [](int x, int y) {
        if (x == 0 && y == 0)
            return 0xFF00FF00u;
        return y < 2 ? 0x00FF0000u : 0x000000FFu;
    });
    const std::string path = folder / "frame.bmp";
    ASSERT_TRUE(SavePictureAsBitmap(*picture, path));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path), "BMP"));
    ASSERT_EQ(image.width(), 5);
    ASSERT_EQ(image.height(), 4);
    // Qt reads the pixels back with alpha FF, even where the source had alpha 0.
    EXPECT_EQ(image.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(4, 1), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(4, 2), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(0, 3), 0xFF0000FFu);
}

TEST(StillOutput, FailuresLeaveNoFileAndKeepTheOldOne) {
    ScratchFolder folder;
    auto picture = Surface::Create(8, 8);
    const std::string path = folder / "old.bmp";
    testing_support::WriteText(path, "previous contents");

    picture->set_lost(true);
    EXPECT_FALSE(SavePictureAsBitmap(*picture, path));
    EXPECT_EQ(ReadFile(path), "previous contents");

    picture->set_lost(false);
    std::string error;
    // A path inside a folder that does not exist fails with a message and does not create the
    // folder; only old.bmp remains.
    EXPECT_FALSE(SavePictureAsBitmap(*picture, folder / "missing/x.bmp", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(StillOutput, ALockHeldByTheCallerIsKept) {
    auto picture = Surface::Create(3, 1);
    SurfaceLock lock(*picture);
    ASSERT_TRUE(lock);
    // Pixel x = 1 of the only row sits at bytes 54 + 3 = 57, stored blue first. Encoding must work
    // while the caller holds the lock and must leave it held.
    lock.row(0)[1] = 0x00123456u;
    const std::optional<std::string> file = EncodeBitmapFile(*picture);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->substr(57, 3), std::string("\x56\x34\x12", 3));
    EXPECT_TRUE(picture->locked());
}

class StillOutputClipboard : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentDesktop(&desktop_); }
    void TearDown() override { SetCurrentDesktop(nullptr); }
    ScriptedDesktop desktop_;
};

TEST_F(StillOutputClipboard, CopiesThePictureOpaque) {
    auto picture = test::MakeSurface(2, 2, [](int x, int y) {
        // Values 0, 0x010101, 0x020202 and 0x030303 in row-major order, all with alpha 0; the copy
        // must carry alpha FF.
        return static_cast<std::uint32_t>(x + 2 * y) * 0x00010101u; // alpha 0
    });
    EXPECT_TRUE(CopyPictureToClipboard(*picture));
    const auto copies = desktop_.clipboard();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].width, 2);
    EXPECT_EQ(copies[0].height, 2);
    EXPECT_EQ(copies[0].pixels,
              (std::vector<std::uint32_t>{0xFF000000u, 0xFF010101u, 0xFF020202u, 0xFF030303u}));
}

TEST_F(StillOutputClipboard, ALostPictureChangesNothing) {
    auto picture = Surface::Create(2, 2);
    picture->set_lost(true);
    EXPECT_FALSE(CopyPictureToClipboard(*picture));
    // A lost picture fails and puts nothing on the clipboard.
    EXPECT_TRUE(desktop_.clipboard().empty());
}

} // namespace
} // namespace vellum
