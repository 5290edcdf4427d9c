#pragma once
// What a macro statement reaches outside the interpreter: the built-in
// commands after "!" and the program's objects by name.
//
// Names resolve through one table (kMacroObjectNames in the .cpp): rows for
// the root clip ("*", the corner items, the prefixes "cc.", "cv.", "ca.",
// whose rest is looked up in the selected clip or current effect, or in the
// root itself while there is none) and rows that every clip and effect answers ("mt", the tempo grid's
// fields, "prefs"); what no row takes goes to the item's own FindObject
// (children by id, variables, the parameters panel). An object that joins
// later (the info browser, the rectangle editors) adds its row there; one
// that lives in a layer above this one gives its row the object through
// SetMacroObjectSource.
//
// Objects that are not items of the tree (the preference store, a clip's
// tempo grid) are answered by small stand-in controls that MacroObjects
// keeps for the run.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "item/item.h"

namespace vellum {

class Clip;
class MacroContext;
class TempoGrid;
class VarItem;

// The tempo grid's value fields, by the string ids of their captions.
inline constexpr int kTempoFieldBeatsPerMinute = 336;
inline constexpr int kTempoFieldUnitsPerBar = 337;
inline constexpr int kTempoFieldUnitSize = 338;
inline constexpr int kTempoFieldQuantize = 339;
// The workspace's corner items.
inline constexpr int kCornerNorthWest = 497;
inline constexpr int kCornerNorthEast = 498;
inline constexpr int kCornerSouthWest = 499;
inline constexpr int kCornerSouthEast = 500;

// The preference store as a macro object: "get ShowStatusMessages" and
// "set ShowStatusMessages <value>".
class PreferencesObject : public UIControl {
public:
    bool MacroCommand(std::string_view verb, std::string* result) override;
};

// A clip's tempo grid; its four value fields answer by their ids.
class TempoGridObject : public UIControl {
public:
    TempoGridObject();
    void Attach(TempoGrid* grid) { grid_ = grid; }
    TempoGrid* grid() const { return grid_; }
    UIItem* FindObject(std::string_view name) override;

private:
    TempoGrid* grid_ = nullptr;
    std::array<UIControl, 4> fields_;
};

// The objects of layers above the macros (the program's info browser as
// "help"): the row of that name asks the source for the root's object. A
// name without a source (a run without a window) denotes no object.
using MacroObjectSource = std::function<UIItem*(Clip& root)>;
inline constexpr char kMacroHelpObject[] = "help";
// Sets (or, with an empty source, removes) the source of a row's object;
// interface thread, before macros run.
void SetMacroObjectSource(std::string_view name, MacroObjectSource source);

class MacroObjects {
public:
    // The object a name denotes from the root clip, or none.
    UIItem* Find(Clip& root, std::string_view name);
    // The rules every clip and effect answers, for a name inside `item`.
    UIItem* FindIn(VarItem& item, std::string_view name);

    PreferencesObject& preferences() { return preferences_; }
    TempoGridObject& tempo_grid() { return tempo_grid_; }

private:
    PreferencesObject preferences_;
    TempoGridObject tempo_grid_;
};

// Objects a higher layer keeps beside the root (the rectangle editors "r1"
// and "r2"): the table's rows for them ask this lookup, which that layer
// installs. None answers none.
using RootObjectLookup = UIControl* (*)(Clip& root, std::string_view name);
void SetRootObjectLookup(RootObjectLookup lookup);

// A statement that is neither a keyword statement nor a function: "!" and a
// built-in command, or an object name and a verb. Logs through the context.
bool RunObjectCommand(MacroContext& context, const std::string_view* tokens, std::size_t count,
                      std::string* result);

// The built-in command t0 with its arguments (the tokens after "!").
bool RunBuiltinCommand(MacroContext& context, const std::string_view* tokens, std::size_t count,
                       std::string* result);

} // namespace vellum
