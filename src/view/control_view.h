#pragma once
// How the window paints one of the clip's controls: from the skin through
// PaintControl (so a picture, colour or caption the user gives a control in
// place shows at once), in the window's font, with the pointer's state over
// it: a light highlight under the pointer, darker while pressed, lit while
// the control's setting is on, and dimmed when it cannot act.

#include <string>

#include "platform/geometry.h"

namespace vellum {

class Canvas;
class UIControl;
struct ViewContext;

struct ControlState {
    bool hover = false;
    bool pressed = false;
    bool lit = false;      // a toggle that is on, the tab that is shown
    bool disabled = false;
    std::string text;      // shown instead of the caption when not empty
    bool mono = false;     // tabular digits (times)
    bool field = false;    // a text field: the text from the left edge
};

// The state the pointer gives the control (hover, pressed), as the view saw
// it when it painted.
ControlState PointerState(const ViewContext& view, int control_id);

void PaintViewControl(Canvas& canvas, UIControl& control, const ViewContext& view,
                      const ControlState& state);

// The same for the control with this id among the root's controls.
void PaintViewControl(Canvas& canvas, int control_id, const ViewContext& view,
                      const ControlState& state);

// Colour arithmetic on COLORREF values: a blend of a and b (t = 0 gives a).
ColorRef MixColor(ColorRef a, ColorRef b, double t);

} // namespace vellum
