/*
 * Checks the fixed byte layout of the stored clip header. A header filled through ZeroClipHeader
 * and SetHeaderText is encoded, read back at hard-coded little-endian offsets, and then decoded
 * again byte for byte. The other tests pin the text rules: a text too long for its field is
 * refused and leaves the old text in place. They also pin the fallback sizes and rates for ids the
 * tables do not list.
 */
#include "project/clip_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vellum {
namespace {

// Assembles four bytes, low byte first. The top byte is widened to unsigned before the shift by
// 24, so a byte of 0x80 or more does not shift into an int's sign bit. For start 0x01020304, bytes
// 520..523 are 04 03 02 01.
std::int32_t I32At(const ClipHeaderImage& image, std::size_t offset) {
    return static_cast<std::int32_t>(image[offset] | image[offset + 1] << 8 |
                                     image[offset + 2] << 16 |
                                     static_cast<std::uint32_t>(image[offset + 3]) << 24);
}

// Every field lands at its stored offset, little-endian, and nothing else is
// written: the image of a header with each field set to a distinct value.
TEST(ClipHeader, StoredImageHasEveryFieldAtItsOffset) {
    ClipHeader h = ZeroClipHeader();
    h.block_size = 5800;
    ASSERT_TRUE(SetHeaderText(h.name, "clip.avi"));
    ASSERT_TRUE(SetHeaderText(h.media_path, "/m/clip.avi"));
    h.start = 0x01020304;
    h.length = 524;
    h.offset = 528;
    h.view_span = 532;
    h.view_start = 536;
    h.make_start = 540;
    h.make_end = 544;
    h.picture_read = kPictureReadMark;
    h.track = 552;
    h.audio_mute = 556;
    h.video_mute = 560;
    h.child_count = 564;
    h.arrangement = 568;
    h.video_effect_count = 572;
    h.audio_effect_count = 576;
    h.audio_effect_types[0] = 142;
    h.audio_effect_types[63] = 514;
    h.video_effect_types[0] = 28;
    h.video_effect_types[63] = 29;
    h.tempo_grid[0] = 0xAB;
    h.tempo_grid[23] = 0xCD;
    h.locators[0] = 1120;
    h.locators[7] = 1148;
    h.audio_master_index = -1;
    h.video_format = 320;
    h.frame_rate = 638;
    h.auto_adjust_make_strip = 1;
    h.clip_type = 412;
    ASSERT_TRUE(SetHeaderText(h.title, "T"));
    ASSERT_TRUE(SetHeaderText(h.author, "A"));
    ASSERT_TRUE(SetHeaderText(h.copyright, "C"));

    const ClipHeaderImage image = EncodeClipHeader(h);
    struct Field {
        std::size_t offset;
        std::int32_t value;
    };
    // The offsets follow from the text fields. Name at 4 spans 256 bytes and media_path at 260
    // spans 260, so the integers begin at 520, four bytes apart. Each effect type list holds 64
    // entries, so entry 63 of the list at 580 lands at 832. The picture_read entry expects
    // kPictureReadMark to be stored as 10000.
    const Field fields[] = {
        {0, 5800},   {520, 0x01020304}, {524, 524},   {528, 528},   {532, 532}, {536, 536},
        {540, 540},  {544, 544},        {548, 10000}, {552, 552},   {556, 556}, {560, 560},
        {564, 564},  {568, 568},        {572, 572},   {576, 576},   {580, 142}, {832, 514},
        {836, 28},   {1088, 29},        {1120, 1120}, {1148, 1148}, {1152, -1}, {1160, 320},
        {1164, 638}, {1176, 412},
    };
    for (const Field& f : fields)
        EXPECT_EQ(I32At(image, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(image[520], 0x04); // little-endian
    EXPECT_EQ(image[1096], 0xAB);
    EXPECT_EQ(image[1119], 0xCD);
    EXPECT_EQ(image[1172], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[4])), "clip.avi");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[260])), "/m/clip.avi");
    EXPECT_EQ(image[1180], 'T');
    EXPECT_EQ(image[1436], 'A');
    EXPECT_EQ(image[1692], 'C');

    // The unnamed bytes stay zero.
    for (std::size_t i : {1092u, 1095u, 1156u, 1159u, 1168u, 1171u, 1173u, 1175u, 1948u, 5799u})
        EXPECT_EQ(image[i], 0) << "byte " << i;

    const ClipHeader back = DecodeClipHeader(image);
    // memcmp covers the whole struct, so decoding must restore every byte, including any padding,
    // and not only the named fields.
    EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
}

TEST(ClipHeader, TextsThatDoNotFitAreRefusedNotCut) {
    ClipHeader h = ZeroClipHeader();
    ASSERT_TRUE(SetHeaderText(h.media_path, "/old"));
    EXPECT_TRUE(SetHeaderText(h.media_path, std::string(259, 'p')));
    EXPECT_EQ(HeaderText(h.media_path).size(), 259u);
    EXPECT_FALSE(SetHeaderText(h.media_path, std::string(260, 'q')));
    // A refused text leaves the field's previous contents untouched.
    EXPECT_EQ(HeaderText(h.media_path), std::string(259, 'p'));

    EXPECT_TRUE(SetHeaderText(h.name, std::string(255, 'n')));
    EXPECT_FALSE(SetHeaderText(h.name, std::string(256, 'n')));

    // A shorter text clears what a longer one left behind.
    ASSERT_TRUE(SetHeaderText(h.title, "a long title"));
    ASSERT_TRUE(SetHeaderText(h.title, "ab"));
    // Index 5 held the 'g' of "a long title". After "ab" it must be zero, so the setter clears the
    // rest of the field rather than writing only the new text and its terminator.
    EXPECT_EQ(h.title[5], '\0');
}

TEST(ClipHeader, TextWithoutTerminatorReadsToTheFieldsEnd) {
    ClipHeader h = ZeroClipHeader();
    std::memset(h.title, 'x', sizeof h.title);
    // With no terminator, HeaderText takes all 256 bytes of the title and reads no further.
    EXPECT_EQ(HeaderText(h.title), std::string(256, 'x'));
}

TEST(ClipHeader, VideoFormatsAndFrameRatesFallBack) {
    struct Format {
        int id;
        int width;
        int height;
    };
    // Ids without a table entry, such as 999 and 0, fall back to 320 x 240, and the unknown rates
    // 999 and -1 fall back to 15 fps.
    const Format formats[] = {{80, 160, 120},  {82, 320, 240},  {86, 800, 600},
                              {320, 720, 576}, {321, 720, 480}, {488, 176, 120},
                              {640, 352, 288}, {999, 320, 240}, {0, 320, 240}};
    for (const Format& f : formats) {
        EXPECT_EQ(VideoFormatSize(f.id).width, f.width) << f.id;
        EXPECT_EQ(VideoFormatSize(f.id).height, f.height) << f.id;
    }
    struct Rate {
        int id;
        int fps;
    };
    const Rate rates[] = {{128, 1},  {132, 5},  {134, 15}, {638, 24},
                          {135, 25}, {136, 30}, {999, 15}, {-1, 15}};
    for (const Rate& r : rates)
        EXPECT_EQ(FrameRateById(r.id).fps, r.fps) << r.id;
}

} // namespace
} // namespace vellum
