#pragma once
// Info pages: 8-bit text with a handful of tags, cut into words, each word
// plain, a line break, a link, a marked word or a macro link. Pages come from
// the network, so everything here takes any bytes: counts and lengths are
// bounded, nothing is trusted.
//
// Tags (the opener case-insensitive, the word ending in ">"):
//   <H=text=target>   link             <M=text=target>   link, second kind
//   <C=text=target>   macro link       <T=text> <T=text=target>  marked word
// The visible text runs from after the opener to the first white space, "="
// or ">"; a "=" right after it starts the target, which runs to the closing
// ">". Words with a target are drawn in the link font; only H, M and C words
// can be clicked.
//
// Pure text work: no fonts, no files, no Qt, so the fuzzer drives it alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// A page is cut into at most this many words; the last keeps the rest.
inline constexpr std::size_t kMaxPageWords = 1024;
// Longer visible texts are drawn and measured cut to this length; a page
// whose last word holds megabytes must not stall the layout.
inline constexpr std::size_t kMaxDrawnWordChars = 4096;

// What the end of a page name says about its text.
enum class PageKind {
    Info,  // ".vlh", must begin with "<vlh>"
    Macro, // ".vlm", must begin with "<vlm>"
    Topic, // ".txt", a help topic text
    Plain, // anything else
};

enum class WordKind : uint8_t {
    Plain = 0,
    Link = 1,   // <H=
    Marked = 2, // <T=
    Link2 = 3,  // <M=
    Macro = 4,  // <C=
    Header,     // the page header, never drawn
    Break,      // <br>
};

struct PageWord {
    WordKind kind = WordKind::Plain;
    std::string_view text;   // what is drawn (points into the page text)
    std::string_view target; // empty: none
    bool has_target = false;
    // Placement, in page pixels (left/top inclusive, right/bottom exclusive).
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Drawn in the link font.
    bool link_font() const { return has_target; }
    // Reacts to a click: links and macro links with a target.
    bool clickable() const {
        return has_target &&
               (kind == WordKind::Link || kind == WordKind::Link2 || kind == WordKind::Macro);
    }
};

PageKind PageKindOf(std::string_view name);

// White space as the page format knows it: space, tab, CR, LF, VT, FF.
bool IsPageSpace(char c);

// "<vlh>" or "<vlm>" in any letter case: a page header, never drawn.
bool IsPageHeader(std::string_view word);

// Cuts the text into at most kMaxPageWords words at white space; the last
// allowed word keeps everything after it, white space included.
std::vector<std::string_view> SplitPageWords(std::string_view text);

// The kind, visible text and target of one word.
PageWord ClassifyWord(std::string_view word);

// SplitPageWords and ClassifyWord together; the words point into `text`,
// which must outlive them.
std::vector<PageWord> ParsePage(std::string_view text);

// Texts standing in for a page that cannot be shown as it is.
enum class PageProblem {
    None,
    NoHeader, // the kind's header is missing, or a topic text cannot be read
    Empty,    // nothing but white space (so also any unreadable plain page)
};

// Checks a page's text against its kind. `readable` is false when the file
// could not be read at all.
PageProblem CheckPage(PageKind kind, std::string_view text, bool readable);

// --- Layout -----------------------------------------------------------------

// Width and line height of a text in the text font (link_font false) or the
// link font.
using MeasureFn =
    std::function<void(std::string_view text, bool link_font, int* width, int* height)>;

// Places the words in lines of at most `width` pixels starting at (0, top):
// each word is its text plus one space wide; "<br>" starts a new line; a
// word that does not fit after the last one starts a new line (a word wider
// than a line stands alone on its own). Gives the page's total height
// (bottom of the last line). Coordinates saturate instead of overflowing.
int LayoutWords(std::vector<PageWord>& words, int width, int top, const MeasureFn& measure);

} // namespace vellum
