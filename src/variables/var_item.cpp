/*
 * Implements VarItem. It registers its parameter set as its first child and forwards time and id
 * to that set. It answers macro verbs and name lookups by searching its children and variables.
 * Value and key-frame operations go to the parameter set, most at the item's current local time,
 * and changes pass through HandleResult. Apply and Undo combine the panel state with the set's
 * pending changes.
 */
#include "variables/var_item.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/text.h"

namespace vellum {

namespace {

// %f always gives six decimals: 1500 ms becomes "1.500000".
std::string FormatSeconds(std::int64_t ms) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(ms) / 1000.0);
    return buffer;
}

} // namespace

// Inside the int range the cast truncates toward zero, so -2.9 gives -2.
int ClampToInt(double v) {
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::optional<int> ParseNameId(std::string_view name) {
    if (!name.empty() && name.front() == '#')
        name.remove_prefix(1);
    // Nine digits cap the value at 999999999, which fits in int. Only one "#" is stripped, so "#"
    // alone or "##5" give none.
    if (name.empty() || name.size() > 9)
        return std::nullopt;
    int n = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The call resolves to VarItem's own AddChild, so the parameter set takes slot 0 and 255 slots
// remain.
VarItem::VarItem() : variables_(this) {
    AddChild(&variables_);
}

VarItem::~VarItem() {
    variables_.remove_all();
}

// Returns 1 when the item is registered afterwards, even if it already was; returns 0 for null or
// a full list.
int VarItem::AddChild(UIItem* item) {
    if (!item)
        return 0;
    const auto end = children_.begin() + child_count_;
    if (std::find(children_.begin(), end, item) != end)
        return 1;
    if (child_count_ >= kMaxChildren)
        return 0;
    children_[child_count_++] = item;
    return 1;
}

UIItem* VarItem::child(int index) const {
    return index >= 0 && index < child_count_ ? children_[index] : nullptr;
}

ResultFlags VarItem::SetTime(int t) {
    // The set gets time() rather than t, so it follows whatever time the base call stored.
    const ResultFlags flags = UIControl::SetTime(t);
    variables_.SetTime(time());
    return flags;
}

void VarItem::SetID(int id) {
    UIControl::SetID(id);
    variables_.SetID(id);
}

int VarItem::GetID() const {
    return variables_.GetID();
}

bool VarItem::MacroCommand(std::string_view verb, std::string* result) {
    if (UIControl::MacroCommand(verb, result))
        return true;
    // Cleared before parsing, so every verb refused below leaves an empty result.
    if (result)
        result->clear();
    const std::vector<std::string> words = SplitWords(verb, kMaxMacroWords);
    std::string answer;
    if (words.size() == 1) {
        if (EqualsNoCase(words[0], "GetTime"))
            answer = FormatSeconds(time());
        else if (EqualsNoCase(words[0], "GetPosition"))
            answer = FormatSeconds(GetStart());
        else if (EqualsNoCase(words[0], "GetSize"))
            answer = FormatSeconds(GetLength());
        else if (EqualsNoCase(words[0], "GetOffset"))
            answer = FormatSeconds(GetOffset());
        else
            return false;
    } else if (words.size() == 2 && EqualsNoCase(words[0], "SetTime")) {
        const char* begin = words[1].c_str();
        char* end = nullptr;
        // Only an empty parse or a non-finite value is refused; "2.5s" is accepted as 2.5.
        const float seconds = std::strtof(begin, &end);
        if (end == begin || !std::isfinite(seconds))
            return false;
        answer = FormatSeconds(time());
        // The root's time that gives this item the wanted local time: each
        // level below the root subtracts its start and adds its offset.
        std::int64_t shift = 0;
        // Example: an item at start 2000 with offset 500 directly under the root gives a shift of
        // 1500, so "SetTime 3" moves the root to 4500 ms.
        for (UIItem* item = this; item->parent(); item = item->parent())
            shift += static_cast<std::int64_t>(item->GetStart()) - item->offset();
        const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
        SetGlobalTime(ClampToInt(ms + static_cast<double>(shift)));
    } else {
        return false;
    }
    if (result)
        *result = answer;
    return true;
}

UIItem* VarItem::FindObject(std::string_view name) {
    if (name.empty())
        return nullptr;
    if (name == ".")
        return this;
    const std::optional<int> number = ParseNameId(name);
    // Id 0 never matches a child here, though it may still match a variable by id below.
    if (number && *number != 0) {
        for (int i = 0; i < child_count_; ++i) {
            auto* control = dynamic_cast<UIControl*>(children_[i]);
            if (control && control->GetID() == *number)
                return control;
        }
    }
    for (int i = 0; i < variables_.count(); ++i) {
        Variable* var = variables_.at(i);
        const std::string& var_name = var->name();
        if (EqualsNoCase(var_name, name))
            return var;
        // Names compare without case, and "IDS_Gain" is also found as "Gain".
        if (StartsWithNoCase(var_name, "IDS_") &&
            EqualsNoCase(std::string_view(var_name).substr(4), name))
            return var;
    }
    if (number)
        if (Variable* var = variables_.find_by_id(*number))
            return var;
    return variables_.FindObject(name);
}

ResultFlags VarItem::SetOffset(int new_offset) {
    // Example: start 1000, length 4000 and offset 0, moved to offset 500, gives start 1500 and
    // length 3500, so the end stays at 5000.
    const std::int64_t moved = std::int64_t{new_offset} - offset();
    SetStart(SaturatedTime(GetStart() + moved));
    SetLength(SaturatedTime(GetLength() - moved));
    set_offset_field(new_offset);
    MoveGlobalTime(0);
    // Reports a change even when the offset did not move.
    return kResultChanged;
}

int VarItem::GetOffset() const {
    return offset();
}

bool VarItem::GetValue(int id, double* value, double* minimum, double* maximum) {
    return variables_.value_and_range(id, time(), value, minimum, maximum);
}

ResultFlags VarItem::SetValueAt(double value, int id) {
    return SetValue(id, value);
}

ResultFlags VarItem::SetValue(int id, double value) {
    // A refused set returns 0 without calling HandleResult.
    if (!variables_.set_value(id, time(), value))
        return 0;
    return HandleResult(kResultChanged);
}

bool VarItem::IsKeyFrame(int id) {
    return variables_.has_key_frame(id);
}

Variable* VarItem::keyed_variable(int id) {
    Variable* var = variables_.find_by_id(id);
    return var && var->key_at(time()) ? var : nullptr;
}

ResultFlags VarItem::DeleteKeyFrame(int id) {
    // Each delete acts only at a key frame exactly at the current time; otherwise it returns 0
    // without calling HandleResult.
    if (!keyed_variable(id))
        return 0;
    variables_.delete_key_frame(id);
    return HandleResult(kResultChanged);
}

ResultFlags VarItem::DeletePreviousValues(int id) {
    if (!keyed_variable(id))
        return 0;
    variables_.delete_key_frames_before(id);
    return HandleResult(kResultChanged);
}

ResultFlags VarItem::DeleteFollowingValues(int id) {
    if (!keyed_variable(id))
        return 0;
    variables_.delete_key_frames_after(id);
    return HandleResult(kResultChanged);
}

ResultFlags VarItem::GoToNextKeyFrame(int id) {
    const Variable* var = variables_.find_by_id(id);
    const std::optional<int> key = var ? var->next_key(time()) : std::nullopt;
    if (!key)
        return HandleResult(0);
    // The distance is formed in double so that key minus time cannot overflow before clamping.
    // With no key, HandleResult still sees 0.
    return HandleResult(MoveGlobalTime(ClampToInt(static_cast<double>(*key) - time())));
}

ResultFlags VarItem::GoToPreviousKeyFrame(int id) {
    const Variable* var = variables_.find_by_id(id);
    const std::optional<int> key = var ? var->previous_key(time()) : std::nullopt;
    if (!key)
        return HandleResult(0);
    return HandleResult(MoveGlobalTime(ClampToInt(static_cast<double>(*key) - time())));
}

bool VarItem::Reserved40() {
    return false;
}

ResultFlags VarItem::Apply() {
    // The bitwise or makes sure the variables are committed even when the panel already reported a
    // change; Undo relies on the same.
    return panel_.apply() | variables_.commit_all();
}

ResultFlags VarItem::Undo() {
    return panel_.undo() | variables_.revert_all();
}

bool VarItem::HasPendingChanges() const {
    return panel_.has_pending_changes() || variables_.has_pending_changes();
}

} // namespace vellum
