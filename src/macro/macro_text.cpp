/*
 * Implements the macro text helpers declared in the header: the header check, the token and
 * argument cutters, and locale-free number reading and writing. TokenizeMacro and CutArguments
 * share one shape: skip white space, then cut one word or, at the limit, the whole rest.
 * TokenizeMacro gives views into its input, while CutArguments copies bounded strings. The numbers
 * go through std::from_chars and std::to_chars, so no locale is involved.
 */
#include "macro/macro_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/text.h"

namespace vellum {

bool HasMacroHeader(std::string_view text) {
    // n is the header's length without its zero byte; the text must be longer than that so text[n]
    // exists.
    const std::size_t n = sizeof kMacroHeader - 1;
    return text.size() > n && EqualsNoCase(text.substr(0, n), kMacroHeader) &&
           IsMacroSpace(text[n]);
}

std::optional<std::vector<std::string_view>> TokenizeMacro(std::string_view text) {
    while (!text.empty() && IsMacroSpace(text.back()))
        text.remove_suffix(1);
    std::vector<std::string_view> tokens;
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsMacroSpace(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::size_t end = i;
        // Once kMaxMacroTokens - 1 tokens are taken, the last token keeps its inner white space
        // and runs to the end, which ends on a non-space because trailing white space was stripped
        // above.
        if (tokens.size() + 1 == kMaxMacroTokens) {
            end = text.size();
        } else {
            while (end < text.size() && !IsMacroSpace(text[end]))
                ++end;
        }
        // One extra byte per token stands for its closing zero: tokens "a" and "bc" count 2 + 3 =
        // 5.
        bytes += end - i + 1;
        if (bytes > kMaxMacroTokenText)
            return std::nullopt;
        tokens.push_back(text.substr(i, end - i));
        i = end;
    }
    return tokens;
}

std::vector<std::string> CutArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsMacroSpace(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::size_t end = i;
        if (arguments.size() + 1 == kMaxMacroArguments) {
            end = text.size();
            // The last argument keeps the rest of the text but is trimmed at its end; its start
            // was already past the white space skipped above.
            while (end > i && IsMacroSpace(text[end - 1]))
                --end;
        } else {
            while (end < text.size() && !IsMacroSpace(text[end]))
                ++end;
        }
        arguments.push_back(Bounded(text.substr(i, end - i)));
        i = end;
    }
    return arguments;
}

std::optional<float> ScanMacroNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsMacroSpace(text[i]))
        ++i;
    text.remove_prefix(i);
    bool negative = false;
    // from_chars does not accept a leading '+', so the sign is taken off here and applied to the
    // result at the end.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // "+-1" is no number for scanning either.
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
            return std::nullopt;
    }
    float value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Nothing consumed means no number; anything after the number is ignored, since end is not
    // checked against the text's end.
    if (end == text.data())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Scanning gives the largest value for an overflow, zero for an
        // underflow: tell them apart by the exponent's sign.
        const std::string_view digits(text.data(), static_cast<std::size_t>(end - text.data()));
        const std::size_t e = digits.find_first_of("eE");
        // "1e-60" is out of float range with '-' after the 'e', so it becomes 0; "1e60" becomes
        // HUGE_VALF, negated afterwards when a '-' came first.
        const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        value = tiny ? 0.0f : HUGE_VALF;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string FormatMacroNumber(double value) {
    // The largest double has 309 integer digits, so with sign, point and six decimals it fits 400
    // bytes.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0.000000";
    return std::string(buffer, end);
}

std::string JoinWithSpaces(const std::vector<std::string_view>& words) {
    std::string joined;
    // Stops once the text passes kMaxMacroValue, and each word is first cut to kMaxMacroValue + 1
    // characters, so the text never grows far past the limit before Bounded cuts it.
    for (std::size_t i = 0; i < words.size() && joined.size() <= kMaxMacroValue; ++i) {
        if (i)
            joined += ' ';
        joined.append(words[i].substr(0, kMaxMacroValue + 1));
    }
    return Bounded(joined);
}

} // namespace vellum
