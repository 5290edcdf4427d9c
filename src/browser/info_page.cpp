/*
 * Turns the text of a help page into laid-out words: the kind of page comes from its name's
 * ending, the text is split on white space into a bounded number of words, and each word is
 * classified as a header, a line break, a tagged link or plain text. CheckPage decides whether a
 * page can be shown before it is parsed. LayoutWords then places the parsed words left to right,
 * wrapping them at a width, and returns the height they take. All name and tag matching ignores
 * ASCII case.
 */
#include "browser/info_page.h"

#include <algorithm>
#include <climits>

namespace vellum {

namespace {

// Folds only ASCII capitals, so tag and extension matching is byte-wise and ignores locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    return true;
}

bool EndsNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           StartsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Positions are summed in 64 bits and clamped here, so a huge page pins at INT_MAX rather than
// wrapping to a negative coordinate.
int Saturate(int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

} // namespace

PageKind PageKindOf(std::string_view name) {
    if (EndsNoCase(name, ".vlh"))
        return PageKind::Info;
    if (EndsNoCase(name, ".vlm"))
        return PageKind::Macro;
    if (EndsNoCase(name, ".txt"))
        return PageKind::Topic;
    return PageKind::Plain;
}

bool IsPageSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::vector<std::string_view> SplitPageWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsPageSpace(text[i]))
            ++i;
        if (i >= n)
            break;
        // Once only one word is left under kMaxPageWords, the count can never exceed that limit.
        if (words.size() + 1 == kMaxPageWords) {
            // The last word keeps the rest, without the white space that
            // ends the page.
            std::size_t end = n;
            while (end > i && IsPageSpace(text[end - 1]))
                --end;
            words.push_back(text.substr(i, end - i));
            break;
        }
        std::size_t start = i;
        while (i < n && !IsPageSpace(text[i]))
            ++i;
        words.push_back(text.substr(start, i - start));
    }
    return words;
}

PageWord ClassifyWord(std::string_view word) {
    PageWord w;
    w.text = word;
    if (IsPageHeader(word)) {
        w.kind = WordKind::Header;
        return w;
    }
    // Only the exact four-character word "<br>" breaks a line; "<br>x" falls through to the tag
    // check and stays plain.
    if (word.size() == 4 && StartsNoCase(word, "<br>")) {
        w.kind = WordKind::Break;
        return w;
    }
    static constexpr struct {
        std::string_view opener;
        WordKind kind;
    } kTags[] = {{"<H=", WordKind::Link},
                 {"<M=", WordKind::Link2},
                 {"<C=", WordKind::Macro},
                 {"<T=", WordKind::Marked}};
    // Words that are too short, do not end in '>', or match no opener below keep the default kind
    // with their full text.
    if (word.size() < 4 || word.back() != '>')
        return w;
    for (const auto& tag : kTags) {
        if (!StartsNoCase(word, tag.opener))
            continue;
        w.kind = tag.kind;
        // The closing ">" is the word's last character; the body lies between.
        const std::string_view body = word.substr(3, word.size() - 4);
        std::size_t end = 0;
        while (end < body.size() && !IsPageSpace(body[end]) && body[end] != '=' && body[end] != '>')
            ++end;
        w.text = body.substr(0, end);
        if (end < body.size() && body[end] == '=') {
            w.target = body.substr(end + 1);
            w.has_target = true;
        }
        return w;
    }
    return w;
}

bool IsPageHeader(std::string_view word) {
    return word.size() == 5 && (StartsNoCase(word, "<vlh>") || StartsNoCase(word, "<vlm>"));
}

std::vector<PageWord> ParsePage(std::string_view text) {
    std::vector<std::string_view> split = SplitPageWords(text);
    std::vector<PageWord> words;
    words.reserve(split.size());
    for (std::string_view word : split)
        words.push_back(ClassifyWord(word));
    return words;
}

PageProblem CheckPage(PageKind kind, std::string_view text, bool readable) {
    // Header checks come before the emptiness check, so an empty info or macro page reports
    // NoHeader, not Empty.
    if (kind == PageKind::Topic && !readable)
        return PageProblem::NoHeader;
    if (kind == PageKind::Info && !StartsNoCase(text, "<vlh>"))
        return PageProblem::NoHeader;
    if (kind == PageKind::Macro && !StartsNoCase(text, "<vlm>"))
        return PageProblem::NoHeader;
    // An all-white-space text, including an empty one, counts as Empty.
    if (std::all_of(text.begin(), text.end(), IsPageSpace))
        return PageProblem::Empty;
    return PageProblem::None;
}

int LayoutWords(std::vector<PageWord>& words, int width, int top, const MeasureFn& measure) {
    int space_width = 0;
    int space_height = 0;
    measure(" ", false, &space_width, &space_height);
    space_width = std::max(space_width, 0);
    space_height = std::max(space_height, 1);
    int64_t x = 0;
    int64_t y = top;
    int64_t line_height = 0;
    for (PageWord& w : words) {
        if (w.kind == WordKind::Header) {
            w.width = w.height = 0;
            w.left = w.right = 0;
            w.top = w.bottom = Saturate(y);
            continue;
        }
        if (w.kind == WordKind::Break) {
            // A break on an empty line still moves down by one space's height, so consecutive
            // breaks leave blank lines.
            const int64_t advance = line_height > 0 ? line_height : space_height;
            w.left = w.right = Saturate(x);
            w.top = Saturate(y);
            w.bottom = Saturate(y + advance);
            w.width = 0;
            w.height = static_cast<int>(advance);
            y += advance;
            x = 0;
            line_height = 0;
            continue;
        }
        int text_width = 0;
        int text_height = 0;
        // Only the first kMaxDrawnWordChars characters are measured, matching what is drawn.
        measure(w.text.substr(0, kMaxDrawnWordChars), w.link_font(), &text_width, &text_height);
        text_width = std::max(text_width, 0);
        text_height = std::max(text_height, 1);
        // The test uses the width without the trailing space, and x > 0 keeps a word wider than
        // the line alone at the left edge instead of looping. With width 100, a space of 5 and
        // words 40, 40 and 30 wide, the third starts at 90, and 90 + 30 > 100 moves it to a new
        // line.
        if (x > 0 && x + text_width > width) {
            y += line_height;
            x = 0;
            line_height = 0;
        }
        w.width = Saturate(int64_t{text_width} + space_width);
        w.height = text_height;
        w.left = Saturate(x);
        w.top = Saturate(y);
        w.right = Saturate(x + w.width);
        w.bottom = Saturate(y + text_height);
        x += w.width;
        line_height = std::max<int64_t>(line_height, text_height);
    }
    // The height includes the last line even when it was not ended by a wrap or a break.
    return Saturate(y + line_height);
}

} // namespace vellum
