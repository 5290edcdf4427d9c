/*
 * Shows an owner item's variables as a list of rows between a group selector at the top and two
 * key frame step buttons at the bottom; each row is a name with a slider or a check box painted at
 * the owner's current time. Layout places the four parts and LayoutRows the rows. The rows are
 * rebuilt on every bind, group change and paint from the owner's variable table, filtered by
 * Shown. ItemMessage routes pointer and key messages by part to Command, the popup menus or a
 * slider drag, whose drag_* fields let Esc undo it. Every change to a value or key frame goes
 * through the owner inside an OwnerEdit scope.
 */
#include "editors/parameters_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "editors/edit_gate.h"
#include "editors/value_entry.h"
#include "editors/variable_commands.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "prefs/preferences.h"
#include "ui/control_paint.h"
#include "ui/popup_menu.h"
#include "variables/var_item.h"

namespace vellum {

namespace {

// Command id of the row menu's delete entry; Command answers it by deleting the current row's key
// frame through the owner.
constexpr int kDelete = 36;
constexpr ColorRef kTrackColour = 0x606060;
constexpr ColorRef kDefaultCurveColour = 0x808080;
constexpr ColorRef kFallbackKeyFrameColour = 0x80FFFF;
// Where a row's name starts: room for the current row's bar and a key
// frame's diamond before it.
constexpr int kLabelInset = 16;
// Left, vertically centred on one line, ellipsis.
constexpr uint32_t kLabelFlags = kTextLeft | kTextVCenter | kTextSingleLine | kTextEndEllipsis;

// kNoColor marks a colour the skin leaves unset, so the window's own look applies.
ColorRef Or(ColorRef c, ColorRef fallback) { return c == kNoColor ? fallback : c; }

// Weighted brightness on a 0 to 255 scale, with the low byte weighted as red, the middle as green
// and the high as blue. White gives (299 + 587 + 114) * 255 / 1000 = 255.
int Luminance(ColorRef c) {
    return (299 * static_cast<int>(c & 0xFF) + 587 * static_cast<int>((c >> 8) & 0xFF) +
            114 * static_cast<int>((c >> 16) & 0xFF)) / 1000;
}

// Time steps are worked out in 64 bits and clamped here, so a difference such as a key at INT_MAX
// minus a time below zero cannot overflow int.
int Saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// A sub-item name without its "#" and "IDS_" decorations.
std::string_view Undecorated(std::string_view name) {
    // One leading '#' is removed first, then a case-insensitive "IDS_", so "#ids_Parameters"
    // becomes "Parameters", while "IDS_#X" keeps its '#'.
    if (!name.empty() && name.front() == '#')
        name.remove_prefix(1);
    if (StartsWithNoCase(name, "IDS_"))
        name.remove_prefix(4);
    return name;
}

} // namespace

// The order of the ids fixes what each index of parts_ means everywhere else: 0 is the list
// itself, 1 the group selector, 2 the previous button and 3 the next button.
ParametersPanel::ParametersPanel() {
    SetID(kIdsParameters);
    const int ids[4] = {kIdsParameters, kIdsClickGroups, kCmdPreviousKeyFrame, kCmdNextKeyFrame};
    for (int i = 0; i < 4; ++i) {
        parts_[i].SetID(ids[i]);
        parts_[i].set_parent(this);
    }
    group_ = kIdsAllParameters;
}

ParametersPanel::~ParametersPanel() = default;

// Row indices belong to the previous owner, so the drag and the current row are dropped. The group
// is kept only if the new owner offers it, since a heading id may not exist there. LayoutRows runs
// again for the case where set_group failed and did not lay out.
void ParametersPanel::Bind(VarItem* owner) {
    owner_ = owner;
    drag_row_ = -1;
    current_row_ = -1;
    if (!set_group(group_))
        group_ = kIdsAllParameters;
    LayoutRows();
}

// With rows_ empty, RowAt and row_rect find nothing until the next Bind.
void ParametersPanel::Unbind() {
    owner_ = nullptr;
    drag_row_ = -1;
    current_row_ = -1;
    rows_.clear();
}

Variable* ParametersPanel::row_variable(int index) const {
    return owner_ ? owner_->variables().at(index) : nullptr;
}

// The order is All Parameters, then each heading in table order, then every variable set. Both the
// click cycle and the group menu follow it.
std::vector<int> ParametersPanel::GroupChoices() const {
    std::vector<int> choices{kIdsAllParameters};
    if (owner_) {
        const VariableTable& table = owner_->variables();
        for (int i = 0; i < table.count(); ++i)
            if (table.at(i)->is_heading())
                choices.push_back(table.at(i)->id());
    }
    for (int i = 0; i < kVariableSetCount; ++i)
        choices.push_back(kVariableSetFirst + i);
    return choices;
}

// Only one of the current choices is taken; a heading id from another owner, for example, fails
// and leaves the group and the rows as they were.
bool ParametersPanel::set_group(int id) {
    const std::vector<int> choices = GroupChoices();
    if (std::find(choices.begin(), choices.end(), id) == choices.end())
        return false;
    group_ = id;
    LayoutRows();
    return true;
}

// A variable without a value is never shown, in any group. Variable sets match by name, and
// heading groups by the nearest heading above the row.
bool ParametersPanel::Shown(int index) const {
    const Variable* var = row_variable(index);
    if (!var || !var->has_value())
        return false;
    if (group_ == kIdsAllParameters)
        return true;
    if (IsVariableSetId(group_))
        return TheVariableSets().Contains(group_, var->name());
    // A group runs from its heading to the next one.
    const VariableTable& table = owner_->variables();
    // A row above every heading belongs to no heading group.
    for (int i = index - 1; i >= 0; --i)
        if (table.at(i)->is_heading())
            return table.at(i)->id() == group_;
    return false;
}

Rect ParametersPanel::Layout(const Rect& area) {
    set_rect(area);
    const int h = kRowHeight;
    parts_[0].set_rect(area);
    // An area shorter than two rows keeps only the list part; the selector and the buttons get
    // empty rects and are skipped when painting and hit testing.
    if (area.empty() || area.height() < 2 * h) {
        for (int i = 1; i < 4; ++i)
            parts_[i].set_rect({});
    } else {
        parts_[1].set_rect({area.left, area.top, area.right, area.top + h});
        // The two buttons share the bottom row, so their captions have room.
        const int mid = area.left + area.width() / 2;
        // For an area from x 0 to 200, mid is 100: previous runs up to 100 - kButtonGap / 2 and
        // next starts at 100 + kButtonGap / 2.
        parts_[2].set_rect({area.left, area.bottom - h, mid - kButtonGap / 2, area.bottom});
        parts_[3].set_rect({mid + kButtonGap / 2, area.bottom - h, area.right, area.bottom});
    }
    LayoutRows();
    return area;
}

void ParametersPanel::LayoutRows() {
    const int count = owner_ ? owner_->variables().count() : 0;
    // rows_ stays indexed like the table; an empty rect marks a row that is hidden or does not
    // fit.
    rows_.assign(count, Rect{});
    const Rect area = rect();
    if (area.empty() || area.height() < 2 * kRowHeight)
        return;
    // Rows lie between the selector row and the button row: an area five rows high leaves room for
    // three.
    const int top = area.top + kRowHeight, bottom = area.bottom - kRowHeight;
    int y = top;
    for (int i = 0; i < count; ++i) {
        if (!Shown(i))
            continue;
        // A shown row that does not fit whole gets no rect but still advances y, so every row
        // after it stays empty as well.
        if (y + kRowHeight <= bottom)
            rows_[i] = {area.left, y, area.right, y + kRowHeight};
        y += kRowHeight;
    }
    // The names take what the longest shown one needs, up to a limit (see
    // SliderRect), so a narrow column does not cut them.
    Font font;
    font.pixel_height = look_.font_height;
    int widest = 0;
    for (int i = 0; i < count; ++i)
        if (!rows_[i].empty())
            widest = std::max(widest, MeasureText(font, row_variable(i)->display_name()).width);
    // Only rows with a rect are measured, and 8 pixels of margin follow the widest name.
    label_room_ = kLabelInset + widest + 8;
}

Rect ParametersPanel::row_rect(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[index] : Rect{};
}

int ParametersPanel::RowAt(int x, int y) const {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (rows_[i].contains(x, y))
            return i;
    return -1;
}

// The right half of the row, inset, holds the slider or the check box; where
// the names need more room the slider gives up to a tenth of the row.
Rect ParametersPanel::SliderRect(const Rect& row) const {
    // label_room_ is held between a half and three fifths of the row: for a row 200 wide, 80
    // becomes 100 and 150 becomes 120, and the slider starts 4 pixels further right.
    const int mid = row.left + std::clamp(label_room_, row.width() / 2, row.width() * 3 / 5);
    return {mid + 4, row.top + 3, row.right - 4, row.bottom - 3};
}

int ParametersPanel::Paint(Canvas* canvas, const PaintArgs& args) {
    // Answers 0 when nothing is painted: no area, no canvas, or a canvas that tests false.
    if (rect().empty() || !canvas || !*canvas)
        return 0;
    // Laying out again here lets the rows follow any change in the owner's table since the last
    // layout.
    LayoutRows();
    const PreferenceStore& store = Preferences();
    // The list is painted in the window's look unless the skin has an
    // element of its own for it.
    ColorRef ground = look_.ground;
    ColorRef text_colour = look_.text;
    if (store.FindElement(kIdsParameters)) {
        ground = Or(store.BackgroundFor(kIdsParameters), ground);
        text_colour = Or(store.ForegroundFor(kIdsParameters), text_colour);
    }
    canvas->FillRect(rect(), ground);
    // The colour-coding elements carry their colour as their background.
    ColorRef keyed_colour = store.BackgroundFor(kSkinKeyFrames);
    if (keyed_colour == kNoColor)
        keyed_colour = kFallbackKeyFrameColour;
    Font font;
    font.pixel_height = look_.font_height;
    // The time and the current variable are read once, so every row is painted for the same
    // moment.
    const int t = owner_ ? owner_->time() : 0;
    const int current_id = owner_ ? owner_->variables().current_variable_id() : 0;
    int shown = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const Rect& row = rows_[i];
        const Variable* var = row_variable(i);
        if (row.empty() || !var)
            continue;
        const bool keyed = var->key_at(t);
        const bool current = var->id() == current_id;
        // Only painted rows count, so the stripes keep alternating across hidden rows; a keyed row
        // takes the key colour instead but still counts.
        ColorRef row_ground = shown++ % 2 ? look_.stripe : ground;
        if (keyed)
            row_ground = keyed_colour;
        if (row_ground != ground)
            canvas->FillRect(row, row_ground);
        // A light ground (the colour coding's own default) takes dark text.
        const ColorRef ink = Luminance(row_ground) > 140 ? 0 : text_colour;
        // The current row is outlined in the accent, a key frame now is a
        // diamond before the name: either shows on the other.
        if (current) {
            canvas->FrameRect(row, look_.accent);
            canvas->FillRect({row.left, row.top, row.left + 3, row.bottom}, look_.accent);
        }
        if (keyed) {
            // Four rects, 7, 5, 3 and 1 pixels wide and 1, 3, 5 and 7 tall, all centred on (cx,
            // cy), draw a 7 by 7 diamond.
            const int cx = row.left + 9, cy = (row.top + row.bottom) / 2;
            for (int d = 0; d <= 3; ++d)
                canvas->FillRect({cx - 3 + d, cy - d, cx + 4 - d, cy + d + 1}, ink);
        }
        const Rect s = SliderRect(row);
        const Rect label{row.left + kLabelInset, row.top, s.left - 4, row.bottom};
        // A long name in a narrow column steps down a size before it is cut.
        Font label_font = font;
        if (MeasureText(font, var->display_name()).width > label.width())
            label_font.pixel_height = std::max(11, font.pixel_height - 1);
        canvas->DrawText(var->display_name(), label, kLabelFlags, label_font, TextStyle{ink});
        const double v = var->value_at(t);
        if (var->flags() & kVarSwitch) {
            // The check box is a square as tall as the slider area, ticked at 0.5 or more, the
            // same split SetRowValue uses when it rounds.
            const Rect box{s.left, s.top, s.left + s.height(), s.bottom};
            canvas->FillRect(box, look_.field);
            canvas->FrameRect(box, ink);
            if (v >= 0.5)
                canvas->FillRect({box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, ink);
            continue;
        }
        canvas->FillRect(s, look_.field);
        canvas->FrameRect(s, keyed ? ink : kTrackColour);
        const double range = var->maximum() - var->minimum();
        // An empty or inverted range puts the mark at the left. For min 0, max 10, value 2.5 and a
        // slider 101 wide, x = s.left + 25.
        const double fraction = range > 0 ? (v - var->minimum()) / range : 0.0;
        const int x = s.left + static_cast<int>(std::clamp(fraction, 0.0, 1.0) * (s.width() - 1));
        const ColorRef fill = var->colour() == kNoColor ? kDefaultCurveColour : var->colour();
        canvas->FillRect({s.left + 1, s.top + 1, x, s.bottom - 1}, fill);
        // The second curve colour, when set, shows as a line along the bottom of the fill.
        if (var->colour2() != kNoColor)
            canvas->DrawLine(s.left + 1, s.bottom - 2, x, s.bottom - 2, var->colour2());
        // The value's mark stands out from any curve colour.
        canvas->FillRect({std::max(s.left, x - 1), s.top, std::min(s.right, x + 1), s.bottom}, ink);
    }
    // The selector and the buttons are painted after the rows, over the list part's area.
    PaintSelector(*canvas, args);
    PaintButtons(*canvas, args);
    return 1;
}

void ParametersPanel::PaintSelector(Canvas& canvas, const PaintArgs& args) {
    UIControl& part = parts_[1];
    if (part.rect().empty())
        return;
    // The selector names what it shows.
    std::string caption;
    // A heading that no longer exists leaves the caption empty.
    if (group_ == kIdsAllParameters || IsVariableSetId(group_))
        caption = StringById(group_);
    else if (const Variable* heading = owner_ ? owner_->variables().find_by_id(group_) : nullptr)
        caption = heading->display_name();
    if (Preferences().FindElement(kIdsClickGroups)) {
        // With a skin element of its own, the control paints itself under the computed caption.
        part.set_override_text(caption);
        part.Paint(&canvas, args);
        return;
    }
    // No skin of its own: a heading over the rows, marked as a choice.
    const Rect r = part.rect();
    canvas.FillRect(r, look_.raised);
    Font font;
    font.pixel_height = look_.font_height;
    font.weight = 700;
    canvas.DrawText(caption + "  \u25BE", Rect{r.left + 6, r.top, r.right - 6, r.bottom},
                    kTextCenter | kTextVCenter | kTextSingleLine | kTextEndEllipsis, font,
                    TextStyle{look_.text});
    // It still draws attention like any control when asked to.
    int count = part.flash_count();
    // DrawFlash updates the count through the pointer, and the result is handed back to the
    // control, so a flash runs down over successive paints.
    DrawFlash(canvas, r, &count, NowMs());
    part.Flash(count);
}

std::string ParametersPanel::ButtonCaption(int id) const {
    const UIControl* part = id == kCmdPreviousKeyFrame ? &parts_[2] : &parts_[3];
    const bool previous = id == kCmdPreviousKeyFrame;
    const std::string arrow = previous ? "\u25C0" : "\u25B6";
    // The arrow sits on the outer side of each caption: before "previous" and after "next".
    const std::string full = previous ? arrow + "  " + StringById(id) : StringById(id) + "  " + arrow;
    Font font;
    font.pixel_height = look_.font_height;
    // When the full caption plus 8 pixels does not fit the button, only the arrow is shown.
    return MeasureText(font, full).width + 8 <= part->rect().width() ? full : arrow;
}

void ParametersPanel::PaintButtons(Canvas& canvas, const PaintArgs& args) {
    for (int i = 2; i < 4; ++i) {
        UIControl& part = parts_[i];
        if (part.rect().empty())
            continue;
        part.set_override_text(ButtonCaption(part.GetID()));
        part.Paint(&canvas, args);
    }
}

// --- Commands -----------------------------------------------------------------

ResultFlags ParametersPanel::StepTable(bool next) {
    // Looks across every variable with a value, shown or not, for the nearest key after (or
    // before) the owner's time, and moves the global time by the difference. At t = 1000 with keys
    // at 1500 and 1200, next picks 1200 and moves by 200. Answers 0 when no key is found.
    if (!owner_)
        return 0;
    const VariableTable& table = owner_->variables();
    const int t = owner_->time();
    std::optional<int> best;
    for (int i = 0; i < table.count(); ++i) {
        const Variable* var = table.at(i);
        if (!var->has_value())
            continue;
        const std::optional<int> key = next ? var->next_key(t) : var->previous_key(t);
        if (key && (!best || (next ? *key < *best : *key > *best)))
            best = key;
    }
    if (!best)
        return 0;
    owner_->MoveGlobalTime(Saturate(std::int64_t{*best} - t));
    return kResultHandled;
}

// Uses the current row's variable, or else the table's current variable; only the handled bit of
// the owner's answer is passed on.
ResultFlags ParametersPanel::StepRow(bool next) {
    if (!owner_)
        return 0;
    const Variable* var = row_variable(current_row_);
    const int id = var ? var->id() : owner_->variables().current_variable_id();
    const ResultFlags flags =
        next ? owner_->GoToNextKeyFrame(id) : owner_->GoToPreviousKeyFrame(id);
    return flags & kResultHandled;
}

// The steps run in order: a non-finite value is refused, clamped only when the range is valid,
// rounded for a switch (0.7 becomes 1.0), and the variable is made current before the owner sets
// it inside the edit gate.
ResultFlags ParametersPanel::SetRowValue(int index, double value) {
    Variable* var = row_variable(index);
    if (!var || !var->has_value() || !std::isfinite(value))
        return 0;
    if (var->minimum() <= var->maximum())
        value = std::clamp(value, var->minimum(), var->maximum());
    if (var->flags() & kVarSwitch)
        value = value >= 0.5 ? 1.0 : 0.0;
    OwnerEdit edit(owner_);
    owner_->variables().set_current_variable(var->id());
    return owner_->SetValue(var->id(), value);
}

// Answers true with the flags for every id handled here, including group ids; any other id goes to
// the base control.
bool ParametersPanel::Command(MainWindow* window, int command_id, ResultFlags* out_flags) {
    ResultFlags flags = 0;
    switch (command_id) {
    case kCmdNextKeyFrame:
    case kCmdPreviousKeyFrame:
        flags = StepTable(command_id == kCmdNextKeyFrame);
        break;
    case kCmdNextKeyFrameValue:
    case kCmdPreviousKeyFrameValue:
        flags = StepRow(command_id == kCmdNextKeyFrameValue);
        break;
    case kCmdHoverGroupSelector:
        ShowStatusById(kIdsClickGroups, selector().rect());
        break;
    case kCmdClickGroupSelector: {
        const std::vector<int> choices = GroupChoices();
        auto it = std::find(choices.begin(), choices.end(), group_);
        // Past the last choice, or from a group no longer offered, the cycle returns to the first
        // choice, All Parameters.
        const int next = (it == choices.end() || it + 1 == choices.end()) ? choices.front()
                                                                          : *(it + 1);
        set_group(next);
        flags = kResultHandled;
        break;
    }
    case kDelete: {
        const Variable* var = row_variable(current_row_);
        if (var && owner_) {
            OwnerEdit edit(owner_);
            flags = owner_->DeleteKeyFrame(var->id());
        }
        break;
    }
    case kCmdRemoveFromVariableSet: {
        const Variable* var = row_variable(current_row_);
        if (var && TheVariableSets().Remove(group_, var->name())) {
            LayoutRows();
            flags = kResultHandled;
        }
        break;
    }
    // Group ids picked from the group menu, or any other group id, arrive here and switch the
    // group.
    default:
        if (!set_group(command_id))
            return UIControl::Command(window, command_id, out_flags);
        flags = kResultHandled;
        break;
    }
    if (out_flags)
        *out_flags = flags;
    return true;
}

// The delete entry appears only when the variable has a key at the owner's time. The add entry
// carries a submenu of every variable set.
ResultFlags ParametersPanel::RowMenu(MainWindow* window, int index) {
    const Variable* var = row_variable(index);
    if (!var || !owner_)
        return 0;
    PopupMenuList sets;
    for (int i = 0; i < kVariableSetCount; ++i)
        sets.AddMenuItem(kVariableSetFirst + i);
    PopupMenuList menu;
    menu.AddMenuItem(kCmdPreviousKeyFrameValue);
    menu.AddMenuItem(kCmdNextKeyFrameValue);
    if (var->key_at(owner_->time())) {
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kDelete);
    }
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kCmdAddToVariableSet, &sets);
    if (TheVariableSets().Contains(group_, var->name()))
        menu.AddMenuItem(kCmdRemoveFromVariableSet);
    const int chosen = CurrentDesktop().ShowPopupMenu(menu.Build());
    if (!chosen)
        return 0;
    // Variable set ids are also group ids, so they are caught here to add the variable to the set
    // instead of reaching Command, which would switch the group.
    if (IsVariableSetId(chosen)) {
        if (!TheVariableSets().Add(chosen, var->name()))
            return 0;
        LayoutRows();
        return kResultHandled;
    }
    ResultFlags flags = 0;
    Command(window, chosen, &flags);
    return flags;
}

