/*
 * Owns one item's variables in registration order, with an ids_ vector kept parallel to vars_ so a
 * lookup by id yields the index of the variable. Edits by id act at the table's own time(), set
 * changed_ when they succeed, and stay open until commit_all() or revert_all() closes them in
 * every variable. SetTime() hands the table's time down to each variable. Save() and Load() pass
 * the whole table to the stored form.
 */
#include "variables/variable_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text.h"
#include "variables/variable_store.h"

namespace vellum {

namespace {

// Two 32-bit times can lie further apart than an int holds.
int Distance(int to, int from) {
    // Computed in 64 bits and clamped: from -10 to INT_MAX gives INT_MAX rather than a wrapped
    // negative step.
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return static_cast<int>(std::clamp<std::int64_t>(d, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

VariableTable::VariableTable(UIItem* owner) {
    set_parent(owner);
    // register_variable() stops at kMaxVariables, so this reserves the full size the table can
    // reach.
    vars_.reserve(kMaxVariables);
    ids_.reserve(kMaxVariables);
}

VariableTable::~VariableTable() = default;

Variable* VariableTable::register_variable(std::string_view name, int id, double minimum,
                                           double maximum, double default_value, ColorRef colour,
                                           ColorRef colour2, std::uint32_t flags) {
    // A name already registered, in any case, is reused: only its colours and flags change, and
    // the first registration's id, bounds and default stay.
    Variable* var = find(name);
    if (!var) {
        // A name too long for the stored field is refused here rather than cut.
        if (count() >= kMaxVariables || name.size() > Variable::kMaxNameBytes)
            return nullptr;
        auto made = std::make_unique<Variable>(
            VariableDesc{name, id, minimum, maximum, default_value, flags, colour, colour2});
        // A new variable joins the owner's chain, engine and frame and starts at the table's time,
        // so its reads match the table's before the next SetTime().
        UIItem* parent = owner();
        made->set_parent(parent);
        made->set_engine(parent->engine());
        made->set_frame(parent->frame());
        made->set_owner_time(time());
        var = made.get();
        vars_.push_back(std::move(made));
        // Appended together with vars_, and cleared together in remove_all(), so indexes stay
        // aligned.
        ids_.push_back(var->id());
    }
    var->set_colours(colour, colour2);
    var->set_flags(flags);
    // The last registered variable that holds a value becomes the current one; headings and hidden
    // entries do not.
    if ((flags & kVarNoValue) == 0)
        current_id_ = var->id();
    return var;
}

Variable* VariableTable::register_variable(const VariableDesc& d) {
    return register_variable(d.name, d.id, d.minimum, d.maximum, d.default_value, d.colour,
                             d.colour2, d.flags);
}

void VariableTable::register_group(std::span<const VariableDesc> group) {
    for (const VariableDesc& d : group)
        register_variable(d);
}

Variable* VariableTable::at(int index) const {
    return index >= 0 && index < count() ? vars_[index].get() : nullptr;
}

Variable* VariableTable::find(std::string_view name) const {
    // Linear and case-insensitive; the first match wins.
    for (const auto& var : vars_)
        if (EqualsNoCase(var->name(), name))
            return var.get();
    return nullptr;
}

Variable* VariableTable::find_by_id(int id) const {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    // With duplicate ids, the first registered wins.
    return it == ids_.end() ? nullptr : vars_[it - ids_.begin()].get();
}

double VariableTable::value(int id, int t) const {
    const Variable* var = find_by_id(id);
    // An unknown id reads as 0.0.
    return var ? var->value_at(t) : 0.0;
}

double VariableTable::value(int id) const {
    return value(id, time());
}

bool VariableTable::value_and_range(int id, int t, double* value, double* minimum,
                                    double* maximum) const {
    const Variable* var = find_by_id(id);
    if (!var)
        return false;
    if (value)
        *value = var->value_at(t);
    if (minimum)
        *minimum = var->minimum();
    if (maximum)
        *maximum = var->maximum();
    return true;
}

bool VariableTable::set_value(int id, int t, double v) {
    Variable* var = find_by_id(id);
    if (!var || !var->put_value(t, v))
        return false;
    changed_ = true;
    if (id != 0)
        current_id_ = id;
    return true;
}

bool VariableTable::set_current_variable(int id) {
    const Variable* var = find_by_id(id);
    // Headings and hidden entries cannot become current.
    if (!var || !var->has_value())
        return false;
    current_id_ = id;
    return true;
}

bool VariableTable::has_key_frame(int id) const {
    const Variable* var = find_by_id(id);
    return var && var->key_at(time());
}

bool VariableTable::delete_key_frame(int id) {
    Variable* var = find_by_id(id);
    if (!var || !var->delete_key(time()))
        return false;
    changed_ = true;
    return true;
}

bool VariableTable::delete_key_frames_before(int id) {
    Variable* var = find_by_id(id);
    if (!var || !var->delete_keys_before(time()))
        return false;
    changed_ = true;
    return true;
}

bool VariableTable::delete_key_frames_after(int id) {
    Variable* var = find_by_id(id);
    if (!var || !var->delete_keys_after(time()))
        return false;
    changed_ = true;
    return true;
}

bool VariableTable::go_to_next_key_frame(int id) {
    const Variable* var = find_by_id(id);
    const std::optional<int> key = var ? var->next_key(time()) : std::nullopt;
    if (!key)
        return false;
    MoveGlobalTime(Distance(*key, time()));
    return true;
}

bool VariableTable::go_to_previous_key_frame(int id) {
    const Variable* var = find_by_id(id);
    const std::optional<int> key = var ? var->previous_key(time()) : std::nullopt;
    if (!key)
        return false;
    MoveGlobalTime(Distance(*key, time()));
    return true;
}

bool VariableTable::clear_key_frames(int id) {
    Variable* var = find_by_id(id);
    if (!var)
        return false;
    var->clear_keys();
    changed_ = true;
    return true;
}

ResultFlags VariableTable::commit_all() {
    // Checked before committing, since committing clears what it looks at; the answer says whether
    // anything was pending.
    const bool pending = has_pending_changes();
    for (const auto& var : vars_)
        var->commit();
    changed_ = false;
    return pending ? kResultChanged : 0;
}

ResultFlags VariableTable::revert_all() {
    const bool pending = has_pending_changes();
    for (const auto& var : vars_)
        var->revert();
    changed_ = false;
    return pending ? kResultChanged : 0;
}

bool VariableTable::has_pending_changes() const {
    // changed_ also covers edits that leave no key-frame state behind, such as clearing key frames
    // that were all inserted since the last commit.
    if (changed_)
        return true;
    for (const auto& var : vars_)
        if (var->has_uncommitted_changes())
            return true;
    return false;
}

void VariableTable::remove_all() {
    for (const auto& var : vars_)
        var->clear_keys();
    // Both vectors are cleared together so indexes stay aligned.
    vars_.clear();
    ids_.clear();
    changed_ = false;
    current_id_ = 0;
}

ResultFlags VariableTable::SetTime(int t) {
    const ResultFlags flags = UIControl::SetTime(t);
    for (const auto& var : vars_)
        var->set_owner_time(time());
    return flags;
}

int VariableTable::Save(std::FILE* stream) {
    // 1 when every write succeeded, otherwise 0.
    return WriteVariableTable(stream, *this) ? 1 : 0;
}

int VariableTable::Load(std::FILE* stream) {
    // 1 for a clean read, otherwise 0; either way the table ends committed.
    return ReadVariableTable(stream, *this) ? 1 : 0;
}

} // namespace vellum
