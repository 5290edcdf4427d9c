#pragma once
// Windows metafiles (plain, placeable) and enhanced metafiles, loaded into
// memory and played by our own player of the common drawing records onto a
// Canvas: lines, polygons, rectangles, ellipses, rounded rectangles, text,
// stretched bitmaps, with pens, brushes, fonts, mapping modes and (for
// enhanced metafiles) world transforms. Records it does not know are passed
// over.
//
// A Windows metafile is held as if converted to an enhanced one: its picture
// frame is the placeable header's box in hundredths of a millimetre, or for a
// plain metafile the whole reference device (a 96 pixels an inch screen).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace vellum {

class Canvas;

// The device conversions refer to: 1920 x 1440 pixels on 508 x 381 mm.
inline constexpr int32_t kReferenceWidthPx = 1920;
inline constexpr int32_t kReferenceHeightPx = 1440;
inline constexpr int32_t kReferenceWidthMm = 508;
inline constexpr int32_t kReferenceHeightMm = 381;

// The key at the start of a placeable metafile.
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

// a x b / c rounded half away from zero, in 64 bits; -1 when c is 0 or the
// answer does not fit 32 bits (the classic MulDiv).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The fields of an enhanced metafile header the loaders use.
struct MetafileHeader {
    int32_t frame_left = 0; // picture frame, hundredths of a millimetre
    int32_t frame_top = 0;
    int32_t frame_right = 0;
    int32_t frame_bottom = 0;
    int32_t device_width_px = 0; // the reference device
    int32_t device_height_px = 0;
    int32_t device_width_mm = 0;
    int32_t device_height_mm = 0;
};

class Metafile {
public:
    enum class Kind { Enhanced, Windows };

    Kind kind() const { return kind_; }
    const MetafileHeader& header() const { return header_; }

    // The picture size in pixels of the reference device: the frame times
    // device pixels over device hundredths of a millimetre (MulDiv), so -1 or
    // 0 for a frame that makes no picture.
    int32_t PictureWidth() const;
    int32_t PictureHeight() const;

    // Plays the records so that the picture frame fills `target`. False when
    // the canvas cannot be drawn on or playing stopped early (a damaged
    // record, or more drawing than any sane picture needs); what was drawn
    // until then stays.
    bool Play(Canvas& canvas, const Rect& target) const;

    struct Box {
        int16_t left = 0, top = 0, right = 0, bottom = 0;
    };

private:
    friend std::unique_ptr<Metafile> LoadMetafile(const std::string& path);
    friend std::unique_ptr<Metafile> ParseMetafile(const uint8_t* data, size_t size);

    Kind kind_ = Kind::Enhanced;
    MetafileHeader header_;
    std::vector<uint8_t> bytes_; // the enhanced metafile, or the Windows metafile from its header
    bool has_box_ = false;       // a placeable metafile's bounding box in logical units
    Box box_;
};

// Reads a metafile: an enhanced metafile (" EMF" at offset 40), a placeable
// Windows metafile (a wrong checksum is reported on standard error and
// loading goes on), or a plain Windows metafile. Null when it is none of
// these or is damaged at its headers.
std::unique_ptr<Metafile> LoadMetafile(const std::string& path);
// The same from bytes in memory.
std::unique_ptr<Metafile> ParseMetafile(const uint8_t* data, size_t size);

} // namespace vellum