ResultFlags ParametersPanel::GroupMenu() {
    PopupMenuList menu;
    for (int id : GroupChoices()) {
        // A separator comes before the first variable set, after All Parameters and the headings.
        if (id == kVariableSetFirst)
            menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(static_cast<uint32_t>(id));
    }
    const int chosen = CurrentDesktop().ShowPopupMenu(menu.Build());
    return chosen && set_group(chosen) ? kResultHandled : 0;
}

ResultFlags ParametersPanel::EnterValue(int index) {
    const Variable* var = row_variable(index);
    if (!var || !owner_)
        return 0;
    // The dialog starts from the value at the owner's time; the answer still passes through
    // SetRowValue's clamping and rounding.
    const std::optional<double> value = AskValue(var->display_name(), var->value_at(owner_->time()),
                                                 var->minimum(), var->maximum());
    return value ? SetRowValue(index, *value) : 0;
}

ResultFlags ParametersPanel::EnterTime() {
    if (!owner_)
        return 0;
    const std::optional<int> ms = AskTime(StringById(kIdsEnterTime), owner_->time());
    if (!ms)
        return 0;
    // The entered time becomes a step from the current one, clamped like StepTable's.
    owner_->MoveGlobalTime(Saturate(std::int64_t{*ms} - owner_->time()));
    return kResultHandled;
}

