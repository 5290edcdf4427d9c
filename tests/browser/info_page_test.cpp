// Info pages as text: words, tags, header rules and the layout of words in
// lines, with a measure that counts characters so that places are exact.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "browser/info_page.h"

namespace vellum {
namespace {

// One classification row. The expected kind, visible text and target are given, and has_target
// also sets the font: the test expects link_font() to equal it exactly.
struct WordCase {
    const char* word;
    WordKind kind;
    const char* text;
    const char* target;
    bool has_target;
    bool clickable;
};

// Lets gtest name a failing case by its raw word instead of dumping the struct's bytes.
void PrintTo(const WordCase& c, std::ostream* os) {
    *os << '"' << c.word << '"';
}

class ClassifyWordTest : public ::testing::TestWithParam<WordCase> {};

// Every field of the classified word is checked, including the two derived ones, link_font() and
// clickable().
TEST_P(ClassifyWordTest, KindTextAndTarget) {
    const WordCase& c = GetParam();
    const PageWord w = ClassifyWord(c.word);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.target, c.target);
    EXPECT_EQ(w.has_target, c.has_target);
    EXPECT_EQ(w.link_font(), c.has_target);
    EXPECT_EQ(w.clickable(), c.clickable);
}

// The cases show four rules: header and break tags match without regard to case; "<br/>" is a
// plain word; a Marked tag with a target keeps the link font but is not clickable; and the target
// is everything after the "=" that follows the text. For example, "<H=a=b=c>" gives the text "a"
// and the target "b=c".
INSTANTIATE_TEST_SUITE_P(
    EveryTagForm, ClassifyWordTest,
    ::testing::Values(
        WordCase{"<vlh>", WordKind::Header, "<vlh>", "", false, false},
        WordCase{"<VLH>", WordKind::Header, "<VLH>", "", false, false},
        WordCase{"<vlm>", WordKind::Header, "<vlm>", "", false, false},
        WordCase{"<br>", WordKind::Break, "<br>", "", false, false},
        WordCase{"<Br>", WordKind::Break, "<Br>", "", false, false},
        WordCase{"<br/>", WordKind::Plain, "<br/>", "", false, false},
        WordCase{"Press", WordKind::Plain, "Press", "", false, false},
        WordCase{"<H=here=intro.vlh>", WordKind::Link, "here", "intro.vlh", true, true},
        WordCase{"<h=here=intro.vlh>", WordKind::Link, "here", "intro.vlh", true, true},
        WordCase{"<M=more=#104>", WordKind::Link2, "more", "#104", true, true},
        WordCase{"<C=run=tools/fade.vlm>", WordKind::Macro, "run", "tools/fade.vlm", true, true},
        WordCase{"<T=marked>", WordKind::Marked, "marked", "", false, false},
        WordCase{"<t=marked=elsewhere.vlh>", WordKind::Marked, "marked", "elsewhere.vlh", true,
                 false},
        // A link without "=" has no target: text font, no click.
        WordCase{"<H=nowhere>", WordKind::Link, "nowhere", "", false, false},
        WordCase{"<H=empty=>", WordKind::Link, "empty", "", true, true},
        WordCase{"<H=>", WordKind::Link, "", "", false, false},
        WordCase{"<H==target>", WordKind::Link, "", "target", true, true},
        // The visible text ends at the first ">"; no "=" follows, so no target.
        WordCase{"<H=a>=b>", WordKind::Link, "a", "", false, false},
        WordCase{"<H=a=b=c>", WordKind::Link, "a", "b=c", true, true},
        // Tags without their closing ">" or with an unknown opener are words.
        WordCase{"<H=text=target", WordKind::Plain, "<H=text=target", "", false, false},
        WordCase{"<H=", WordKind::Plain, "<H=", "", false, false},
        WordCase{"<X=a=b>", WordKind::Plain, "<X=a=b>", "", false, false},
        WordCase{"<H>", WordKind::Plain, "<H>", "", false, false},
        WordCase{">", WordKind::Plain, ">", "", false, false}));

// Space, tab, CR, LF, VT and FF all separate words. Leading and trailing runs give no empty words,
// and a page of white space only gives none at all.
TEST(SplitPageWords, CutsAtEveryKindOfWhiteSpace) {
    const auto words = SplitPageWords("  one\ttwo\r\nthree\v\ffour  ");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], "one");
    EXPECT_EQ(words[3], "four");
    EXPECT_TRUE(SplitPageWords(" \n\t ").empty());
}

// The page holds 100000 words and every seventh separator is a newline. Once the cap is reached,
// the last word keeps the rest of the page unsplit. So it starts at "w1023 ", which ends in a
// space because 1023 % 7 is 1, and ends at "w99999".
TEST(SplitPageWords, TheLastWordKeepsTheRestOfAHugePage) {
    std::string page;
    for (int i = 0; i < 100000; ++i)
        page += "w" + std::to_string(i) + (i % 7 ? " " : "\n");
    const auto words = SplitPageWords(page);
    ASSERT_EQ(words.size(), kMaxPageWords);
    EXPECT_EQ(words[1022], "w1022");
    const std::string_view last = words.back();
    EXPECT_EQ(last.substr(0, 6), "w1023 ");
    EXPECT_EQ(last.substr(last.size() - 6), "w99999");
    // Every word lies inside the page's own buffer.
    for (std::string_view w : words) {
        // Each word is a view into the page and not a copy, so the page must outlive the words.
        EXPECT_GE(w.data(), page.data());
        EXPECT_LE(w.data() + w.size(), page.data() + page.size());
    }
}

