// Feeds arbitrary bytes to the info page reader as a page of each kind: the
// header rules, the cutting into words and tags, and the layout of the words
// in lines of a width taken from the input. Pages come from the network.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser/info_page.h"

namespace {

// Eight pixels a byte (eleven in the link font), lines 15 and 17 high.
void Measure(std::string_view text, bool link, int* w, int* h) {
    *w = static_cast<int>(text.size()) * (link ? 11 : 8);
    *h = link ? 17 : 15;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellum;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"a.vlh", "a.vlm", "a.txt", "a.page"})
        (void)CheckPage(PageKindOf(name), text, true);
    std::vector<PageWord> words = ParsePage(text);
    if (words.size() > kMaxPageWords)
        std::abort();
    for (const PageWord& w : words) {
        for (std::string_view part : {w.text, w.target}) {
            if (!part.empty() && (part.data() < text.data() ||
                                  part.data() + part.size() > text.data() + text.size()))
                std::abort();
        }
        if (w.has_target && w.kind == WordKind::Plain)
            std::abort();
    }
    const int width = size ? data[0] * 4 : 100;
    const int total = LayoutWords(words, width, size > 1 ? data[1] : 0, Measure);
    int previous = INT32_MIN;
    for (const PageWord& w : words) {
        // Lines only ever move down, and nothing lies below the total.
        if (w.top < previous || w.bottom > total)
            std::abort();
        previous = w.top;
    }
    return 0;
}
