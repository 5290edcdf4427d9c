/*
 * Compares texts without regard to case by folding each byte through FoldAscii, and splits text
 * into words. The prefix and suffix tests check lengths first so substr stays in range, then reuse
 * EqualsNoCase on the matching slice.
 */
#include "platform/text.h"

namespace vellum {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> SplitWords(std::string_view text, std::size_t max_words) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size() && words.size() < max_words) {
        while (i < text.size() && blank(text[i]))
            ++i;
        std::size_t begin = i;
        while (i < text.size() && !blank(text[i]))
            ++i;
        // Trailing blanks leave an empty span, which is skipped so no empty word is added: " a b "
        // gives two words.
        if (i > begin)
            words.emplace_back(text.substr(begin, i - begin));
    }
    return words;
}

} // namespace vellum
