/*
 * Converts single numbers and millisecond times to and from text, and asks the user for them
 * through the desktop's text entry popup. AskValue and AskTime format the starting number as the
 * popup's initial text, then parse the typed answer back. A cancelled popup or an answer that does
 * not parse yields no value.
 */
#include "editors/value_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/string_table.h"

namespace vellum {

std::string FormatValueText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%01.3f", value);
    return buffer;
}

std::optional<double> ParseValueText(std::string_view text) {
    const std::string copy(text);
    // The copy gives strtof a null-terminated string, which a string_view does not promise; strtof
    // itself skips any leading blanks.
    const char* begin = copy.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(value))
        return std::nullopt;
    // Only trailing spaces, tabs and line breaks may follow the number, so "1.5 x" is refused.
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    if (*end)
        return std::nullopt;
    return value;
}

std::string FormatSecondsText(int ms) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.3f", ms / 1000.0);
    return buffer;
}

std::optional<int> ParseSecondsText(std::string_view text) {
    const std::optional<double> seconds = ParseValueText(text);
    if (!seconds)
        return std::nullopt;
    // For example 1.2345 seconds gives about 1234.5, truncated to 1234 ms; the range check is done
    // on the double, before the cast could overflow.
    const double ms = std::trunc(*seconds * 1000.0);
    if (ms > std::numeric_limits<int>::max() || ms < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(ms);
}

std::optional<double> AskValue(const std::string& caption, double value, double minimum,
                               double maximum, std::optional<ScreenPoint> at, Desktop& desktop) {
    TextEntryRequest request;
    request.title = StringById(kIdsEnterValue);
    request.prompt = caption;
    request.initial = FormatValueText(value);
    request.at = at;
    const std::optional<std::string> answer = desktop.AskText(request);
    if (!answer)
        return std::nullopt;
    const std::optional<double> parsed = ParseValueText(*answer);
    if (!parsed)
        return std::nullopt;
    // An inverted range, with minimum above maximum, skips the clamp entirely, since std::clamp
    // requires minimum <= maximum.
    return minimum <= maximum ? std::clamp(*parsed, minimum, maximum) : *parsed;
}

std::optional<int> AskTime(const std::string& caption, int ms, std::optional<ScreenPoint> at,
                           Desktop& desktop) {
    TextEntryRequest request;
    request.title = StringById(kIdsEnterTime);
    request.prompt = caption;
    request.initial = FormatSecondsText(ms);
    request.at = at;
    const std::optional<std::string> answer = desktop.AskText(request);
    if (!answer)
        return std::nullopt;
    return ParseSecondsText(*answer);
}

} // namespace vellum
