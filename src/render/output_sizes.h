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

inline constexpr std::array<OutputSize, 16> kOutputSizes{{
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
    // High definition and 4K, kept after the older sizes so every id they had
    // keeps its place; the size menu lists them after 800 / 600.
    {880, "1280 / 720", 1280, 720},
    {881, "1920 / 1080", 1920, 1080},
    {882, "3840 / 2160", 3840, 2160},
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

// The size menu's order: the square-pixel sizes from small to large, then
// the video standards. An id saved in a project never depends on this order.
inline constexpr std::array<int, kOutputSizes.size()> kOutputSizeMenuOrder{
    80, 81, 82, 83, 84, 85, 86, 880, 881, 882, 320, 321, 488, 489, 639, 640,
};

// Every size is in the menu exactly once.
constexpr bool MenuOrderListsEverySizeOnce() {
    for (const OutputSize& size : kOutputSizes) {
        int found = 0;
        for (int id : kOutputSizeMenuOrder)
            found += id == size.id ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(MenuOrderListsEverySizeOnce());

static_assert(OutputSizeById(kDefaultOutputSizeId).width == 320 &&
              OutputSizeById(kDefaultOutputSizeId).height == 240);

} // namespace vellum