// --- Pointer ------------------------------------------------------------------

ResultFlags ParametersPanel::SlideTo(int x) {
    // Maps x linearly onto the range: s.left gives the minimum and s.left + width - 1 the maximum.
    // For a slider 101 wide from 0 to 10, x = s.left + 50 gives 5. A slider narrower than 2
    // pixels, such as that of a row without a rect, is ignored.
    const Variable* var = row_variable(drag_row_);
    const Rect s = SliderRect(row_rect(drag_row_));
    if (!var || s.width() < 2)
        return 0;
    const double fraction = std::clamp((static_cast<double>(x) - s.left) / (s.width() - 1), 0.0, 1.0);
    return SetRowValue(drag_row_, var->minimum() + fraction * (var->maximum() - var->minimum()));
}

ResultFlags ParametersPanel::CancelDrag() {
    // drag_row_ is cleared before the value is put back, so messages during the restore no longer
    // count as dragging. A key that existed at the drag's time gets its old value back; otherwise
    // the key at that time is deleted.
    if (!dragging())
        return 0;
    Variable* var = row_variable(drag_row_);
    drag_row_ = -1;
    if (var && owner_) {
        OwnerEdit edit(owner_);
        if (drag_keyed_)
            var->put_value(drag_time_, drag_before_);
        else
            var->delete_key(drag_time_);
        owner_->HandleResult(kResultChanged);
    }
    // Release and changed are answered even when the variable or the owner is gone.
    return kResultRelease | kResultChanged;
}

