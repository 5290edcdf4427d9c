/*
 * Builds and places the fixed set of controls listed in kClipControls. The constructor stamps each
 * control with its table id so lookups work even without Init. InitOne then initialises one
 * control for an owner, and Layout packs all of them into button rows. The scale output value kept
 * here is held between kScaleOutputMin and kScaleOutputMax.
 */
#include "project/clip_controls.h"

#include <algorithm>
#include <cmath>

namespace vellum {

namespace {

constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 20;
constexpr int kButtonGap = 2;

} // namespace

ClipControls::ClipControls() {
    // The ids are there even when Init cannot run (a clip without engine).
    for (int i = 0; i < kClipControlCount; ++i)
        controls_[i].SetID(kClipControls[i].id);
}

void ClipControls::InitOne(int index, UIItem* owner, MediaEngine* engine, AppFrame* frame) {
    const ClipControlSpec& entry = kClipControls[index];
    UIControl& control = controls_[index];
    control.SetID(entry.id);
    // A second id of 0 means the control uses its own id for both arguments.
    control.Init(owner, engine, frame, entry.id, entry.second_id ? entry.second_id : entry.id);
    // A control that could not be initialised still belongs to its clip.
    if (!control.initialised()) {
        control.set_parent(owner);
        // With a null owner, the control keeps only its parent pointer and is attached to nothing.
        if (owner)
            owner->AddChild(&control);
    }
}

// Linear search in table order; the first control with a matching id wins.
UIControl* ClipControls::find(int id) {
    for (UIControl& control : controls_)
        if (control.GetID() == id)
            return &control;
    return nullptr;
}

Rect ClipControls::Layout(const Rect& area, int usable_bottom) {
    // Each button takes its width plus one gap, and the last gap is added back to the area width.
    // For a 500-pixel area: (500 + 2) / 98 = 5 per row, so 55 controls need 11 rows. An area
    // narrower than one button still gets one per row.
    const int per_row = std::max(1, (area.width() + kButtonGap) / (kButtonWidth + kButtonGap));
    const int rows = (kClipControlCount + per_row - 1) / per_row;
    // When the rows do not fit above usable_bottom, top stops at area.top and the lower rows run
    // past usable_bottom; Intersect then clips them to the area.
    const int top = std::max(area.top, usable_bottom - rows * (kButtonHeight + kButtonGap));
    for (int i = 0; i < kClipControlCount; ++i) {
        const int left = area.left + (i % per_row) * (kButtonWidth + kButtonGap);
        const int y = top + (i / per_row) * (kButtonHeight + kButtonGap);
        controls_[i].set_rect(
            Intersect(Rect{left, y, left + kButtonWidth, y + kButtonHeight}, area));
    }
    // The result is empty in height when usable_bottom lies above top.
    return Rect{area.left, top, area.right, std::max(top, usable_bottom)};
}

void ClipControls::set_scale_output(double v) {
    // NaN is dropped rather than clamped, because std::clamp would pass it through and keep it.
    if (std::isnan(v))
        return;
    scale_output_ = std::clamp(v, kScaleOutputMin, kScaleOutputMax);
}

} // namespace vellum
