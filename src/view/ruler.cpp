#include "view/ruler.h"

#include <cstdio>
#include <string>

#include "view/theme.h"
#include "view/timeline_geometry.h"

namespace vellum {

void FormatSeconds(int ms, char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "%0.3f", ms / 1000.0);
}

namespace {

// Calls f(x) for every second line, left to right. A second whose column is
// within 2 pixels of the last line drawn (of the left edge at first) is left
// out; since the mapping never goes back, the loop jumps straight to the
// first second that can stand far enough right, so a range of days costs no
// more than the columns it has.
template <typename F>
void ForEachSecondColumn(const Rect& rect, int start_ms, int end_ms, F&& f) {
    int last = rect.left;
    const long long stop = end_ms / 1000;
    long long k = start_ms / 1000;
    while (k < stop) {
        const int x = TimeToX(static_cast<int>(k * 1000), start_ms, end_ms, rect.left, rect.right);
        if (x > last + 2) {
            f(x);
            last = x;
        }
        // The first time that maps right of last + 2, in whole seconds up.
        const long long t = XToTime(last + 3, start_ms, end_ms, rect.left, rect.right);
        const long long next = t >= 0 ? (t + 999) / 1000 : -((-t) / 1000);
        if (last + 3 > rect.right)
            break;
        k = next > k ? next : k + 1;
    }
}

} // namespace

int RulerSecondColumns(const Rect& rect, int start_ms, int end_ms, int* out, int max) {
    int count = 0;
    ForEachSecondColumn(rect, start_ms, end_ms, [&](int x) {
        if (out && count < max)
            out[count] = x;
        ++count;
    });
    return count;
}

void PaintRuler(Canvas& canvas, const Rect& rect, int start_ms, int end_ms, ColorRef text,
                ColorRef background) {
    if (rect.empty())
        return;
    if (background != kNoColor)
        canvas.FillRect(rect, background);
    const Font font = theme::SmallFont();
    const int label_width = MeasureText(font, kRulerLabelSample).width + 4;

    ForEachSecondColumn(rect, start_ms, end_ms,
                        [&](int x) { canvas.InvertLine(x, rect.top, x, rect.bottom); });

    char label[32];
    const TextStyle style{text};
    const uint32_t flags = kTextCenter | kTextVCenter | kTextSingleLine;
    FormatSeconds(start_ms, label, sizeof label);
    canvas.DrawText(label, Rect{rect.left, rect.top, rect.left + label_width, rect.bottom}, flags,
                    font, style);
    FormatSeconds(end_ms, label, sizeof label);
    canvas.DrawText(label, Rect{rect.right - label_width, rect.top, rect.right, rect.bottom}, flags,
                    font, style);
}

} // namespace vellum
