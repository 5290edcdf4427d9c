#pragma once
// The interface controls every clip carries, in the order they are
// initialised. Each id is a string id whose text is the control's caption; a
// control with a second id looks up its skin entry and help under that one.
// Drawing them belongs to the controls themselves; the clip gives them their
// ids and their rectangles.

#include <array>
#include <span>

#include "item/item.h"

namespace vellum {

struct ClipControlSpec {
    int id;
    int second_id; // 0: the same as id
    // A status text shown when this control's group begins (0: none).
    int group_status;
};

inline constexpr int kCtlMakeStrip = 350;
inline constexpr int kCtlArrangementScroller = 355;
inline constexpr int kCtlStop = 139;
inline constexpr int kCtlMake = 360;
inline constexpr int kCtlScaleWorkspaceOutput = 370;
inline constexpr int kCtlShowStatusMessages = 335;

inline constexpr ClipControlSpec kClipControls[] = {
    {479, 0, 0},    {544, 0, 0},   {545, 0, 0}, {363, 0, 0}, {365, 0, 0},   {366, 0, 0},
    {350, 0, 0},    {490, 0, 0},   {491, 0, 0}, {344, 0, 0}, {345, 0, 0},   {346, 0, 0},
    {382, 0, 0},    {367, 0, 367}, {207, 0, 0}, {368, 0, 0}, {369, 0, 0},   {354, 0, 0},
    {353, 0, 0},    {355, 0, 0},   {383, 0, 0}, {330, 0, 0}, {505, 0, 0},   {506, 0, 0},
    {507, 0, 0},    {508, 0, 0},   {509, 0, 0}, {592, 0, 0}, {120, 0, 0},   {477, 0, 477},
    {591, 0, 0},    {224, 0, 0},   {1, 0, 0},   {387, 0, 0}, {342, 0, 342}, {343, 0, 0},
    {139, 629, 98}, {351, 0, 0},   {352, 0, 0}, {348, 0, 0}, {347, 0, 0},   {356, 0, 356},
    {358, 0, 0},    {360, 93, 0},  {384, 0, 0}, {495, 0, 0}, {496, 0, 0},   {361, 0, 0},
    {362, 0, 0},    {497, 0, 0},   {498, 0, 0}, {499, 0, 0}, {500, 0, 0},   {370, 0, 0},
    {335, 0, 335},
};

inline constexpr int kClipControlCount = static_cast<int>(std::size(kClipControls));

// Scale Workspace Output is a number between these.
inline constexpr double kScaleOutputMin = 0.01;
inline constexpr double kScaleOutputMax = 1.0;

// The status shown before the rectangle editors are registered.
inline constexpr int kIdsRectangleGroup = 600;

class ClipControls {
public:
    ClipControls();

    // Initialises every control for `owner` in table order; `on_group` is
    // told each group status as its group begins.
    template <typename OnGroup>
    void Init(UIItem* owner, MediaEngine* engine, AppFrame* frame, OnGroup&& on_group) {
        for (int i = 0; i < kClipControlCount; ++i) {
            const ClipControlSpec& entry = kClipControls[i];
            if (entry.group_status)
                on_group(entry.group_status);
            InitOne(i, owner, engine, frame);
        }
    }

    // The control with this id, or none.
    UIControl* find(int id);
    UIControl& at(int index) { return controls_[index]; }
    std::span<UIControl> all() { return controls_; }

    // Places the controls in rows of buttons along the bottom of `area`,
    // above `usable_bottom` (where the status band begins); answers the
    // rectangle the controls took.
    Rect Layout(const Rect& area, int usable_bottom);

    double scale_output() const { return scale_output_; }
    // Clamped to the control's range.
    void set_scale_output(double v);

private:
    void InitOne(int index, UIItem* owner, MediaEngine* engine, AppFrame* frame);

    std::array<UIControl, kClipControlCount> controls_;
    double scale_output_ = kScaleOutputMax;
};

} // namespace vellum
