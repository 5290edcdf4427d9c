#include "media/metafile.h"

#include <gtest/gtest.h>

#include "../platform/scratch_folder.h"
#include "media/picture_loader.h"
#include "picture_files.h"
#include "platform/canvas.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

uint32_t Pixel(Surface& s, int x, int y) {
    SurfaceLock lock(s);
    return lock ? lock.row(y)[x] : 0;
}

// Records that fill the left half of a 0..1440 x 0..720 window in red, with
// no outline.
Bytes RedLeftHalf() {
    Bytes r;
    for (const Bytes& rec :
         {WmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0}),                    // solid red brush
          WmfRecord(0x012D, {0}),                                       // select it
          WmfRecord(0x02FA, {5, 0, 0, 0, 0}),                           // null pen
          WmfRecord(0x012D, {1}), WmfRecord(0x041B, {720, 720, 0, 0})}) // bottom right top left
        for (uint8_t v : rec)
            r.push_back(v);
    return r;
}

TEST(MulDivTest, RoundsHalfAwayFromZeroAndFailsOnZeroOrOverflow) {
    struct Case {
        int32_t a, b, c, want;
    };
    const Case cases[] = {
        {1440, 2540, 1440, 2540}, {720, 2540, 1440, 1270}, {5, 1, 2, 3},
        {-5, 1, 2, -3},           {5, -1, 2, -3},          {5, 1, -2, -3},
        {2540, 1920, 50800, 96},  {1, 1, 0, -1},           {0x7FFFFFFF, 4, 1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

TEST(MetafileTest, PlaceableExtentFromItsBoxAndUnits) {
    // 1440 units an inch, a box 1440 wide and 720 high: one inch by half an inch.
    auto metafile = ParseMetafile(Placeable(0, 0, 1440, 720, 1440, Wmf({})).data(),
                                  Placeable(0, 0, 1440, 720, 1440, Wmf({})).size());
    ASSERT_TRUE(metafile);
    EXPECT_EQ(metafile->kind(), Metafile::Kind::Windows);
    EXPECT_EQ(metafile->header().frame_right, 2540);
    EXPECT_EQ(metafile->header().frame_bottom, 1270);
    // At 96 pixels an inch.
    EXPECT_EQ(metafile->PictureWidth(), 96);
    EXPECT_EQ(metafile->PictureHeight(), 48);
}

TEST(MetafileTest, PlaceableMetafileDrawsThroughItsWindow) {
    SetPictureFactoryEnabled(false);
    ScratchFolder folder;
    const std::string path = folder / "drawing.WMF";
    WriteBytes(path, Placeable(0, 0, 1440, 720, 1440, Wmf(RedLeftHalf())));
    auto picture = LoadPictureFile(path);
    SetPictureFactoryEnabled(true);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 96);
    ASSERT_EQ(picture->height(), 48);
    EXPECT_EQ(Pixel(*picture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*picture, 47, 47), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*picture, 49, 20), 0u) << "undrawn stays transparent";
    EXPECT_EQ(Pixel(*picture, 95, 47), 0u);
}

TEST(MetafileTest, WrongChecksumIsReportedAndLoadsAllTheSame) {
    ScratchFolder folder;
    const std::string path = folder / "bad_sum.wmf";
    WriteBytes(path, Placeable(0, 0, 1440, 720, 1440, Wmf(RedLeftHalf()), /*bad_checksum=*/true));
    ::testing::internal::CaptureStderr();
    auto metafile = LoadMetafile(path);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(metafile);
    EXPECT_EQ(said, "LPM: Placeable metafile checksum mismatch\r\n");

    WriteBytes(path, Placeable(0, 0, 1440, 720, 1440, Wmf({})));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadMetafile(path));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(MetafileTest, EnhancedMetafileNamedWmfLoadsAsEnhanced) {
    // A 1 inch square frame; a blue brush fills the top left quarter of the
    // 96 x 96 device pixels the frame covers.
    Bytes records;
    for (const Bytes& rec :
         {EmfRecord(39, {1, 0, 0xFF0000, 0}),                                     // brush 1: blue
          EmfRecord(37, {1}), EmfRecord(37, {static_cast<int32_t>(0x80000008u)}), // null pen
          EmfRecord(43, {0, 0, 48, 48})})
        for (uint8_t v : rec)
            records.push_back(v);
    const Bytes emf = Emf(2540, 2540, records);
    ScratchFolder folder;
    SetPictureFactoryEnabled(false);
    WriteBytes(folder / "enhanced.wmf", emf);
    WriteBytes(folder / "enhanced.emf", emf);
    auto picture = LoadPictureFile(folder / "enhanced.wmf");
    auto other_name = LoadPictureFile(folder / "enhanced.emf");
    SetPictureFactoryEnabled(true);

    auto metafile = LoadMetafile(folder / "enhanced.emf");
    ASSERT_TRUE(metafile);
    EXPECT_EQ(metafile->kind(), Metafile::Kind::Enhanced);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 96);
    EXPECT_EQ(Pixel(*picture, 10, 40), 0xFF0000FFu);
    EXPECT_EQ(Pixel(*picture, 60, 10), 0u);
    EXPECT_EQ(other_name, nullptr) << "only the factory road reads other names";
}

