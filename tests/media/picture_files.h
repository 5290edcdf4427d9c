#pragma once
// Picture files for the loader tests: JPEGs written with libjpeg, bitmaps and
// metafiles written byte by byte.

#include <cstdint>
#include <string>
#include <vector>

#include "riff_bytes.h"

namespace vellum::test {

enum class JpegKind { Rgb, Gray, Cmyk };

// A JPEG of one colour (0xRRGGBB; grey pictures use its low byte), at the
// best quality so that colours come back within a step or two.
bool WriteJpeg(const std::string& path, int width, int height, uint32_t rgb,
               JpegKind kind = JpegKind::Rgb);

// A 24-bit bottom-up BMP file: pixels given top row first as 0xRRGGBB.
Bytes Bmp24(int width, int height, const std::vector<uint32_t>& rgb);

// A Windows metafile record: size in words, function, parameters.
Bytes WmfRecord(uint16_t function, std::initializer_list<int16_t> words);
// A Windows metafile (with its 18-byte header) around the records, ending
// with the end record. `objects` is the object table size.
Bytes Wmf(const Bytes& records, uint16_t objects = 4);
// A placeable header (22 bytes, checksum right unless `bad_checksum`) in
// front of a Windows metafile.
Bytes Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t units_per_inch,
                const Bytes& wmf, bool bad_checksum = false);

// An enhanced metafile record and a whole file: header record (frame in
// hundredths of a millimetre, device 1920 x 1440 px on 508 x 381 mm), the
// records, the end record.
Bytes EmfRecord(uint32_t type, std::initializer_list<int32_t> values);
Bytes Emf(int32_t frame_right, int32_t frame_bottom, const Bytes& records, uint16_t handles = 4);

} // namespace vellum::test
