// Feeds arbitrary text to the reader of a part's tag, as a damaged or
// foreign file's comment would hold it: an accepted tag must describe a part
// that SegmentFrames would make, and must read back the same once written.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "make/make_segment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vellum::PartTag tag;
    std::string error;
    if (!vellum::ParsePartTag(text, &tag, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    const vellum::FrameSpan span = vellum::SegmentFrames(tag.total, tag.index, tag.parts);
    if (span.first != tag.first_frame || span.count != tag.frames || tag.width < 1 ||
        tag.height < 1 || tag.rate < 1 || tag.to_ms <= tag.from_ms)
        std::abort();
    vellum::PartTag again;
    if (!vellum::ParsePartTag(vellum::FormatPartTag(tag), &again, &error) ||
        vellum::FormatPartTag(again) != vellum::FormatPartTag(tag))
        std::abort();
    return 0;
}
