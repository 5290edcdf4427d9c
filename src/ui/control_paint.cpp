/*
 * Paints a control onto a Canvas according to the bits in *what, clearing each bit once its part
 * is painted. The background comes from the first that applies: the skin picture (tiled or
 * stretched), the skin's background colour, the window background (tiled from the window corner,
 * or copied over grey), or plain grey. DrawFlash draws nested outlines and counts its own calls
 * down.
 */
#include "ui/control_paint.h"

#include "platform/canvas.h"
#include "platform/surface.h"
#include "prefs/preferences.h"

namespace vellum {

namespace {

void PaintBackground(Canvas& canvas, const ControlPaint& control, const PreferenceStore& store) {
    const int owner = store.PictureOwner(control.skin_id);
    // The picture is used only when the skin id has a picture owner other than the application
    // background and the picture has a positive size.
    if (owner != 0 && owner != kSkinApplicationBackground && control.picture &&
        control.picture->width() > 0 && control.picture->height() > 0) {
        const SkinElement* element = store.FindElement(owner);
        Surface& picture = *control.picture;
        // A missing element means the picture is stretched.
        if (element && element->tiled())
            canvas.Tile(picture, control.rect);
        else
            canvas.Stretch(picture, Rect{0, 0, picture.width(), picture.height()}, control.rect);
        return;
    }
    const ColorRef background = store.BackgroundFor(control.skin_id);
    if (background != kNoColor) {
        canvas.FillRect(control.rect, background);
        return;
    }
    // Transparent: what the window shows under the control. The background
    // is laid from the window's corner, so neighbouring controls line up.
    Surface* ground = control.background;
    if (!ground || ground->width() <= 0 || ground->height() <= 0) {
        canvas.FillRect(control.rect, kControlGrey);
        return;
    }
    const SkinElement* element = store.FindElement(kSkinApplicationBackground);
    // A missing element is treated as tiled.
    if (!element || element->tiled()) {
        canvas.Tile(*ground, control.rect, 0, 0);
        return;
    }
    // The grey goes down first, so any part of the control beyond the ground picture stays grey.
    // Only the covered part is copied, at the same coordinates.
    canvas.FillRect(control.rect, kControlGrey);
    const Rect covered = Intersect(control.rect, Rect{0, 0, ground->width(), ground->height()});
    if (!covered.empty())
        canvas.Copy(*ground, covered, covered.left, covered.top);
}

} // namespace

void PaintControl(Canvas& canvas, const ControlPaint& control, uint32_t* what,
                  const PreferenceStore& store) {
    // With no flags or an empty rectangle nothing is painted, and *what keeps every bit.
    if (!what || control.rect.empty())
        return;
    if (*what & kPaintBackground) {
        PaintBackground(canvas, control, store);
        *what &= ~kPaintBackground;
    }
    if (*what & kPaintText) {
        ColorRef color = control.text_color != kNoColor ? control.text_color
                                                         : store.ForegroundFor(control.skin_id);
        // A colour still unset after both lookups becomes 0.
        if (color == kNoColor)
            color = 0;
        std::string text;
        // The override text is consumed: it is moved out and cleared, so the next paint shows the
        // label unless the text is set again.
        if (control.override_text && !control.override_text->empty()) {
            text = std::move(*control.override_text);
            control.override_text->clear();
        } else {
            text = std::string(control.label);
        }
        TextStyle style;
        style.color = color;
        canvas.DrawText(text, control.rect, kControlTextFlags, control.font ? *control.font : Font{},
                        style);
        *what &= ~kPaintText;
    }
}

ColorRef FlashColor(uint32_t t) {
    // Bits 0x300 win over bit 0x80. For example, t = 0x180 gives 0x0000FF, t = 0x80 gives
    // 0x00FF00, and t = 0 gives 0xFF0000.
    if (t & 0x300)
        return 0x0000FF;
    if (t & 0x80)
        return 0x00FF00;
    return 0xFF0000;
}

void DrawFlash(Canvas& canvas, const Rect& rect, int* count, uint32_t t) {
    if (!count || *count <= 0 || rect.empty())
        return;
    const ColorRef color = FlashColor(t);
    // Each outline lies one pixel inside the previous one. For rectangle (0, 0, 10, 10) with
    // *count 3, the outlines are inset 0, 1 and 2, and *count becomes 2, so the next call draws
    // one fewer.
    for (int i = 0; i < *count; ++i) {
        const Rect r{rect.left + i, rect.top + i, rect.right - i, rect.bottom - i};
        // The outlines stop once the inset rectangle has collapsed.
        if (r.empty())
            break;
        // Up the left edge from the bottom-left corner and across the top,
        // then down the right edge and back along the bottom.
        const int l = r.left, tp = r.top, rt = r.right - 1, b = r.bottom - 1;
        canvas.DrawLine(l, b, l, tp, color);
        canvas.DrawLine(l, tp, rt, tp, color);
        canvas.DrawLine(rt, tp, rt, b, color);
        canvas.DrawLine(rt, b, l, b, color);
        // For a one-pixel-wide or one-pixel-high ring, its pixels are also filled directly. Right
        // and bottom are inclusive here, hence the + 1.
        if (l == rt || tp == b)
            canvas.FillRect(Rect{l, tp, rt + 1, b + 1}, color);
    }
    --*count;
}

} // namespace vellum
