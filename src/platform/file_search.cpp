/*
 * Matches file names against case-insensitive wildcards and lists a folder's matching regular
 * files in a stable order. FindFiles filters with WildcardMatch, then sorts.
 */
#include "platform/file_search.h"

#include "platform/text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vellum {

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*")
        return true;
    // Greedy matching that returns to the most recent "*" on a mismatch:
    // linear in practice and never exponential, whatever the pattern.
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and the name position it started at, matching it to nothing at
            // first.
            star = p++;
            star_n = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more name character and matching resumes just
            // after it: "*b" against "ab" backs up once and then matches "b".
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> FindFiles(const std::string& folder, std::string_view pattern) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // An empty folder means the current directory; failing to open it leaves ec set, so the loop
    // never runs.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec))
            continue;
        std::string name = it->path().filename().string();
        if (WildcardMatch(pattern, name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        auto folded_less = [](char x, char y) {
            return static_cast<unsigned char>(FoldAscii(x)) <
                   static_cast<unsigned char>(FoldAscii(y));
        };
        if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded_less))
            return true;
        if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded_less))
            return false;
        // Names equal apart from case, like "A.txt" and "a.txt", fall back to byte order, so the
        // result does not depend on directory order.
        return a < b;
    });
    return names;
}

} // namespace vellum