TEST(MetafileTest, PlainMetafileFillsTheReferenceDevice) {
    auto metafile = ParseMetafile(Wmf({}).data(), Wmf({}).size());
    ASSERT_TRUE(metafile);
    EXPECT_EQ(metafile->PictureWidth(), kReferenceWidthPx);
    EXPECT_EQ(metafile->PictureHeight(), kReferenceHeightPx);
}

TEST(MetafileTest, DamagedMetafilesNeverHurt) {
    // Headers that make no metafile give none.
    const Bytes no_units = Placeable(0, 0, 100, 100, 0, Wmf({}));
    Bytes bad_version = Wmf({});
    bad_version[4] = 7;
    Bytes emf_bad_header = Emf(100, 100, {});
    emf_bad_header[4] = 200; // header record longer than the file
    for (const Bytes& b : {Bytes{}, Bytes(40, 0), bad_version, emf_bad_header}) {
        EXPECT_EQ(ParseMetafile(b.data(), b.size()), nullptr);
    }
    // A box of no size loads but makes no picture.
    auto flat = ParseMetafile(no_units.data(), no_units.size());
    ASSERT_TRUE(flat);
    EXPECT_LE(flat->PictureWidth(), 0);

    // Records that lie about their sizes and counts stop playback cleanly.
    const std::vector<Bytes> lying_wmf = {
        WmfRecord(0x0324, {30000, 1, 2}),                  // polygon of 30000 points, 1 given
        WmfRecord(0x0538, {1000, 5}),                      // poly-polygon counts missing
        WmfRecord(0x0521, {200}),                          // text longer than its record
        WmfRecord(0x0127, {-30000}),                       // restore far past any save
        WmfRecord(0x012D, {-1}),                           // select beyond the table
        WmfRecord(0x041B, {32767, 32767, -32768, -32768}), // rectangle far off the picture
        WmfRecord(0x0F43, {0, 0, 0, 5, 5, 0, 0, 9, 9, 0, 0, 40, 0}), // a DIB of nothing
    };
    const std::vector<Bytes> lying_emf = {
        EmfRecord(3, {0, 0, 10, 10, 0x7FFFFFFF}),            // polygon count beyond the record
        EmfRecord(8, {0, 0, 10, 10, 2, 4, 3, 3}),            // counts beyond the record
        EmfRecord(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 1000, 8}), // text beyond the record
        EmfRecord(81, {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 70, 500, 90, 500, 0, 0, 4, 4}),
        EmfRecord(36, {0, 0, 0, 0, 0, 0, 9}), // world transform of nothing
        EmfRecord(42, {-2147483647, -2147483647, 2147483647, 2147483647}),
        EmfRecord(99, {}),
    };
    auto surface = Surface::Create(64, 64);
    for (const Bytes& rec : lying_wmf) {
        const Bytes file = Placeable(0, 0, 100, 100, 96, Wmf(rec));
        auto metafile = ParseMetafile(file.data(), file.size());
        ASSERT_TRUE(metafile);
        Canvas canvas(*surface);
        metafile->Play(canvas, Rect{0, 0, 64, 64});
    }
    for (const Bytes& rec : lying_emf) {
        const Bytes file = Emf(2540, 2540, rec);
        auto metafile = ParseMetafile(file.data(), file.size());
        ASSERT_TRUE(metafile);
        Canvas canvas(*surface);
        metafile->Play(canvas, Rect{0, 0, 64, 64});
    }
    // A record whose size is zero would never move on.
    Bytes stuck = Wmf({});
    stuck[18] = stuck[19] = stuck[20] = stuck[21] = 0;
    stuck[22] = 0x1E; // a SaveDC of zero words
    auto metafile = ParseMetafile(stuck.data(), stuck.size());
    ASSERT_TRUE(metafile);
    Canvas canvas(*surface);
    EXPECT_FALSE(metafile->Play(canvas, Rect{0, 0, 64, 64}));
}

TEST(MetafileTest, DrawingWorkIsBounded) {
    // Thousands of full-picture fills: playback gives up rather than spin.
    Bytes records;
    for (int i = 0; i < 20000; ++i)
        for (uint8_t v : WmfRecord(0x041B, {32767, 32767, -32768, -32768}))
            records.push_back(v);
    const Bytes file = Placeable(-32768, -32768, 32767, 32767, 16, Wmf(records));
    auto metafile = ParseMetafile(file.data(), file.size());
    ASSERT_TRUE(metafile);
    auto surface = Surface::Create(4000, 4000);
    ASSERT_TRUE(surface);
    Canvas canvas(*surface);
    EXPECT_FALSE(metafile->Play(canvas, Rect{0, 0, 4000, 4000}));
    EXPECT_EQ(Pixel(*surface, 2000, 2000), 0xFFFFFFFFu) << "the default white brush drew";
}

} // namespace
} // namespace vellum
