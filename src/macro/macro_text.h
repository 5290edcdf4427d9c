#pragma once
// The text side of macros: the header check, cutting a macro into tokens,
// cutting argument texts, and reading and writing the numbers that macro
// values hold. Everything here is bounded by the limits below, whatever the
// text is.
//
// Numbers are read the way "%f" scanning reads them (leading white space,
// sign, digits, point, exponent; anything after the number ignored) into
// single precision, and written with six decimals; neither depends on the
// locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

inline constexpr std::size_t kMaxMacroTokens = 1024;
// Every token's characters and a closing zero byte.
inline constexpr std::size_t kMaxMacroTokenText = 8188;
inline constexpr std::size_t kMaxMacroVariables = 64;
inline constexpr std::size_t kMaxMacroName = 255;
inline constexpr std::size_t kMaxMacroValue = 4095;
inline constexpr std::size_t kMaxMacroArguments = 16;
inline constexpr std::size_t kMaxReturnTokens = 64;
inline constexpr std::size_t kMaxMacroFileName = 259;
// A macro file larger than this is not read at all.
inline constexpr std::size_t kMaxMacroFileBytes = std::size_t{1} << 20;

inline constexpr char kMacroHeader[] = "<vls>";
inline constexpr char kMacroSuffix[] = ".vlm";
inline constexpr char kMacroCacheSuffix[] = ".vls";

// Space, tab, line feed, carriage return, vertical tab, form feed.
inline bool IsMacroSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "<vls>" (any letter case) followed by one white-space character.
bool HasMacroHeader(std::string_view text);

// Cuts the text into tokens at runs of white space, trailing white space of
// the whole text dropped first. At the token limit the last token takes the
// whole rest of the text. Gives none when the tokens' text with one zero
// byte each would not fit kMaxMacroTokenText: such a file is refused rather
// than run cut short. The views point into `text`.
std::optional<std::vector<std::string_view>> TokenizeMacro(std::string_view text);

// Cuts an argument text into at most kMaxMacroArguments words; the last
// keeps the rest of the text, white space included. Each is cut to
// kMaxMacroValue characters.
std::vector<std::string> CutArguments(std::string_view text);

// Text cut to at most `limit` characters.
inline std::string Bounded(std::string_view text, std::size_t limit = kMaxMacroValue) {
    return std::string(text.substr(0, limit));
}

// A number at the start of the text, "%f" style, in single precision.
std::optional<float> ScanMacroNumber(std::string_view text);
// "%f": six decimals.
std::string FormatMacroNumber(double value);

// Joins the texts with single spaces, cut to kMaxMacroValue characters.
std::string JoinWithSpaces(const std::vector<std::string_view>& words);

} // namespace vellum