ResultFlags ParametersPanel::ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                         WParam wparam) {
    // During a drag every message goes to the drag, wherever the pointer is; button up ends it and
    // keeps the value.
    if (dragging()) {
        switch (message) {
        case kMsgMouseMove:
            return SlideTo(x) | kResultHandled;
        case kMsgLButtonUp:
            drag_row_ = -1;
            return kResultRelease | kResultHandled;
        case kMsgKeyUp:
            return static_cast<int>(wparam) == kVkEscape ? CancelDrag() : 0;
        default:
            return 0;
        }
    }
    if (rect().empty() || !rect().contains(x, y))
        return 0;
    const int row = RowAt(x, y);
    // The list part is the default; the selector or a button wins where it lies under the pointer.
    UIControl* part = &parts_[0];
    for (int i = 1; i < 4; ++i)
        if (parts_[i].rect().contains(x, y))
            part = &parts_[i];
    if (message == kMsgKeyUp) {
        if (static_cast<int>(wparam) != kVkF1)
            return 0;
        // F1 asks for help on the row's variable, or else on the part under the pointer.
        const Variable* var = row_variable(row);
        ShowHelp(var ? var->id() : part->GetID());
        return kResultHandled;
    }
    // Skin editing of the part under the pointer, as on any control.
    if ((wparam & kMkControl) || message == kMsgDropFiles)
        return part->ItemMessage(window, message, x, y, wparam);

    ResultFlags flags = 0;
    if (part == &selector()) {
        if (message == kMsgMouseMove)
            Command(window, kCmdHoverGroupSelector, &flags);
        else if (message == kMsgLButtonDown)
            Command(window, kCmdClickGroupSelector, &flags);
        else if (message == kMsgRButtonDown)
            flags = GroupMenu();
        return flags;
    }
    if (part == &previous_button() || part == &next_button()) {
        // The caption may be an arrow alone: the status line names the step.
        if (message == kMsgMouseMove)
            ShowStatusById(part->GetID(), part->rect());
        else if (message == kMsgLButtonDown)
            Command(window, part->GetID(), &flags);
        else if (message == kMsgLButtonDblClk)
            flags = EnterTime();
        return flags;
    }
    Variable* var = row_variable(row);
    if (!var || !owner_)
        return 0;
    switch (message) {
    case kMsgMouseMove: {
        std::string text = var->display_name() + ": " + FormatValueText(var->value_at(owner_->time()));
        ShowStatus(text, row_rect(row));
        return 0;
    }
    // A switch toggles on the press and starts no drag. For a slider, the drag's time and earlier
    // value are recorded before the first SlideTo changes anything, so CancelDrag can restore
    // them.
    case kMsgLButtonDown: {
        current_row_ = row;
        owner_->variables().set_current_variable(var->id());
        const double now = var->value_at(owner_->time());
        if (var->flags() & kVarSwitch)
            return SetRowValue(row, now >= 0.5 ? 0.0 : 1.0) | kResultHandled;
        drag_row_ = row;
        drag_time_ = owner_->time();
        drag_keyed_ = var->key_at(drag_time_);
        drag_before_ = drag_keyed_ ? now : 0.0;
        return SlideTo(x) | kResultCapture | kResultHandled;
    }
    case kMsgLButtonDblClk:
        current_row_ = row;
        return EnterValue(row) | kResultHandled;
    case kMsgRButtonDown:
        current_row_ = row;
        owner_->variables().set_current_variable(var->id());
        return RowMenu(window, row) | kResultHandled;
    default:
        return 0;
    }
}

UIItem* ParametersPanel::FindObject(std::string_view name) {
    // Part names match without their decorations and without regard to case; anything else is read
    // as a decimal id after one optional '#'.
    const std::string_view bare = Undecorated(name);
    static constexpr std::string_view kNames[4] = {"PARAMETERS", "CLICKGROUPS", "PREVKEYFRAME",
                                                   "NEXTKEYFRAME"};
    for (int i = 0; i < 4; ++i)
        if (EqualsNoCase(bare, kNames[i]))
            return &parts_[i];
    std::string_view digits = name;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    // At most nine digits always fit in int, so atoi cannot overflow.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return nullptr;
    const int id = std::atoi(std::string(digits).c_str());
    for (auto& part : parts_)
        if (part.GetID() == id)
            return &part;
    return nullptr;
}

} // namespace vellum
