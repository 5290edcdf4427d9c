#pragma once
// A named, bounded real setting that changes over time through key frames.
//
// The curve: key frames sorted by strictly increasing time. Before the first
// key frame the curve holds the first value, after the last it holds the last;
// between two it interpolates linearly, or holds the earlier value when the
// variable has the hold flag. Without key frames it is the default. Values are
// stored as set and clamped to [minimum, maximum] whenever they are read.
//
// Edits happen in steps: key frames set or changed since the last commit()
// remember what they were, so revert() puts back exactly the committed curve.
// The variable is also a control item of its owner, answering the text
// commands "GetValue" and "SetValue".

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "item/item.h"
#include "variables/key_frame.h"
#include "variables/variable_desc.h"

namespace vellum {

class Variable : public UIControl {
public:
    static constexpr int kGrowthStep = 100; // key-frame records added per growth
    static constexpr std::size_t kMaxNameBytes =
        255; // the stored name field holds 256 with its NUL
    static constexpr std::size_t kMaxCommandWords = 16;

    Variable() = default;
    explicit Variable(const VariableDesc& desc);
    ~Variable() override;

    // --- Descriptor ---
    const std::string& name() const { return name_; }
    int id() const { return id_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double default_value() const { return default_; }
    std::uint32_t flags() const { return flags_; }
    void set_flags(std::uint32_t flags) { flags_ = flags; }
    ColorRef colour() const { return colour_; }
    ColorRef colour2() const { return colour2_; }
    void set_colours(ColorRef colour, ColorRef colour2) {
        colour_ = colour;
        colour2_ = colour2;
    }
    // The caption of the id from the string table, or the symbolic name when
    // the table has no text for it; taken when the variable is made.
    const std::string& display_name() const { return display_name_; }

    bool has_value() const { return (flags_ & kVarNoValue) == 0; }
    bool is_heading() const { return (flags_ & kVarHeading) != 0; }

    // The maximum when above it, else the minimum when below it (the maximum is
    // tested first, which decides the outcome for inverted bounds). A NaN,
    // which compares with nothing, reads as the default clamped.
    double clamp(double v) const;

    // --- Key frames ---
    int key_count() const { return count_; }
    int capacity() const { return capacity_; }
    std::span<const KeyFrame> keys() const {
        return {keys_.get(), static_cast<std::size_t>(count_)};
    }
    bool keys_dirty() const { return keys_dirty_; }

    // The curve at t, clamped. Never allocates.
    double value_at(int t) const;

    // Puts v on the curve at t: changes the key frame at t, or inserts one. A
    // single-value variable changes its one key frame whatever t is and then
    // answers false, since the curve has no key frame at t. Also false, with
    // nothing changed, when the array cannot grow or v is not finite.
    bool set_key(int t, double v);
    // The same edit, answering whether the curve took the value at all (also
    // true for a single-value variable): what a user's "set this value" needs.
    bool put_value(int t, double v);

    bool key_at(int t) const;
    bool delete_key(int t);
    // Keep the key frame at t and drop every earlier (later) one; nothing
    // happens unless a key frame lies exactly at t. True when any was removed.
    bool delete_keys_before(int t);
    bool delete_keys_after(int t);
    void clear_keys();

    // The last key frame strictly before t / the first strictly after t.
    std::optional<int> previous_key(int t) const;
    std::optional<int> next_key(int t) const;

    // Close the edit step: keep every change, or put back the committed curve
    // (changed values restored, inserted key frames removed, removed ones
    // returned).
    void commit();
    void revert();
    bool has_uncommitted_changes() const;

    // Changes the value of key frame `index` as part of the open edit step
    // (used by the whole-curve operations): the committed value is saved first
    // and the dirty flag set.
    void edit_key_value(int index, double v);

    // Grows the array ahead of a known number of key frames (a loader that has
    // checked the count against its stream), keeping the growth step.
    bool reserve_keys(int count);

    // --- Item ---
    // Variables read at their owner's current time, which the table hands down.
    void set_owner_time(int t) { set_current_time(t); }
    // "GetValue" and "SetValue" after the base verbs.
    bool MacroCommand(std::string_view verb, std::string* result) override;
    // The row's own steps: "Next Key Frame Value" (610) and "Previous Key
    // Frame Value" (611) move the owner's time to this variable's next or
    // previous key frame (0x080), or answer 0 when there is none. Other ids
    // go to the control.
    bool Command(MainWindow* owner, int command_id, ResultFlags* out_flags) override;

private:
    struct Search {
        int index;
        bool exact;
    };
    enum class Stored { kNothing, kAtTime, kElsewhere };
    Search search(int t) const;
    Stored store(int t, double v);
    bool make_room();
    void change_key(KeyFrame& key, double v);
    void remove_range(int first, int last); // [first, last)
    void mark_changed_up_chain();

    std::string name_;
    std::string display_name_;
    int id_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double default_ = 0;
    std::uint32_t flags_ = 0;
    ColorRef colour_ = kNoColor;
    ColorRef colour2_ = kCurveSecondDefault;

    std::unique_ptr<KeyFrame[]> keys_;
    int count_ = 0;
    int capacity_ = 0;
    bool keys_dirty_ = false;
    // Committed key frames removed in the open edit step, as they were at the
    // last commit; revert() puts them back.
    std::vector<KeyFrame> removed_committed_;
};

} // namespace vellum
