#pragma once
// The look every painted region shares: a quiet dark ground, light text, one
// accent for the selection and the time cursor, one grid. Colours are
// COLORREF values (0x00BBGGRR) like everything the Canvas draws; the skin's
// colours win where a control has one.

#include "platform/canvas.h"
#include "platform/geometry.h"

namespace vellum::theme {

inline constexpr ColorRef kGround = MakeColorRef(0x1E, 0x1F, 0x22);   // behind everything
inline constexpr ColorRef kPanel = MakeColorRef(0x2B, 0x2D, 0x31);    // region backgrounds
inline constexpr ColorRef kRaised = MakeColorRef(0x37, 0x3A, 0x40);   // buttons, strips
inline constexpr ColorRef kBorder = MakeColorRef(0x14, 0x15, 0x17);   // one-pixel edges
inline constexpr ColorRef kText = MakeColorRef(0xDA, 0xDC, 0xE0);
inline constexpr ColorRef kDimText = MakeColorRef(0x8A, 0x8D, 0x93);  // disabled, secondary
inline constexpr ColorRef kAccent = MakeColorRef(0x4C, 0x8D, 0xFF);   // selection, time cursor
inline constexpr ColorRef kField = MakeColorRef(0x23, 0x25, 0x29);    // read-outs and text fields
inline constexpr ColorRef kStage = MakeColorRef(0x16, 0x17, 0x19);    // behind the pictures

// One grid: 8 px between things, 4 px inside controls.
inline constexpr int kGap = 8;
inline constexpr int kInset = 4;

inline constexpr int kToolRowHeight = 40;
inline constexpr int kStatusHeight = 24;

// The interface font (9-10 pt at 96 dpi) and the small one for rulers.
inline Font UiFont() {
    Font f;
    f.face = "DejaVu Sans";
    f.pixel_height = 13;
    return f;
}
inline Font SmallFont() {
    Font f = UiFont();
    f.pixel_height = 11;
    return f;
}
// Times and numbers: every digit the same width, so a running time stands still.
inline Font MonoFont() {
    Font f;
    f.face = "DejaVu Sans Mono";
    f.pixel_height = 13;
    return f;
}
inline Font TitleFont() {
    Font f = UiFont();
    f.weight = 700;
    return f;
}

} // namespace vellum::theme
