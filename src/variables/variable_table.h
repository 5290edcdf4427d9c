#pragma once
// The variables of one settings-bearing object (a clip or an effect), in
// registration order, with the owner's current time.
//
// Variables are registered when the owner is built; a project only restores
// their key frames. Everything at run time addresses a variable by its id; the
// symbolic name (matched without regard to ASCII case) is what project files
// and macros use. An unknown id is not an error: the call reports failure or
// answers 0 and changes nothing.
//
// Variables keep the owner as their parent item (their changes mark the
// owner's chain), but the owner reaches them through this table, never through
// its child list, so emptying the table leaves nothing pointing at them.

#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "item/item.h"
#include "variables/variable.h"
#include "variables/variable_desc.h"

namespace vellum {

class VariableTable : public UIControl {
public:
    static constexpr int kMaxVariables = 128;

    explicit VariableTable(UIItem* owner = nullptr);
    ~VariableTable() override;

    // Appends a variable unless one of that name exists or the table is full;
    // either way an entry of that name then takes the colours and flags given,
    // and becomes the current variable when it holds a value. Answers the
    // entry, or none when the table was full (or the name too long to store).
    Variable* register_variable(std::string_view name, int id, double minimum, double maximum,
                                double default_value, ColorRef colour, ColorRef colour2,
                                std::uint32_t flags);
    Variable* register_variable(const VariableDesc& desc);
    void register_group(std::span<const VariableDesc> group);

    int count() const { return static_cast<int>(vars_.size()); }
    Variable* at(int index) const;
    Variable* find(std::string_view name) const;
    Variable* find_by_id(int id) const;

    // Values at time t (or at the owner's current time), clamped; 0 for an
    // unknown id.
    double value(int id, int t) const;
    double value(int id) const;
    bool value_and_range(int id, int t, double* value, double* minimum, double* maximum) const;
    // Sets the value at t and makes `id` the current variable. False for an
    // unknown id or a value the curve cannot take.
    bool set_value(int id, int t, double v);

    // At the owner's current time, on one variable.
    bool has_key_frame(int id) const;
    bool delete_key_frame(int id);
    bool delete_key_frames_before(int id);
    bool delete_key_frames_after(int id);
    // Move the owner's time to the variable's next (previous) key frame.
    bool go_to_next_key_frame(int id);
    bool go_to_previous_key_frame(int id);
    bool clear_key_frames(int id);

    // Close the edit step of every variable. Both answer kResultChanged when
    // something was pending, else 0.
    ResultFlags commit_all();
    ResultFlags revert_all();
    bool has_pending_changes() const;
    // Drops every variable (the owner is going away or starting over).
    void remove_all();

    bool changed() const { return changed_; }
    int current_variable_id() const { return current_id_; }
    // Makes a value-bearing variable the current one (the row a user picked);
    // false, with nothing changed, for an unknown id or an entry without a value.
    bool set_current_variable(int id);

    // The owner's local time, handed to every variable.
    ResultFlags SetTime(int t) override;

    // The stored form (variable_store.h).
    int Save(std::FILE* stream) override;
    int Load(std::FILE* stream) override;

private:
    UIItem* owner() { return parent() ? parent() : this; }

    std::vector<std::unique_ptr<Variable>> vars_;
    // The ids side by side: the renderer looks variables up by id for every
    // frame, and a scan of 128 ints beats chasing 128 pointers.
    std::vector<int> ids_;
    bool changed_ = false;
    int current_id_ = 0;
};

} // namespace vellum
