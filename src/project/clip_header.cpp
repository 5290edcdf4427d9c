/*
 * Converts a ClipHeader to and from its stored byte image by plain memcpy, which the header's size
 * and layout asserts make valid. It also resolves video format and frame rate ids to a size and a
 * rate.
 */
#include "project/clip_header.h"

#include <cstring>

#include "render/output_sizes.h"

namespace vellum {

ClipHeader ZeroClipHeader() {
    ClipHeader header;
    std::memset(&header, 0, sizeof header);
    return header;
}

ClipHeaderImage EncodeClipHeader(const ClipHeader& header) {
    ClipHeaderImage image;
    std::memcpy(image.data(), &header, kClipHeaderBytes);
    return image;
}

ClipHeader DecodeClipHeader(std::span<const std::uint8_t, kClipHeaderBytes> image) {
    ClipHeader header;
    std::memcpy(&header, image.data(), kClipHeaderBytes);
    return header;
}

FrameSize VideoFormatSize(int id) {
    const OutputSize& size = OutputSizeById(id);
    return {size.width, size.height};
}

const FrameRate& FrameRateById(int id) {
    for (const FrameRate& rate : kFrameRates)
        if (rate.id == id)
            return rate;
    // An unknown id falls back to the default rate, and then to the first table entry.
    for (const FrameRate& rate : kFrameRates)
        if (rate.id == kDefaultFrameRateId)
            return rate;
    return kFrameRates[0];
}

} // namespace vellum
