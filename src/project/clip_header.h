#pragma once
// The settings block every clip carries: 5800 bytes, saved byte for byte as
// the head of the clip's record in a project file.
//
// The struct is the stored image itself. Every field sits at its stored
// offset (checked below, one static_assert per field), integers are 32-bit
// little-endian like the host, texts are NUL-terminated 8-bit strings in
// fixed fields, and every byte the layout does not name stays zero. Texts go
// in through SetHeaderText, which refuses a text that does not fit rather than
// cutting it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vellum {

inline constexpr std::size_t kClipHeaderBytes = 5800;
inline constexpr int kMaxEffectsPerList = 64;
inline constexpr int kLocatorCount = 8;
inline constexpr std::size_t kTempoGridBytes = 24;
// Set at offset 548 once a media clip's first picture has been read.
inline constexpr std::int32_t kPictureReadMark = 10000;

struct ClipHeader {
    std::int32_t block_size; // kClipHeaderBytes
    char name[256];          // file name part, or the type's caption
    char media_path[260];    // full path or URL; the project path on the root
    std::int32_t start;
    std::int32_t length;
    std::int32_t offset;
    std::int32_t view_span;
    std::int32_t view_start;
    std::int32_t make_start;
    std::int32_t make_end;
    std::int32_t picture_read; // kPictureReadMark once the picture was read
    std::int32_t track;        // lane in the parent's view, 0 = top
    std::int32_t audio_mute;
    std::int32_t video_mute;
    std::int32_t child_count; // the fields to audio_effect_types are
    std::int32_t arrangement; // filled in when saving
    std::int32_t video_effect_count;
    std::int32_t audio_effect_count;
    std::int32_t audio_effect_types[kMaxEffectsPerList];
    std::int32_t video_effect_types[kMaxEffectsPerList];
    std::uint8_t unused_1092[4];
    std::uint8_t tempo_grid[kTempoGridBytes]; // TempoGrid::Store's image
    std::int32_t locators[kLocatorCount];
    std::int32_t audio_master_index; // -1 when none (filled in when saving)
    std::uint8_t unused_1156[4];
    std::int32_t video_format; // string id (VideoFormatById)
    std::int32_t frame_rate;   // string id (FrameRateById)
    std::uint8_t unused_1168[4];
    std::uint8_t auto_adjust_make_strip; // 1: the make strip covers the whole arrangement
    std::uint8_t unused_1173[3];
    std::int32_t clip_type; // the clip's id (filled in when saving)
    char title[256];
    char author[256];
    char copyright[256];
    std::uint8_t reserved[3852];
};

static_assert(std::endian::native == std::endian::little,
              "the header is stored as the host's image of little-endian fields");
static_assert(std::is_trivially_copyable_v<ClipHeader> && std::is_standard_layout_v<ClipHeader>);
static_assert(sizeof(ClipHeader) == kClipHeaderBytes);
static_assert(offsetof(ClipHeader, block_size) == 0);
static_assert(offsetof(ClipHeader, name) == 4);
static_assert(offsetof(ClipHeader, media_path) == 260);
static_assert(offsetof(ClipHeader, start) == 520);
static_assert(offsetof(ClipHeader, length) == 524);
static_assert(offsetof(ClipHeader, offset) == 528);
static_assert(offsetof(ClipHeader, view_span) == 532);
static_assert(offsetof(ClipHeader, view_start) == 536);
static_assert(offsetof(ClipHeader, make_start) == 540);
static_assert(offsetof(ClipHeader, make_end) == 544);
static_assert(offsetof(ClipHeader, picture_read) == 548);
static_assert(offsetof(ClipHeader, track) == 552);
static_assert(offsetof(ClipHeader, audio_mute) == 556);
static_assert(offsetof(ClipHeader, video_mute) == 560);
static_assert(offsetof(ClipHeader, child_count) == 564);
static_assert(offsetof(ClipHeader, arrangement) == 568);
static_assert(offsetof(ClipHeader, video_effect_count) == 572);
static_assert(offsetof(ClipHeader, audio_effect_count) == 576);
static_assert(offsetof(ClipHeader, audio_effect_types) == 580);
static_assert(offsetof(ClipHeader, video_effect_types) == 836);
static_assert(offsetof(ClipHeader, tempo_grid) == 1096);
static_assert(offsetof(ClipHeader, locators) == 1120);
static_assert(offsetof(ClipHeader, audio_master_index) == 1152);
static_assert(offsetof(ClipHeader, video_format) == 1160);
static_assert(offsetof(ClipHeader, frame_rate) == 1164);
static_assert(offsetof(ClipHeader, auto_adjust_make_strip) == 1172);
static_assert(offsetof(ClipHeader, clip_type) == 1176);
static_assert(offsetof(ClipHeader, title) == 1180);
static_assert(offsetof(ClipHeader, author) == 1436);
static_assert(offsetof(ClipHeader, copyright) == 1692);
static_assert(offsetof(ClipHeader, reserved) == 1948);

using ClipHeaderImage = std::array<std::uint8_t, kClipHeaderBytes>;

// An all-zero header (block size included: the writer stores the size).
ClipHeader ZeroClipHeader();
ClipHeaderImage EncodeClipHeader(const ClipHeader& header);
ClipHeader DecodeClipHeader(std::span<const std::uint8_t, kClipHeaderBytes> image);

// A fixed text field's content, up to its first NUL (or the whole field when
// a damaged file left none).
template <std::size_t N> std::string HeaderText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// Stores text with its NUL; false, leaving the field as it was, when the text
// needs more than N - 1 bytes.
template <std::size_t N> bool SetHeaderText(char (&field)[N], std::string_view text) {
    if (text.size() >= N)
        return false;
    std::size_t i = 0;
    for (; i < text.size(); ++i)
        field[i] = text[i];
    for (; i < N; ++i)
        field[i] = '\0';
    return true;
}

inline constexpr std::size_t kMaxClipNameBytes = sizeof(ClipHeader::name) - 1;
inline constexpr std::size_t kMaxMediaPathBytes = sizeof(ClipHeader::media_path) - 1;

// --- Video formats and frame rates ------------------------------------------
// Both are string ids; an id the tables do not know falls back to 320 x 240
// and to 15 frames a second, so a damaged setting still gives a usable frame.

inline constexpr int kDefaultVideoFormatId = 82;
inline constexpr int kDefaultFrameRateId = 134;

struct FrameSize {
    int width;
    int height;
};

struct FrameRate {
    int id;
    std::string_view label;
    int fps;
};

// In menu order.
inline constexpr FrameRate kFrameRates[] = {
    {128, "1 fps", 1},   {129, "2 fps", 2},   {132, "5 fps", 5},
    {133, "10 fps", 10}, {134, "15 fps", 15}, {137, "20 fps", 20},
    {638, "24 fps", 24}, {135, "25 fps", 25}, {136, "30 fps", 30},
};

FrameSize VideoFormatSize(int id);
const FrameRate& FrameRateById(int id);

} // namespace vellum
