#pragma once
// Drawing straight into a Surface's pixels: fills, frames, lines, inverting
// lines, text, plain and stretching copies from other surfaces, tiling and
// alpha-blended pictures.
//
// Pixel rules, once for every operation:
// - Coordinates are surface pixels; rectangles are left/top inclusive and
//   right/bottom exclusive. Everything is cut to the surface, so any
//   rectangle or line, however far outside, is safe to pass.
// - Colours are COLORREF values (0x00BBGGRR); drawn pixels get alpha 255.
//   A fill or frame in kNoColor draws nothing.
// - Copies (Copy, Stretch, Tile) move all four bytes of each pixel unchanged.
// - Stretch picks the nearest source pixel: destination column x reads source
//   column src.left + ((x - dst.left) * src.width) / dst.width (truncating),
//   rows likewise.
// - A one-pixel line covers its start point but not its end point, so lines
//   joined end to start never touch a pixel twice.
// - InvertLine flips the colour bits (not alpha) of the pixels it covers;
//   the same line drawn again restores them exactly.
// - Text is antialiased by default and drawn over what is there: on an opaque
//   surface alpha stays 255; on a transparent one the edges get partial alpha.
//
// The Canvas locks its surface for its whole life (or, when the caller holds
// the lock already, draws through that lock and leaves it held). A surface
// that cannot be locked gives a canvas whose every operation answers failure
// and draws nothing.
//
// Threads: a Canvas may be used on any thread, one canvas per surface at a
// time. Everything except text works without a Qt application object; text
// (DrawText and the measuring functions) needs a QGuiApplication to exist,
// because fonts come from Qt's font database, and answers 0/empty without one.

#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace vellum {

class Surface;

struct Font {
    // Passed to the font system as it stands; fontconfig resolves names such
    // as "Times New Roman" or "MS Sans Serif" to an installed face.
    std::string face = "MS Sans Serif";
    int pixel_height = 13; // em height in pixels; negative taken as its size, 0 gives 13
    int weight = 400;      // 1..1000: 400 normal, 700 bold; 0 normal
    bool italic = false;
    bool underline = false;
    bool antialias = true;
};

// Layout flags of DrawText, with the bit values of the classic call so that
// combined values such as 0x8025 can be used as they stand.
inline constexpr uint32_t kTextLeft = 0x0000;
inline constexpr uint32_t kTextCenter = 0x0001;
inline constexpr uint32_t kTextRight = 0x0002;
inline constexpr uint32_t kTextVCenter = 0x0004; // single line only
inline constexpr uint32_t kTextBottom = 0x0008;  // single line only
inline constexpr uint32_t kTextWordBreak = 0x0010;
inline constexpr uint32_t kTextSingleLine = 0x0020;
inline constexpr uint32_t kTextNoClip = 0x0100;
inline constexpr uint32_t kTextEndEllipsis = 0x8000;

struct TextStyle {
    ColorRef color = 0;
    ColorRef background = kNoColor; // a colour here fills behind the text
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

// Width of the text on one line and the font's line height.
TextExtent MeasureText(const Font& font, const std::string& text);
// The rectangle the text would cover when drawn into `rect` with `flags`
// (ellipsis aside): its width grows past `rect` only for words too long to break.
Rect MeasureTextBlock(const Font& font, const std::string& text, const Rect& rect, uint32_t flags);

class Canvas {
public:
    explicit Canvas(Surface& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return pixels_ != nullptr; }
    explicit operator bool() const { return ok(); }
    int width() const { return width_; }
    int height() const { return height_; }

    bool FillRect(const Rect& rect, ColorRef color);
    // A frame `thickness` pixels wide inside the rectangle's edge.
    bool FrameRect(const Rect& rect, ColorRef color, int thickness = 1);
    // Width 0 or 1 is the one-pixel line; wider lines have round ends.
    bool DrawLine(int x0, int y0, int x1, int y1, ColorRef color, int width = 1);
    bool InvertLine(int x0, int y0, int x1, int y1);

    // Draws text into `rect` and answers the height of the drawn text (0 on
    // failure or with no application object).
    int DrawText(const std::string& text, const Rect& rect, uint32_t flags, const Font& font,
                 const TextStyle& style);

    // Copies the source rectangle so that its top left lands at (x, y).
    bool Copy(Surface& source, const Rect& src, int x, int y);
    bool Stretch(Surface& source, const Rect& src, const Rect& dst);
    // Repeats the whole source over `area`; a copy of the source's top-left
    // pixel sits at (origin_x, origin_y) and at every whole step from it.
    bool Tile(Surface& source, const Rect& area, int origin_x, int origin_y);
    bool Tile(Surface& source, const Rect& area) { return Tile(source, area, area.left, area.top); }
    // Stretches like Stretch and blends by the source alpha: each colour byte
    // becomes (s * a + d * (255 - a) + 127) / 255 and alpha becomes
    // a + (da * (255 - a) + 127) / 255; a = 255 copies, a = 0 leaves the
    // destination.
    bool DrawPicture(Surface& source, const Rect& src, const Rect& dst);

    // Where the pixels are, for the few callers that mix their own loops
    // with canvas drawing; null when the canvas is not usable.
    uint32_t* pixels() const { return pixels_; }
    int pitch() const { return pitch_; }

private:
    enum class Blit { Copy, Blend };
    bool StretchImpl(Surface& source, const Rect& src, const Rect& dst, Blit mode);

    Surface* surface_;
    uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    bool owns_lock_ = false;
};

} // namespace vellum
