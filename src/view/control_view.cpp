#include "view/control_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "item/item.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "platform/string_table.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "ui/control_paint.h"
#include "ui/skin_pictures.h"
#include "view/theme.h"
#include "view/view_geometry.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

// Rounds the control's corners off against the panel it sits on.
void RoundCorners(Canvas& canvas, const Rect& r, ColorRef ground) {
    if (r.width() < 6 || r.height() < 6)
        return;
    const int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
    for (auto [x, y] : {std::pair{l, t}, std::pair{rt, t}, std::pair{l, b}, std::pair{rt, b}})
        canvas.FillRect(Rect{x, y, x + 1, y + 1}, ground);
}

// The colour behind the control as the skin and the state make it; none when
// the skin leaves the control transparent or gives it a picture.
ColorRef StateFill(ColorRef skin_background, const ControlState& state) {
    if (skin_background == kNoColor)
        return kNoColor;
    if (state.pressed)
        return MixColor(skin_background, 0, 0.25);
    if (state.lit)
        return MixColor(skin_background, theme::kAccent, 0.45);
    if (state.hover && !state.disabled)
        return MixColor(skin_background, 0xFFFFFF, 0.12);
    return skin_background;
}

// What shows through a transparent control when the application background
// has no picture: the panel the control sits on (made once, on the
// interface thread that paints).
Surface* PanelGround() {
    static std::unique_ptr<Surface> ground = [] {
        std::unique_ptr<Surface> s = Surface::Create(8, 8);
        if (s) {
            Canvas canvas(*s);
            canvas.FillRect(Rect{0, 0, 8, 8}, theme::kPanel);
        }
        return s;
    }();
    return ground.get();
}

double Luminance(ColorRef c) {
    return (0.299 * ColorRefRed(c) + 0.587 * ColorRefGreen(c) + 0.114 * ColorRefBlue(c)) / 255.0;
}

// A caption the skin leaves too close to its ground (black on the dark panel
// of a skin without colours) takes the window's text colour instead.
ColorRef Readable(ColorRef text, ColorRef ground) {
    if (std::fabs(Luminance(text) - Luminance(ground)) >= 0.3)
        return text;
    return Luminance(ground) > 0.5 ? ColorRef{0} : theme::kText;
}

} // namespace

ColorRef MixColor(ColorRef a, ColorRef b, double t) {
    if (a == kNoColor)
        return b;
    if (b == kNoColor)
        return a;
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return MakeColorRef(mix(ColorRefRed(a), ColorRefRed(b)), mix(ColorRefGreen(a), ColorRefGreen(b)),
                        mix(ColorRefBlue(a), ColorRefBlue(b)));
}

ControlState PointerState(const ViewContext& view, int control_id) {
    ControlState s;
    s.hover = view.hover_control == control_id;
    s.pressed = view.pressed_control == control_id && s.hover;
    return s;
}

void PaintViewControl(Canvas& canvas, UIControl& control, const ViewContext& view,
                      const ControlState& state) {
    const Rect rect = control.rect();
    if (rect.empty() || (view.placed && !IsPlaced(*view.placed, control.GetID(), rect)))
        return;
    const PreferenceStore& store = Preferences();
    const int skin = control.skin_id();
    Font font = state.mono ? theme::MonoFont() : theme::UiFont();
    // Tabular text that would not fit takes the small size before it is cut.
    if (state.mono && !state.text.empty() &&
        MeasureText(font, state.text).width > rect.width() - 2 * theme::kInset)
        font.pixel_height = 11;

    if (!store.FindElement(skin)) {
        // Not a skin element (the time field, the corner items): the
        // window's own look, since the skin has nothing to say about it.
        // Read-outs look like fields, the rest like the skin's buttons.
        const bool readout = state.mono || state.field;
        ColorRef fill = readout ? theme::kField : theme::kRaised;
        if (state.pressed)
            fill = MixColor(fill, 0, 0.25);
        else if (state.lit)
            fill = MixColor(fill, theme::kAccent, 0.45);
        else if (state.hover && !state.disabled)
            fill = MixColor(fill, 0xFFFFFF, readout ? 0.10 : 0.12);
        canvas.FillRect(rect, fill);
        if (readout)
            canvas.FrameRect(rect, state.hover ? theme::kAccent : theme::kBorder);
        else
            RoundCorners(canvas, rect, theme::kPanel);
        const std::string text = state.text.empty() ? StringById(control.GetID()) : state.text;
        canvas.DrawText(text, rect, kControlTextFlags, font,
                        TextStyle{state.disabled ? theme::kDimText : theme::kText});
        return;
    }

    ControlPaint look;
    look.rect = rect;
    look.skin_id = skin;
    const std::string label = state.text.empty() ? StringById(control.GetID()) : state.text;
    look.label = label;
    const int owner = store.PictureOwner(skin);
    if (owner != 0 && owner != kSkinApplicationBackground)
        look.picture = FindSkinPicture(view.engine, skin);
    look.background = FindSkinPicture(view.engine, kSkinApplicationBackground);
    if (!look.background)
        look.background = PanelGround();
    look.font = &font;
    const ColorRef skin_background = store.BackgroundFor(skin);
    const bool has_picture = look.picture != nullptr;

    uint32_t what = kPaintBackground;
    PaintControl(canvas, look, &what, store);
    if (!has_picture) {
        ColorRef fill = StateFill(skin_background, state);
        if (state.disabled && fill != kNoColor)
            fill = MixColor(fill, theme::kPanel, 0.55);
        if (fill != skin_background && fill != kNoColor)
            canvas.FillRect(rect, fill);
        if (skin_background != kNoColor)
            RoundCorners(canvas, rect, theme::kPanel);
    }
    if (has_picture || skin_background == kNoColor) {
        // A picture or the ground shows through: the state is a frame.
        if (state.pressed || state.lit)
            canvas.FrameRect(rect, theme::kAccent);
        else if (state.hover && !state.disabled)
            canvas.FrameRect(rect, MixColor(theme::kText, theme::kPanel, 0.4));
    }

    ColorRef text = store.ForegroundFor(skin);
    if (text == kNoColor)
        text = 0;
    if (!has_picture)
        text = Readable(text, skin_background == kNoColor ? theme::kPanel : skin_background);
    if (state.disabled)
        text = MixColor(text, skin_background == kNoColor ? theme::kPanel : skin_background, 0.6);
    look.text_color = text;
    // A text the user set in place for one paint wins over the view's.
    std::string override_text = control.override_text();
    if (!override_text.empty()) {
        look.override_text = &override_text;
        control.set_override_text("");
    }
    if (state.field) {
        // A field reads from the left like any text box; its text is the
        // skin's colour like a caption.
        const Rect inner{rect.left + 2 * theme::kInset, rect.top, rect.right - 2 * theme::kInset,
                         rect.bottom};
        canvas.DrawText(look.override_text ? *look.override_text : label, inner, 0x8024, font,
                        TextStyle{text});
    } else {
        what = kPaintText;
        PaintControl(canvas, look, &what, store);
    }

    int count = control.flash_count();
    if (count > 0) {
        DrawFlash(canvas, rect, &count, NowMs());
        control.Flash(count);
    }
}

void PaintViewControl(Canvas& canvas, int control_id, const ViewContext& view,
                      const ControlState& state) {
    if (UIControl* control = view.root.controls().find(control_id))
        PaintViewControl(canvas, *control, view, state);
}

} // namespace vellum
