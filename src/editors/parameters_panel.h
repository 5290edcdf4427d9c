#pragma once
// The parameters panel of the selected clip or effect: its variables as
// rows (switches as check boxes, numbers as sliders in their curve
// colours), rows with a key frame at the current time marked, a group
// selector choosing which rows show, and buttons stepping to the previous
// or next key frame of the whole table.
//
//   +--------------------------------------+
//   | Source Rectangle               (191) |  group selector: a click shows
//   | Source Left Edge    [====|       ]   |  the next group, a right click
//   | Source Top Edge     [==|         ]   |  offers every group and the ten
//   | ...                                  |  variable sets
//   | [<] [>]                              |  previous / next key frame
//   +--------------------------------------+
//
// A press on a slider sets the value under the pointer and drags it; Esc
// during the drag puts the curve back. A double click asks for the exact
// value; a right click on a row offers the row's own key-frame steps and
// the variable sets.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "item/item.h"

namespace vellum {

class VarItem;
class Variable;

// Command ids and sub-item ids (string ids of their captions).
inline constexpr int kIdsParameters = 494;     // the panel area ("PARAMETERS")
inline constexpr int kIdsClickGroups = 191;    // the group selector ("CLICKGROUPS")
inline constexpr int kCmdNextKeyFrame = 614;   // of the whole table ("NEXTKEYFRAME")
inline constexpr int kCmdPreviousKeyFrame = 615; // ("PREVKEYFRAME")
inline constexpr int kCmdNextKeyFrameValue = 610;
inline constexpr int kCmdPreviousKeyFrameValue = 611;
inline constexpr int kCmdHoverGroupSelector = 689;
inline constexpr int kCmdClickGroupSelector = 690;
inline constexpr int kCmdAddToVariableSet = 796;
inline constexpr int kCmdRemoveFromVariableSet = 797;
inline constexpr int kIdsAllParameters = 798;
// Skin elements whose colours mark rows.
inline constexpr int kSkinKeyFrames = 626;

// The panel's own colours and font where the skin has none for it: the list
// is no skin element of its own, so the window hands it the look of the
// regions around it. A skin that does carry "Parameters" (494) wins.
struct ParametersLook {
    ColorRef ground = 0x312D2B;       // the list
    ColorRef stripe = 0x2D2A27;       // every second row, a shade apart
    ColorRef text = 0xE0DCDA;
    ColorRef dim_text = 0x938D8A;     // the selector's caption, a track's edge
    ColorRef field = 0x292523;        // a slider's empty track
    ColorRef raised = 0x403A37;       // the selector and the buttons
    ColorRef accent = 0xFF8D4C;       // the current row's mark
    int font_height = 12;             // pixels
};

class ParametersPanel : public UIControl {
public:
    static constexpr int kRowHeight = 16;
    static constexpr int kButtonGap = 4; // between the two key-frame buttons

    ParametersPanel();
    ~ParametersPanel() override;

    // Shows the variables of `owner`; the owner must outlive the binding.
    void Bind(VarItem* owner);
    void Unbind();

    const ParametersLook& look() const { return look_; }
    void set_look(const ParametersLook& look) { look_ = look; }
    // What a key-frame button shows in its width: its caption with an arrow,
    // or the arrow alone where the caption does not fit.
    std::string ButtonCaption(int id) const;
    VarItem* owner() const { return owner_; }

    // What the selector shows: kIdsAllParameters, the id of a group
    // heading of the table, or a variable set (694..703). An id that is
    // none of these is refused.
    int group() const { return group_; }
    bool set_group(int id);
    // The choices in selector order: all, the headings, the ten sets.
    std::vector<int> GroupChoices() const;

    // The row of the variable at `index` in the table; empty when it is
    // not shown.
    Rect row_rect(int index) const;
    // The table index of the row under the point, -1 for none.
    int RowAt(int x, int y) const;
    // The row the last press or right click was on (a table index), -1.
    int current_row() const { return current_row_; }
    Variable* row_variable(int index) const;

    UIControl& area() { return parts_[0]; }
    UIControl& selector() { return parts_[1]; }
    UIControl& previous_button() { return parts_[2]; }
    UIControl& next_button() { return parts_[3]; }

    bool dragging() const { return drag_row_ >= 0; }
    ResultFlags CancelDrag();

    // --- Item operations ---
    Rect Layout(const Rect& area) override;
    int Paint(Canvas* canvas, const PaintArgs& args) override;
    bool Command(MainWindow* owner, int command_id, ResultFlags* out_flags) override;
    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override;
    // "PARAMETERS", "CLICKGROUPS", "PREVKEYFRAME", "NEXTKEYFRAME" with or
    // without "#" and "IDS_", or the ids 494, 191, 615, 614.
    UIItem* FindObject(std::string_view name) override;

private:
    bool Shown(int index) const;
    void LayoutRows();
    Rect SliderRect(const Rect& row) const;
    ResultFlags StepTable(bool next);
    ResultFlags StepRow(bool next);
    ResultFlags SetRowValue(int index, double value);
    ResultFlags SlideTo(int x);
    ResultFlags RowMenu(MainWindow* window, int index);
    ResultFlags GroupMenu();
    ResultFlags EnterValue(int index);
    ResultFlags EnterTime();

    void PaintSelector(Canvas& canvas, const PaintArgs& args);
    void PaintButtons(Canvas& canvas, const PaintArgs& args);

    VarItem* owner_ = nullptr;
    ParametersLook look_;
    int group_ = 0;
    int current_row_ = -1;
    std::array<UIControl, 4> parts_;
    std::vector<Rect> rows_;
    int label_room_ = 0; // what the shown names need before the sliders

    // The slider drag in progress: the row and what its variable held at
    // the press time, for Esc.
    int drag_row_ = -1;
    int drag_time_ = 0;
    bool drag_keyed_ = false;
    double drag_before_ = 0;
};

} // namespace vellum
