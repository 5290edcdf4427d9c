#pragma once
// Selectors that key by colour: the RGB box, the chroma box in YCrCb space,
// and the dominant-channel and brightness range. A selector removes pixels by
// writing alpha 0 in place over a rectangle; the plain keys run it on the
// destination, the "Adjust With" effects on the source as a mask
// (key_effects.h). Already transparent pixels stay transparent.
//
// Every selector has the same shape: its own variables, the parameters read
// from them once per call at the frame's time, and a run over the rectangle's
// rows.

#include <cstddef>
#include <cstdint>

#include "platform/geometry.h"

namespace vellum {
class Effect;
class VariableTable;
} // namespace vellum

namespace vellum::fx {

// Whether the selector removes the pixels it matches or all the others.
enum class KeySense { kRemoveMatching, kKeepMatching };

// --- RGB key: each channel within the key colour's byte +- its tolerance ---

struct RgbBox {
    // Lower and upper channel bounds packed as pixels; the alpha byte of `low`
    // is 0 and of `high` 255, so alpha never decides a match.
    uint32_t low = 0;
    uint32_t high = 0;
    KeySense sense = KeySense::kRemoveMatching;
};

// The box for key colour bytes and tolerance bytes, limited to 0..255.
RgbBox MakeRgbBox(int red, int green, int blue, int red_tolerance, int green_tolerance,
                  int blue_tolerance, KeySense sense);
void RgbKeyRow(uint32_t* row, int n, const RgbBox& box);

class RgbKeySelector {
public:
    using Mode = KeySense;
    using Params = RgbBox;
    static constexpr bool kPicks = true;
    static constexpr bool kAdjusterFirst = true;

    explicit RgbKeySelector(Mode sense) : sense_(sense) {}
    void Register(VariableTable& table) const;
    Params Read(const Effect& effect, int t) const;
    void Run(const Params& params, uint32_t* pixels, std::ptrdiff_t pitch, const Rect& rect) const;

private:
    Mode sense_;
};

// --- Chroma key: Y, Cr and Cb within the key colour's +- luma and chroma ---

struct YCrCb {
    int y = 0;
    int cb = 0;
    int cr = 0;
};

constexpr YCrCb ToYCrCb(int red, int green, int blue) {
    return {(red * 17 >> 6) + (green >> 1) + (blue * 3 >> 5) + 16,
            (green * -9) / 32 + (red * -5) / 32 + (blue * 7 >> 4) + 128,
            (green * -3) / 8 + (red * 7 >> 4) + (-blue) / 16 + 128};
}

struct ChromaBox {
    YCrCb low;
    YCrCb high;
    KeySense sense = KeySense::kRemoveMatching;
};

ChromaBox MakeChromaBox(int red, int green, int blue, int chroma_tolerance, int luma_tolerance,
                        KeySense sense);
void ChromaKeyRow(uint32_t* row, int n, const ChromaBox& box);

class ChromaKeySelector {
public:
    using Mode = KeySense;
    using Params = ChromaBox;
    static constexpr bool kPicks = true;
    static constexpr bool kAdjusterFirst = true;

    explicit ChromaKeySelector(Mode sense) : sense_(sense) {}
    void Register(VariableTable& table) const;
    Params Read(const Effect& effect, int t) const;
    void Run(const Params& params, uint32_t* pixels, std::ptrdiff_t pitch, const Rect& rect) const;

private:
    Mode sense_;
};

// --- Channel and brightness keys: brightness in range and a dominant channel ---

enum class Dominant { kAny, kRed, kGreen, kBlue };

struct ChannelRange {
    int low = 0;
    int high = 255;
    Dominant dominant = Dominant::kAny;
    KeySense sense = KeySense::kRemoveMatching;
};

void ChannelKeyRow(uint32_t* row, int n, const ChannelRange& range);

struct ChannelKeyMode {
    Dominant dominant;
    KeySense sense;
};

class ChannelKeySelector {
public:
    enum class Mode {
        kBrightness,
        kBrightnessInverted,
        kRed,
        kRedInverted,
        kGreen,
        kGreenInverted,
        kBlue,
        kBlueInverted,
    };
    using Params = ChannelRange;
    static constexpr bool kPicks = false;
    static constexpr bool kAdjusterFirst = true;

    explicit ChannelKeySelector(Mode mode);
    void Register(VariableTable& table) const;
    Params Read(const Effect& effect, int t) const;
    void Run(const Params& params, uint32_t* pixels, std::ptrdiff_t pitch, const Rect& rect) const;

private:
    ChannelKeyMode mode_;
};

} // namespace vellum::fx
