#pragma once
// The item that carries variables: the base of every clip and every effect.
//
// A VarItem owns its parameter set (a VariableTable, registered as its child)
// and keeps a list of up to 256 registered children that it does not own. The
// parameter set follows the item's local time, so variables read "now" at the
// item's current time. The item's id lives in its parameter set.
//
// Operations 29..43 continue the control operations of item.h in this order.

#include <optional>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "item/item.h"
#include "variables/variable_table.h"

namespace vellum {

// What the interface panel member keeps for Apply and Undo: six values saved at
// the last Apply. The panel control itself joins later and takes this over.
struct PanelValues {
    std::array<double, 6> values{};
    friend bool operator==(const PanelValues&, const PanelValues&) = default;
};

struct PanelState {
    PanelValues current;
    PanelValues saved;

    bool has_pending_changes() const { return !(current == saved); }
    ResultFlags apply() {
        const bool pending = has_pending_changes();
        saved = current;
        return pending ? kResultChanged : 0;
    }
    ResultFlags undo() {
        const bool pending = has_pending_changes();
        current = saved;
        return pending ? kResultChanged : 0;
    }
};

// A decimal id as names carry them: digits, optionally after one "#";
// none for anything else or more than nine digits.
std::optional<int> ParseNameId(std::string_view name);

// A value saturated into the range of int (fractions truncated).
int ClampToInt(double v);

class VarItem : public UIControl {
public:
    static constexpr int kMaxChildren = 256;

    VarItem();
    ~VarItem() override;

    int AddChild(UIItem* item) override;
    ResultFlags SetTime(int t) override;
    void SetID(int id) override;
    int GetID() const override;
    // "GetID", "GetType" and the time verbs "GetTime", "GetPosition",
    // "GetSize", "GetOffset" and "SetTime <seconds>" (times in seconds, %f).
    bool MacroCommand(std::string_view verb, std::string* result) override;
    // "." is the item; "#n" or "n" the first child with id n; then a variable
    // by name (with or without its "IDS_" prefix) or by id; then the parameter
    // set's own names.
    UIItem* FindObject(std::string_view name) override;

    // 29..43
    // Moves where the content begins while its end stays on the parent's line.
    virtual ResultFlags SetOffset(int new_offset);
    virtual int GetOffset() const;
    virtual bool GetValue(int id, double* value, double* minimum, double* maximum);
    virtual ResultFlags SetValueAt(double value, int id);
    virtual ResultFlags SetValue(int id, double value);
    virtual bool IsKeyFrame(int id);
    virtual ResultFlags DeleteKeyFrame(int id);
    virtual ResultFlags DeletePreviousValues(int id);
    virtual ResultFlags DeleteFollowingValues(int id);
    virtual ResultFlags GoToNextKeyFrame(int id);
    virtual ResultFlags GoToPreviousKeyFrame(int id);
    virtual bool Reserved40();
    virtual ResultFlags Apply();
    virtual ResultFlags Undo();
    virtual bool HasPendingChanges() const;

    VariableTable& variables() { return variables_; }
    const VariableTable& variables() const { return variables_; }
    PanelState& panel() { return panel_; }

    int child_count() const { return child_count_; }
    UIItem* child(int index) const;

private:
    // A variable with a key frame exactly at the current time, or none.
    Variable* keyed_variable(int id);

    VariableTable variables_;
    PanelState panel_;
    std::array<UIItem*, kMaxChildren> children_{};
    int child_count_ = 0;
};

} // namespace vellum
