#pragma once
// The output sizes an arrangement can have. Each id is the string id of the
// size's menu label, so the same number names the menu entry, the saved
// setting and the size.

#include <array>
#include <string_view>

namespace vellum {

struct OutputSize {
    int id;
    std::string_view label;
    int width;
    int height;
};

inline constexpr int kDefaultOutputSizeId = 82;

inline constexpr std::array<OutputSize, 13> kOutputSizes{{
    {80, "160 / 120", 160, 120},
    {81, "240 / 180", 240, 180},
    {82, "320 / 240", 320, 240},
    {83, "400 / 300", 400, 300},
    {84, "480 / 360", 480, 360},
    {85, "640 / 480", 640, 480},
    {86, "800 / 600", 800, 600},
    {320, "720 / 576 (DV PAL)", 720, 576},
    {321, "720 / 480 (DV NTSC)", 720, 480},
    {488, "176 / 120 (CIF Small NTSC)", 176, 120},
    {489, "176 / 144 (CIF Small PAL)", 176, 144},
    {639, "352 / 240 (CIF NTSC)", 352, 240},
    {640, "352 / 288 (CIF PAL)", 352, 288},
}};

// The entry for an id; an id that names no size gets the 320 x 240 entry, so
// a damaged setting still yields a usable frame.
constexpr const OutputSize& OutputSizeById(int id) {
    const OutputSize* fallback = &kOutputSizes.front();
    for (const OutputSize& size : kOutputSizes) {
        if (size.id == id)
            return size;
        if (size.id == kDefaultOutputSizeId)
            fallback = &size;
    }
    return *fallback;
}

static_assert(OutputSizeById(kDefaultOutputSizeId).width == 320 &&
              OutputSizeById(kDefaultOutputSizeId).height == 240);

} // namespace vellum
