#pragma once
// What a variable is registered with: its symbolic name, its id (which is also
// the string id of its caption), bounds, default, flags and curve colours.
// Owners register from constexpr tables of these (registrations.h) rather than
// from code, so the tables can be checked as data.

#include <cstdint>
#include <string_view>

#include "platform/geometry.h"

namespace vellum {

// Flag bits of a variable.
inline constexpr std::uint32_t kVarNoValue = 0x3; // mask: the entry holds no editable value
inline constexpr std::uint32_t kVarHeading = 0x7; // a group heading: all three low bits
inline constexpr std::uint32_t kVarSwitch = 0x8;  // on/off, shown as a check box
inline constexpr std::uint32_t kVarSingle = 0x20; // keeps exactly one key frame
inline constexpr std::uint32_t kVarHold = 0x40;   // steps at key frames, no interpolation

// The flag values registration actually uses.
inline constexpr std::uint32_t kVarPlain = 0;
inline constexpr std::uint32_t kVarHidden = kVarNoValue;                   // kept, not listed (3)
inline constexpr std::uint32_t kVarAnimatedSwitch = kVarSwitch | kVarHold; // 72
inline constexpr std::uint32_t kVarFixedSwitch = kVarSwitch | kVarSingle | kVarHold; // 104

// Curve colours (COLORREF 0x00BBGGRR); kNoColor draws in the default colour.
inline constexpr ColorRef kCurveRed = 0x0000FF;
inline constexpr ColorRef kCurveGreen = 0x00FF00;
inline constexpr ColorRef kCurveBlue = 0xFF0000;
// The second curve colour a variable has before registration sets it.
inline constexpr ColorRef kCurveSecondDefault = 0xC0C0C0;

struct VariableDesc {
    std::string_view name;
    int id = 0;
    double minimum = 0;
    double maximum = 0;
    double default_value = 0;
    std::uint32_t flags = kVarPlain;
    ColorRef colour = kNoColor;
    ColorRef colour2 = kNoColor;
};

// A group heading: no bounds, no value.
constexpr VariableDesc Heading(std::string_view name, int id) {
    return VariableDesc{name, id, 0, 0, 0, kVarHeading, kNoColor, kNoColor};
}

// The same variable registered with other flags (a group that keeps a shared
// variable out of its value list).
constexpr VariableDesc WithFlags(VariableDesc desc, std::uint32_t flags) {
    desc.flags = flags;
    return desc;
}

} // namespace vellum
