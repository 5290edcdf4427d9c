/*
 * Draws the pictures of generated clips: a gradient interpolated in integers from four corner
 * colours, and text that is filled, drawn through a canvas and then keyed on the exact foreground
 * colour. Generator owns the frame surface. EnsureFrame remakes it only when the size changes and
 * marks it new, and each Draw checks that mark and its cached inputs, redrawing only when
 * something differs. MakeGenerator picks the kind from the clip type id.
 */
#include "render/generators.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/surface.h"
#include "render/pixel_ops.h"
#include "variables/registrations.h"
#include "variables/variable_table.h"

namespace vellum {

namespace {

// The alpha pass and the fill take the rectangle's rows; "Text String"
// formats its one line centred both ways.
constexpr uint32_t kTextFormat = kTextCenter | kTextVCenter | kTextSingleLine; // 0x25

// ---------------------------------------------------------------------------
// Kernels
// ---------------------------------------------------------------------------

// Exact division of n in [0, 2^23) by a divisor d in [1, 2^15): the quotient
// is (n x ceil(2^40 / d)) >> 40. The rounding error of the reciprocal is
// below d, and n x d < 2^38 < 2^40, so the product never crosses to the next
// integer.
struct Divider {
    // Example d = 3, n = 7: 7 times ceil(2^40 / 3), shifted right by 40, is 2, as 7 / 3 is. Since
    // the reciprocal is at most 2^40, the product stays under 2^63.
    explicit Divider(uint32_t d) : reciprocal(((uint64_t{1} << 40) + d - 1) / d) {}
    uint32_t operator()(uint32_t n) const { return static_cast<uint32_t>((n * reciprocal) >> 40); }
    uint64_t reciprocal;
};

// One row: each of the four bytes runs from `left` to `right` over the width.
void GradientRow(uint32_t* __restrict out, int width, const uint32_t left[4],
                 const uint32_t right[4], const Divider& by_width) {
    // The weights width - x and x sum to the width, so each byte's sum is at most 255 x width. For
    // example, width 4, left 0 and right 255 give 0, 63, 127, 191.
    for (int x = 0; x < width; ++x) {
        const auto a = static_cast<uint32_t>(width - x);
        const auto b = static_cast<uint32_t>(x);
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
            p |= by_width(a * left[c] + b * right[c]) << (8 * c);
        out[x] = p;
    }
}

uint32_t ByteAt(uint32_t pixel, int c) {
    return (pixel >> (8 * c)) & 0xFF;
}

// Only pixels whose colour is exactly the text colour stay: opaque; the rest
// of the rectangle becomes transparent.
void TextAlphaRow(uint32_t* __restrict row, int n, uint32_t text_rgb) {
    for (int i = 0; i < n; ++i) {
        // The masked colour is kept and the alpha is set from the comparison, so a background
        // pixel that equals the text colour turns opaque as well.
        const uint32_t colour = row[i] & kColorMask;
        row[i] = colour | (colour == text_rgb ? kAlphaMask : 0u);
    }
}

} // namespace

int ColorByte(double v) {
    // NaN fails v > 0 and gives 0, values of 1 and above give 255, and 0.5 gives 127.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<int>(v * 255.0);
}

uint32_t MakeColor(double red, double green, double blue, double alpha) {
    return static_cast<uint32_t>(ColorByte(blue)) | static_cast<uint32_t>(ColorByte(green)) << 8 |
           static_cast<uint32_t>(ColorByte(red)) << 16 |
           static_cast<uint32_t>(ColorByte(alpha)) << kAlphaShift;
}

uint32_t ColorOfGroup(const VariableTable& variables, int red_id, int t) {
    // The group's variables are read as four consecutive ids: red, then green, blue and alpha.
    return MakeColor(variables.value(red_id, t), variables.value(red_id + 1, t),
                     variables.value(red_id + 2, t), variables.value(red_id + 3, t));
}

bool DrawGradient(Surface& surface, const GradientCorners& corners) {
    SurfaceLock lock(surface);
    // The lock is held for the whole fill; without it nothing is drawn.
    if (!lock)
        return false;
    const int width = surface.width();
    const int height = surface.height();
    const Divider by_width(static_cast<uint32_t>(width));
    for (int y = 0; y < height; ++y) {
        const auto a = static_cast<uint32_t>(height - y);
        const auto b = static_cast<uint32_t>(y);
        uint32_t left[4];
        uint32_t right[4];
        for (int c = 0; c < 4; ++c) {
            // Example H = 4, top byte 0, bottom byte 255: rows 0 to 3 get 0, 63, 127, 191.
            left[c] = (a * ByteAt(corners.left_top, c) + b * ByteAt(corners.left_bottom, c)) /
                      static_cast<uint32_t>(height);
            right[c] = (a * ByteAt(corners.right_top, c) + b * ByteAt(corners.right_bottom, c)) /
                       static_cast<uint32_t>(height);
        }
        GradientRow(lock.row(y), width, left, right, by_width);
    }
    return true;
}

Font MakeTextFont(std::string_view face, const TextFontValues& values) {
    Font font;
    font.face.assign(face);
    // MulDiv rounds half away from zero; sizes are positive (5..500 points).
    const double size = std::isnan(values.size) ? 0.0 : values.size;
    const double points = std::trunc(std::clamp(size, 0.0, 100000.0));
    // Example 12 points gives 16 pixels; 10.5 is first truncated to 10, which gives 13.33, rounded
    // to 13. A NaN size counts as 0 points.
    const auto em = static_cast<int>(std::floor(points * kTextPixelsPerInch / 72.0 + 0.5));
    font.pixel_height = -em;
    const double weight = std::isnan(values.weight) ? 0.0 : values.weight;
    // Weight 0.5 gives 499; 0 or NaN is raised to 1.
    font.weight = static_cast<int>(std::clamp(std::trunc(weight * 999.0), 1.0, 999.0));
    // A switch value of 0.5 turns the style on; 0.49 leaves it off.
    font.italic = std::trunc(values.italic + 0.5) != 0;
    font.underline = std::trunc(values.underlined + 0.5) != 0;
    // The alpha pass keeps only pixels of exactly the text colour, so smoothed
    // edges would merely be cut away, leaving ragged glyphs; whole pixels keep
    // every stroke.
    font.antialias = false;
    return font;
}

bool DrawTextFrame(Surface& surface, const Rect& rect, const std::string& text, const Font& font,
                     const TextFrame& colours) {
    // Clipping to the surface keeps every row and column the fill and alpha passes touch inside
    // it.
    const Rect area = Intersect(rect, Rect{0, 0, surface.width(), surface.height()});
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    // An empty area needs no drawing and still counts as success.
    if (area.empty())
        return true;
    for (int y = area.top; y < area.bottom; ++y)
        std::fill_n(lock.row(y) + area.left, area.width(), colours.background);
    {
        Canvas canvas(surface); // draws through the lock held above
        canvas.DrawText(text, area, kTextFormat, font, TextStyle{colours.foreground, kNoColor});
    }
    // Built in the pixel byte order, with red in byte 2, so it compares directly with a pixel's
    // masked colour.
    const uint32_t text_rgb = static_cast<uint32_t>(ColorRefRed(colours.foreground)) << 16 |
                              static_cast<uint32_t>(ColorRefGreen(colours.foreground)) << 8 |
                              static_cast<uint32_t>(ColorRefBlue(colours.foreground));
    for (int y = area.top; y < area.bottom; ++y)
        TextAlphaRow(lock.row(y) + area.left, area.width(), text_rgb);
    return true;
}

// ---------------------------------------------------------------------------
// Generator objects
// ---------------------------------------------------------------------------

Generator::Generator() = default;
Generator::~Generator() = default;

bool Generator::EnsureFrame(int width, int height) {
    // A surface of the same size is kept along with its picture, and new_frame_ is left untouched.
    if (frame_ && frame_->width() == width && frame_->height() == height)
        return true;
    // Assignment releases the old surface. A failed Create leaves frame_ null, so Draw returns
    // false until a later call succeeds.
    frame_ = Surface::Create(width, height);
    new_frame_ = true;
    return frame_ != nullptr;
}

void GradientGenerator::RegisterVariables(VariableTable& table) const {
    table.register_group(kSourceRectangleVars);
    table.register_group(kDestinationRectangleVars);
    table.register_group(kGradientLeftTopVars);
    table.register_group(kGradientLeftBottomVars);
    table.register_group(kGradientRightTopVars);
    table.register_group(kGradientRightBottomVars);
    table.register_group(kClipVars);
}

bool GradientGenerator::Draw(const GeneratorInput& input) {
    Surface* frame = frame_surface();
    if (!frame || !input.variables)
        return false;
    const VariableTable& v = *input.variables;
    const int t = input.time;
    const GradientCorners corners{ColorOfGroup(v, kGradientLeftTopRed.id, t),
                                  ColorOfGroup(v, kGradientLeftBottomRed.id, t),
                                  ColorOfGroup(v, kGradientRightTopRed.id, t),
                                  ColorOfGroup(v, kGradientRightBottomRed.id, t)};
    // TakeNewFrame is evaluated first, so its flag is cleared on every call rather than being
    // skipped by the short-circuit.
    if (TakeNewFrame() || !have_drawn_ || !(corners == drawn_)) {
        // A failed lock leaves have_drawn_ false, which forces a retry on the next frame even when
        // the corners are the same.
        have_drawn_ = DrawGradient(*frame, corners);
        drawn_ = corners;
        return have_drawn_;
    }
    return true;
}

void TextGenerator::RegisterVariables(VariableTable& table) const {
    table.register_group(kSourceRectangleVars);
    table.register_group(kDestinationRectangleVars);
    table.register_group(kForegroundColourVars);
    table.register_group(kBackgroundColourVars);
    table.register_group(kFontVars);
    table.register_group(kShadowVars);
    table.register_group(kClipVars);
}

bool TextGenerator::Draw(const GeneratorInput& input) {
    Surface* frame = frame_surface();
    if (!frame || !input.variables)
        return false;
    const VariableTable& v = *input.variables;
    const int t = input.time;

    bool changed = TakeNewFrame() || !have_drawn_ || input.text != text_;
    // Without a face name the drawing default is used, as it stands.
    Font font;
    font.antialias = false;
    if (!input.face_name.empty())
        font = MakeTextFont(input.face_name,
                            TextFontValues{v.value(kFontSize.id, t), v.value(kFontWeight.id, t),
                                           v.value(kItalic.id, t), v.value(kUnderlined.id, t)});
    // The new font has antialiasing off on both paths, so only the other fields are compared; any
    // change replaces font_ and forces a redraw.
    if (font.face != font_.face || font.pixel_height != font_.pixel_height ||
        font.weight != font_.weight || font.italic != font_.italic ||
        font.underline != font_.underline) {
        font_ = std::move(font);
        changed = true;
    }
    // Only the foreground's red, green and blue reach the ColorRef; its alpha byte is dropped,
    // because the alpha pass makes the text opaque.
    const uint32_t fg = ColorOfGroup(v, kForegroundRed.id, t);
    const TextFrame colours{ColorOfGroup(v, kBackgroundRed.id, t),
                            MakeColorRef(static_cast<int>((fg >> 16) & 0xFF),
                                         static_cast<int>((fg >> 8) & 0xFF),
                                         static_cast<int>(fg & 0xFF))};
    changed = changed || !(colours == colours_);
    if (!changed)
        return true;
    // The cache is updated before drawing; a failed draw leaves have_drawn_ false so that the next
    // call draws again.
    text_.assign(input.text);
    colours_ = colours;
    have_drawn_ =
        DrawTextFrame(*frame, Rect{0, 0, frame->width(), frame->height()}, text_, font_, colours);
    return have_drawn_;
}

std::unique_ptr<Generator> MakeGenerator(int type_id) {
    std::unique_ptr<Generator> generator;
    // Unknown type ids give no generator; nothrow new also turns an allocation failure into no
    // generator rather than an exception.
    if (type_id == kGeneratedGradient)
        generator.reset(new (std::nothrow) GradientGenerator);
    else if (type_id == kGeneratedText)
        generator.reset(new (std::nothrow) TextGenerator);
    if (generator)
        generator->SetID(type_id);
    return generator;
}

} // namespace vellum
