#pragma once
// Text helpers shared by every part that reads keywords, names and numbers.
// Keywords, object names, verbs and suffixes compare case-insensitively for
// the letters A to Z only, so no locale is consulted.

#include <string>
#include <string_view>
#include <vector>

namespace vellum {

inline char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// Splits at blanks (space, tab, CR, LF) into at most max_words words; text
// past the last allowed word is dropped.
std::vector<std::string> SplitWords(std::string_view text, std::size_t max_words);

} // namespace vellum
