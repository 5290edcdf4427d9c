#pragma once
// The time rulers: a line for every whole second (inverting what is under
// it, and left out where it would stand within 2 pixels of the last one),
// and the first and last time of the range written at its two ends.

#include "platform/canvas.h"
#include "platform/geometry.h"

namespace vellum {

// The text whose width sets the two label boxes.
inline constexpr char kRulerLabelSample[] = "000.000";

// The columns PaintRuler draws its second lines at, left to right; at most
// `max` of them are written to `out`. Answers how many.
int RulerSecondColumns(const Rect& rect, int start_ms, int end_ms, int* out, int max);

// Fills the rectangle with `background` (unless kNoColor), inverts a line per
// second and writes the start and end times (seconds, three decimals) in
// `text` at the left and right ends.
void PaintRuler(Canvas& canvas, const Rect& rect, int start_ms, int end_ms, ColorRef text,
                ColorRef background);

// "12.345": seconds with three decimals.
void FormatSeconds(int ms, char* out, int size);

} // namespace vellum
