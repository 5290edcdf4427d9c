#pragma once
// The small popups that edit one number: a variable's value, or a time in
// seconds. Both show the number as text and read the answer back in single
// precision; anything that is not one finite number is refused and leaves
// the value as it was.

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace vellum {

inline constexpr int kIdsEnterValue = 799;
inline constexpr int kIdsEnterTime = 800;

// "%01.3f"
std::string FormatValueText(double value);
// One number, blanks around it allowed; none for anything else, NaN or
// infinity (a number too large for single precision is infinity).
std::optional<double> ParseValueText(std::string_view text);

// Milliseconds as seconds, "%0.3f".
std::string FormatSecondsText(int ms);
// Seconds back to whole milliseconds, truncated toward zero; none for what
// ParseValueText refuses and for times beyond the 32-bit millisecond range.
std::optional<int> ParseSecondsText(std::string_view text);

// The popups, placed at `at` (screen pixels) when given. The value comes
// back clamped to [minimum, maximum].
std::optional<double> AskValue(const std::string& caption, double value, double minimum,
                               double maximum, std::optional<ScreenPoint> at = std::nullopt,
                               Desktop& desktop = CurrentDesktop());
std::optional<int> AskTime(const std::string& caption, int ms,
                           std::optional<ScreenPoint> at = std::nullopt,
                           Desktop& desktop = CurrentDesktop());

} // namespace vellum
