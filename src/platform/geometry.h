#pragma once
// Pixel rectangles as the item tree and the drawing code use them: left and
// top inclusive, right and bottom exclusive, in client or surface pixels.

#include <algorithm>
#include <cstdint>

namespace vellum {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.empty() ? Rect{} : r;
}

// Windows COLORREF: 0x00BBGGRR. -1 (kNoColor) means none.
using ColorRef = int32_t;
inline constexpr ColorRef kNoColor = -1;
inline constexpr ColorRef MakeColorRef(int r, int g, int b) { return r | (g << 8) | (b << 16); }
inline constexpr int ColorRefRed(ColorRef c) { return c & 0xFF; }
inline constexpr int ColorRefGreen(ColorRef c) { return (c >> 8) & 0xFF; }
inline constexpr int ColorRefBlue(ColorRef c) { return (c >> 16) & 0xFF; }

} // namespace vellum