// One CheckPage row: a file name that sets the kind through PageKindOf, the text, whether the file
// could be read, and the expected problem.
struct CheckCase {
    const char* name;
    const char* text;
    bool readable;
    PageProblem problem;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckPageTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPageTest, ReplacementFollowsKind) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(CheckPage(PageKindOf(c.name), c.text, c.readable), c.problem);
}

// A ".vlh" page needs "<vlh>" at its very first byte, so a leading space fails. A ".vlm" page
// needs "<vlm>". Extensions match without regard to case. An unreadable topic page counts as
// NoHeader, but an unreadable page of any other kind counts as Empty.
INSTANTIATE_TEST_SUITE_P(
    ByKind, CheckPageTest,
    ::testing::Values(CheckCase{"intro.vlh", "<vlh> Hello", true, PageProblem::None},
                      CheckCase{"INTRO.VLH", "<VLH> Hello", true, PageProblem::None},
                      CheckCase{"intro.vlh", "<html><body>", true, PageProblem::NoHeader},
                      CheckCase{"intro.vlh", "", false, PageProblem::NoHeader},
                      CheckCase{"intro.vlh", " <vlh> late header", true, PageProblem::NoHeader},
                      CheckCase{"run.vlm", "<vlm> macro page", true, PageProblem::None},
                      CheckCase{"run.vlm", "<vls> a macro file", true, PageProblem::NoHeader},
                      CheckCase{"9/h0000104.txt", "", false, PageProblem::NoHeader},
                      CheckCase{"9/h0000104.txt", " \n ", true, PageProblem::Empty},
                      CheckCase{"9/h0000104.txt", "Text", true, PageProblem::None},
                      CheckCase{"notes.page", "", false, PageProblem::Empty},
                      CheckCase{"notes.page", "\t\r\n", true, PageProblem::Empty},
                      CheckCase{"notes.page", "anything", true, PageProblem::None}));

// Ten pixels a character in the text font, twelve in the link font; lines
// are 15 and 17 high.
void CountingMeasure(std::string_view text, bool link, int* w, int* h) {
    *w = static_cast<int>(text.size()) * (link ? 12 : 10);
    *h = link ? 17 : 15;
}

TEST(LayoutWords, PlacesWordsInLinesAndBreaks) {
    const std::string page = "<vlh> aaa bb <H=cccc=x> <br> dd " + std::string(30, 'e') + " f";
    auto words = ParsePage(page);
    ASSERT_EQ(words.size(), 8u);
    // The arguments are the pane width, the top of the first line and the measure. The return
    // value is the bottom of the last line.
    const int total = LayoutWords(words, 100, 5, CountingMeasure);
    // The header takes no room.
    EXPECT_EQ(words[0].width, 0);
    // "aaa" is 30 + one space (10) wide, "bb" follows it.
    EXPECT_EQ(words[1].left, 0);
    EXPECT_EQ(words[1].width, 40);
    EXPECT_EQ(words[1].top, 5);
    EXPECT_EQ(words[2].left, 40);
    // "cccc" is measured in the link font (48 wide): 70 + 48 > 100, so it wraps.
    EXPECT_EQ(words[3].left, 0);
    EXPECT_EQ(words[3].top, 20);
    EXPECT_EQ(words[3].height, 17);
    // The break moves down by the line's height.
    EXPECT_EQ(words[5].top, 37);
    EXPECT_EQ(words[5].left, 0);
    // A word wider than the line stands alone on a line of its own.
    EXPECT_EQ(words[6].left, 0);
    EXPECT_EQ(words[6].top, 52);
    EXPECT_EQ(words[6].width, 310);
    EXPECT_EQ(words[7].top, 67);
    EXPECT_EQ(total, 82);
}

// With no width and a measure that returns zero sizes, layout must still end, give a positive
// height and never place a later word above an earlier one.
TEST(LayoutWords, NarrowPaneAndNoMeasureStaySane) {
    auto words = ParsePage("a b <br> <br> c");
    const int total = LayoutWords(words, 0, 0, [](std::string_view, bool, int* w, int* h) {
        *w = 0;
        *h = 0;
    });
    EXPECT_GT(total, 0);
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_GE(words[i].top, words[i - 1].top);
}

// The fixed seed makes the 200 rounds repeatable. The modulo 15 also reaches the literal's
// terminating zero byte, so zero bytes appear among the tag characters, control bytes and high
// bytes.
TEST(ParsePage, RandomBytesGiveWordsInsideThePage) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string page(static_cast<size_t>(random() % 5000), '\0');
        for (char& c : page)
            c = static_cast<char>("<>=HMCT br\n\t\x01\xff"[random() % 15]);
        auto words = ParsePage(page);
        ASSERT_LE(words.size(), kMaxPageWords);
        for (const PageWord& w : words) {
            for (std::string_view part : {w.text, w.target}) {
                // An empty view's pointer need not lie inside the page, so it is not checked.
                if (part.empty())
                    continue;
                ASSERT_GE(part.data(), page.data());
                ASSERT_LE(part.data() + part.size(), page.data() + page.size());
            }
        }
        // This only runs the layout on arbitrary words and widths; its result is not checked.
        LayoutWords(words, static_cast<int>(random() % 400), 0, CountingMeasure);
    }
}

} // namespace
} // namespace vellum
