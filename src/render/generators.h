#pragma once
// Generated pictures: the four-corner gradient and the text of a text clip,
// drawn into a clip's frame surface whenever the compositor asks for the
// clip's frame, and the objects a generated clip holds to make them.
//
// Pixels and colours follow pixel_ops.h. A colour made from variables takes
// each component through trunc(clamp(v, 0, 1) x 255): red into byte 2, green
// byte 1, blue byte 0, alpha byte 3.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "item/item.h"
#include "platform/canvas.h"
#include "platform/geometry.h"

namespace vellum {

class Surface;
class VariableTable;

// Generated clip types (string ids of their captions).
inline constexpr int kGeneratedText = 172;
inline constexpr int kGeneratedGradient = 568;

// trunc(clamp(v, 0, 1) x 255); a NaN gives 0.
int ColorByte(double v);
uint32_t MakeColor(double red, double green, double blue, double alpha);
// The colour of the group whose red variable is `red_id`, at time t.
uint32_t ColorOfGroup(const VariableTable& variables, int red_id, int t);

// --- Gradient ----------------------------------------------------------------

struct GradientCorners {
    uint32_t left_top = 0;
    uint32_t left_bottom = 0;
    uint32_t right_top = 0;
    uint32_t right_bottom = 0;
    friend bool operator==(const GradientCorners&, const GradientCorners&) = default;
};

// Fills the whole surface. For row y each byte's edge values are
// left = ((H - y) LT + y LB) / H and right = ((H - y) RT + y RB) / H, and
// column x gets ((W - x) left + x right) / W, every division truncating; all
// four bytes, alpha included. The divisors are H and W, so the last row and
// column stop one step short of the bottom and right colours.
bool DrawGradient(Surface& surface, const GradientCorners& corners);

// --- Text --------------------------------------------------------------------

// The vertical resolution text sizes are converted with: points x 96 / 72.
inline constexpr int kTextPixelsPerInch = 96;

struct TextFontValues {
    double size = 32;      // points
    double weight = 0.5;   // 0..1
    double italic = 0;     // switch
    double underlined = 0; // switch
};

// The font of a text clip: em height MulDiv(trunc(size), 96, 72) pixels,
// weight trunc(weight x 999) limited to 1..999, italic and underline when
// their switch rounds to 1.
Font MakeTextFont(std::string_view face, const TextFontValues& values);

struct TextFrame {
    uint32_t background = 0; // all four bytes
    ColorRef foreground = 0; // red, green and blue only
    friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

// Fills `rect` with the background, draws the text centred on one line in the
// foreground colour, then makes exactly the pixels of the foreground colour
// opaque and every other pixel of the rectangle transparent. Text needs a
// Qt GUI application (canvas.h); without one only the fill and the alpha
// pass happen. False when the surface cannot be locked.
bool DrawTextFrame(Surface& surface, const Rect& rect, const std::string& text, const Font& font,
                     const TextFrame& colours);

// --- The objects generated clips hold -----------------------------------------

// What a generator reads to draw one frame.
struct GeneratorInput {
    const VariableTable* variables = nullptr;
    int time = 0;
    std::string_view text;      // the text clip's text (its name)
    std::string_view face_name; // the text clip's font face; empty: the default font
};

// Owns the frame surface it draws into. The surface has the size the clip's
// arrangement outputs, so that the clip's picture maps one to one onto the
// output; it is made again only when that size changes.
//
// A generator draws again only when what it draws from has changed since the
// last frame: the picture stays in the surface, which nobody else writes.
class Generator : public UIControl {
public:
    ~Generator() override;

    // Registers the clip variables the kind uses in the owner's table:
    // rectangles, then the kind's own groups, then the clip variables.
    virtual void RegisterVariables(VariableTable& table) const = 0;
    // Draws the frame of the input into frame_surface(). False when there is
    // no surface or it cannot be locked.
    virtual bool Draw(const GeneratorInput& input) = 0;

    // Makes the frame surface width x height (keeping it when it has that
    // size already). False, keeping none, when it cannot be made.
    bool EnsureFrame(int width, int height);
    Surface* frame_surface() const { return frame_.get(); }

protected:
    Generator();
    // Whether the surface was made anew since the last call (its picture must
    // then be drawn whatever the inputs).
    bool TakeNewFrame() {
        const bool fresh = new_frame_;
        new_frame_ = false;
        return fresh;
    }

private:
    std::unique_ptr<Surface> frame_;
    bool new_frame_ = false;
};

class GradientGenerator final : public Generator {
public:
    void RegisterVariables(VariableTable& table) const override;
    bool Draw(const GeneratorInput& input) override;

private:
    GradientCorners drawn_;
    bool have_drawn_ = false;
};

class TextGenerator final : public Generator {
public:
    void RegisterVariables(VariableTable& table) const override;
    bool Draw(const GeneratorInput& input) override;

    // The font of the last frame (made again only when its values change).
    const Font& font() const { return font_; }

private:
    Font font_;
    TextFrame colours_;
    std::string text_;
    bool have_drawn_ = false;
};

// A new generator for a generated clip type (id set to the type), or none.
std::unique_ptr<Generator> MakeGenerator(int type_id);

} // namespace vellum
