#pragma once
// How a control paints itself from the skin: its picture, or its background
// colour, or (transparent) the application background under it; then its
// text; then the attention flash.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace vellum {

class Canvas;
struct Font;
class PreferenceStore;
class Surface;

// Parts of PaintControl; each flag is cleared once its part is painted.
inline constexpr uint32_t kPaintBackground = 0x1;
inline constexpr uint32_t kPaintText = 0x2;

// The colour under a transparent control where the application background
// has no picture, and the background of a control that is no skin element.
inline constexpr ColorRef kControlGrey = 0xC0C0C0;

// Left, centred on one line, ellipsis: the layout of every control caption.
inline constexpr uint32_t kControlTextFlags = 0x8025;

struct ControlPaint {
    Rect rect;
    int skin_id = 0;             // the skin element looked up
    std::string_view label;      // the text shown
    std::string* override_text = nullptr; // shown once instead of the label, then cleared
    Surface* picture = nullptr;  // the control's skin picture as loaded; none: not loaded
    Surface* background = nullptr; // the application background picture (555); none: grey
    const Font* font = nullptr;  // the caption's font; none: the default
    ColorRef text_color = kNoColor; // instead of the skin's foreground (a dimmed caption)
};

// Paints the parts named in *what. An empty rectangle paints nothing.
void PaintControl(Canvas& canvas, const ControlPaint& control, uint32_t* what,
                  const PreferenceStore& store);

// The flash colour at the millisecond clock t: red while t & 0x300, else
// green while t & 0x80, else blue.
ColorRef FlashColor(uint32_t t);

// Draws *count nested one-pixel frames (the outermost on the rectangle's
// edge) in the colour of t, then counts down by one. Nothing when the count
// is 0 or the rectangle is empty.
void DrawFlash(Canvas& canvas, const Rect& rect, int* count, uint32_t t);

} // namespace vellum
