/*
 * Resolves macro object names and runs object and built-in commands. A name is tried against the
 * rows of kMacroObjectNames in order, root rows through Find and then item rows through FindIn,
 * and the first row whose resolver gives a value decides; a name no row takes goes to the item's
 * own FindObject. RunObjectCommand sends "!" statements to RunBuiltinCommand, otherwise finds the
 * named object from the context's owner, joins the remaining tokens (variables replaced by their
 * values) into a verb and hands it to the object's MacroCommand. The object sources and the root
 * lookup are process-wide statics set through SetMacroObjectSource and SetRootObjectLookup.
 */
#include "macro/object_commands.h"

#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "macro/macro_context.h"
#include "platform/desktop.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "variables/tempo_grid.h"
#include "variables/var_item.h"

namespace vellum {

namespace {

// String id of the caption of AskUser's dialogs.
constexpr int kIdsQuestion = 302;

std::string Str(std::string_view s) {
    return std::string(s);
}

// --- The table of names --------------------------------------------------------

// What a row gives: nothing when it does not apply (the name goes on to the
// next rules), else the object, which may be none.
using Resolved = std::optional<UIItem*>;

// Built fresh for each row tried; rest is empty for exact rows, and root is null while item rows
// are applied, so only root rows may use it.
struct NameLookup {
    MacroObjects& objects;
    Clip* root;      // the root rows only
    VarItem& item;   // the item the name is looked up in
    std::string_view rest; // what follows a prefix
};

enum class Scope { kRoot, kItem };
enum class Match { kExact, kPrefix };

// resolve is a plain function pointer so the table can be constexpr; the captureless lambdas in
// the table convert to it.
struct ObjectNameRow {
    Scope scope;
    Match match;
    std::string_view name;
    Resolved (*resolve)(const NameLookup& lookup);
};

// Whatever find gives, even null, is a value and so ends the search: a corner name never reaches
// the item rows.
Resolved Corner(const NameLookup& l, int id) {
    return l.root->controls().find(id);
}

// With nothing behind the prefix, the rest of the name is the root's.
Resolved InItem(const NameLookup& l, VarItem* item) {
    // FindIn gives a pointer, so a matching prefix row always decides: "cc.x" with no current clip
    // looks up "x" among the root's item rows and then its FindObject.
    return l.objects.FindIn(item ? *item : *l.root, l.rest);
}

// A function-local static, so the map exists on first use; std::less<> lets find take a
// string_view without building a string.
std::map<std::string, MacroObjectSource, std::less<>>& ObjectSources() {
    static std::map<std::string, MacroObjectSource, std::less<>> sources;
    return sources;
}

Resolved FromSource(const NameLookup& l, std::string_view name) {
    const auto& sources = ObjectSources();
    const auto source = sources.find(name);
    // Gives null rather than none, so "help" without a source, or without a root, denotes no
    // object instead of reaching the item rows.
    if (source == sources.end() || !l.root)
        return nullptr;
    return source->second(*l.root);
}

RootObjectLookup& TheRootObjectLookup() {
    // Null until SetRootObjectLookup installs one.
    static RootObjectLookup lookup = nullptr;
    return lookup;
}

// A rectangle editor by name; with a rest, the named part of it (a handle,
// a button).
Resolved Kept(const NameLookup& l, std::string_view name) {
    RootObjectLookup lookup = TheRootObjectLookup();
    // Unlike the other root rows, a missing lookup or editor gives none, so "r1" then goes on to
    // the item rows and the root's FindObject. "r1." alone has an empty rest and denotes the
    // editor itself.
    UIControl* editor = lookup ? lookup(*l.root, name) : nullptr;
    if (!editor)
        return std::nullopt;
    if (l.rest.empty())
        return editor;
    return editor->FindObject(l.rest);
}

TempoGrid* GridOf(VarItem& item) {
    auto* clip = dynamic_cast<Clip*>(&item);
    // Only clips have a tempo grid; for an effect this is null, and both "mt" rows then give none.
    return clip ? &clip->tempo_grid() : nullptr;
}

// Each scope is scanned top to bottom and the first row that gives a value wins. Exact and prefix
// rows with the same stem, such as "r1" and "r1.", do not overlap, because the prefix includes the
// dot.
constexpr ObjectNameRow kMacroObjectNames[] = {
    // The root clip (the workspace).
    {Scope::kRoot, Match::kExact, "*", [](const NameLookup& l) -> Resolved { return l.root; }},
    {Scope::kRoot, Match::kExact, "nw", [](const NameLookup& l) { return Corner(l, kCornerNorthWest); }},
    {Scope::kRoot, Match::kExact, "ne", [](const NameLookup& l) { return Corner(l, kCornerNorthEast); }},
    {Scope::kRoot, Match::kExact, "sw", [](const NameLookup& l) { return Corner(l, kCornerSouthWest); }},
    {Scope::kRoot, Match::kExact, "se", [](const NameLookup& l) { return Corner(l, kCornerSouthEast); }},
    {Scope::kRoot, Match::kPrefix, "cc.",
     [](const NameLookup& l) { return InItem(l, l.root->current_clip()); }},
    {Scope::kRoot, Match::kPrefix, "cv.",
     [](const NameLookup& l) { return InItem(l, l.root->current_video_effect()); }},
    {Scope::kRoot, Match::kPrefix, "ca.",
     [](const NameLookup& l) { return InItem(l, l.root->current_audio_effect()); }},
    // The info browser.
    {Scope::kRoot, Match::kExact, kMacroHelpObject,
     [](const NameLookup& l) { return FromSource(l, kMacroHelpObject); }},
    {Scope::kRoot, Match::kExact, "r1", [](const NameLookup& l) { return Kept(l, "r1"); }},
    {Scope::kRoot, Match::kExact, "r2", [](const NameLookup& l) { return Kept(l, "r2"); }},
    {Scope::kRoot, Match::kPrefix, "r1.", [](const NameLookup& l) { return Kept(l, "r1"); }},
    {Scope::kRoot, Match::kPrefix, "r2.", [](const NameLookup& l) { return Kept(l, "r2"); }},
    // Every clip and effect.
    {Scope::kItem, Match::kExact, ".", [](const NameLookup& l) -> Resolved { return &l.item; }},
    {Scope::kItem, Match::kExact, "mt",
     [](const NameLookup& l) -> Resolved {
         TempoGrid* grid = GridOf(l.item);
         if (!grid)
             return std::nullopt;
         // The one shared TempoGridObject is pointed at this clip's grid on each lookup, so an
         // object handed out earlier then speaks for the latest clip looked up.
         l.objects.tempo_grid().Attach(grid);
         return &l.objects.tempo_grid();
     }},
    {Scope::kItem, Match::kPrefix, "mt.",
     [](const NameLookup& l) -> Resolved {
         TempoGrid* grid = GridOf(l.item);
         // "mt." with nothing after it gives none, and the name goes on to the item's FindObject.
         if (!grid || l.rest.empty())
             return std::nullopt;
         l.objects.tempo_grid().Attach(grid);
         return l.objects.tempo_grid().FindObject(l.rest);
     }},
    {Scope::kItem, Match::kExact, "prefs",
     [](const NameLookup& l) -> Resolved { return &l.objects.preferences(); }},
    {Scope::kItem, Match::kExact, ".prefs",
     [](const NameLookup& l) -> Resolved { return &l.objects.preferences(); }},
    {Scope::kItem, Match::kExact, "*.prefs",
     [](const NameLookup& l) -> Resolved { return &l.objects.preferences(); }},
};

} // namespace

// Passing null removes the lookup, after which "r1" and "r2" get none from their rows.
void SetRootObjectLookup(RootObjectLookup lookup) { TheRootObjectLookup() = lookup; }

namespace {

Resolved ApplyRows(Scope scope, MacroObjects& objects, Clip* root, VarItem& item,
                   std::string_view name) {
    // A row whose name matches but whose resolver gives none does not stop the loop: "mt" on an
    // effect misses and later rows are still tried.
    for (const ObjectNameRow& row : kMacroObjectNames) {
        if (row.scope != scope)
            continue;
        std::string_view rest;
        if (row.match == Match::kExact) {
            // "." is matched exactly; letters in any case.
            if (!(row.name == "." ? name == "." : EqualsNoCase(name, row.name)))
                continue;
        } else {
            if (!StartsWithNoCase(name, row.name))
                continue;
            // rest is what follows the prefix: "cc.7" against "cc." gives "7".
            rest = name.substr(row.name.size());
        }
        if (Resolved found = row.resolve(NameLookup{objects, root, item, rest}))
            return found;
    }
    return std::nullopt;
}

// --- Built-in commands ---------------------------------------------------------

// A whole number the way "%d" scanning reads one; none when there is none or
// it does not fit.
std::optional<int> ScanInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsMacroSpace(text[i]))
        ++i;
    text.remove_prefix(i);
    // from_chars takes no '+', so one is dropped unless a '-' follows; "+-5" and a lone "+" then
    // fail to parse.
    if (!text.empty() && text[0] == '+' && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range values fail here too, so "99999999999" gives none.
    if (end == text.data() || ec != std::errc())
        return std::nullopt;
    return value;
}

bool Wait(MacroContext& c, const char* command, const std::string_view* args, std::size_t n,
          bool until) {
    if (n != 1) {
        c.Logf("%s requires 1 argument exactly.", command);
        return false;
    }
    const std::optional<int> amount = ScanInt(args[0]);
    if (!amount || *amount < 0) {
        c.Logf("%s is not a positive integral number.", Str(args[0]).c_str());
        return false;
    }
    const MacroEnvironment& env = c.run_state().environment;
    const std::uint32_t target =
        until ? static_cast<std::uint32_t>(*amount) : env.Now() + static_cast<std::uint32_t>(*amount);
    // The difference is read as signed so the wait holds across the 32-bit tick wraparound: Now
    // 0xFFFFFFF0 and target 0x10 differ by -32, and the loop keeps sleeping in steps of 10.
    while (static_cast<std::int32_t>(env.Now() - target) < 0)
        env.Sleep(10);
    return true;
}

bool AskUser(MacroContext& c, std::string_view command, const std::string_view* args,
             std::size_t n, MessageButtons buttons, MessageAnswer preset, std::string* result) {
    if (n == 0) {
        c.Logf("%s requires 2 arguments (minimum).", Str(command).c_str());
        return false;
    }
    MessageBoxRequest request;
    request.caption = StringById(kIdsQuestion);
    // Each argument is followed by a space, so the text ends in one. Appending stops once the text
    // passes kMaxMacroValue, but the argument that crosses it is appended whole.
    for (std::size_t i = 0; i < n && request.text.size() <= kMaxMacroValue; ++i) {
        request.text.append(args[i]);
        request.text += ' ';
    }
    request.kind = MessageKind::Question;
    request.buttons = buttons;
    request.default_answer = preset;
    const MessageAnswer answer = c.run_state().environment.TheDesktop().ShowMessage(request);
    const bool yes_no = buttons == MessageButtons::YesNo;
    // The first button gives "1" and the second "0". The preset only chooses the dialog's default,
    // so "AskUserNoYes" still gives "1" for Yes.
    if (answer == (yes_no ? MessageAnswer::Yes : MessageAnswer::Ok)) {
        *result = "1";
    } else if (answer == (yes_no ? MessageAnswer::No : MessageAnswer::Cancel)) {
        *result = "0";
    } else {
        c.Log("User dialog returned bogus value");
        return false;
    }
    return true;
}

} // namespace

// --- Stand-in objects ----------------------------------------------------------

bool PreferencesObject::MacroCommand(std::string_view verb, std::string* result) {
    // The base control's commands come first; only what it refuses reaches the preference
    // handling.
    if (UIControl::MacroCommand(verb, result))
        return true;
    if (result)
        result->clear();
    const std::vector<std::string> words = SplitWords(verb, kMaxMacroWords);
    Option* option = Preferences().layout().Find(kIdsShowStatusMessages);
    // Only the ShowStatusMessages option is handled: words[0] is the action and words[1] the
    // option's name, both in any letter case.
    if (!option || words.size() < 2 || !EqualsNoCase(words[1], "ShowStatusMessages"))
        return false;
    // Both get and set give the value held before the command. set takes "true", "yes" or "1" as
    // on and anything else as off: "set ShowStatusMessages no" on a set option turns it off and
    // gives "1".
    const std::string current = option->number ? "1" : "0";
    if (words.size() == 2 && EqualsNoCase(words[0], "get")) {
        if (result)
            *result = current;
        return true;
    }
    if (words.size() == 3 && EqualsNoCase(words[0], "set")) {
        const std::string& value = words[2];
        option->number = EqualsNoCase(value, "true") || EqualsNoCase(value, "yes") || value == "1";
        Preferences().OptionChanged(Preferences().layout(), *option);
        if (result)
            *result = current;
        return true;
    }
    return false;
}

TempoGridObject::TempoGridObject() {
    // The fields take these ids in array order and have this object as their parent; the array
    // must stay as long as fields_.
    const int ids[] = {kTempoFieldBeatsPerMinute, kTempoFieldUnitsPerBar, kTempoFieldUnitSize,
                       kTempoFieldQuantize};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].SetID(ids[i]);
        fields_[i].set_parent(this);
    }
}

UIItem* TempoGridObject::FindObject(std::string_view name) {
    // A name that does not parse to an id, or whose id none of the four fields has, gives null.
    const std::optional<int> id = ParseNameId(name);
    if (!id)
        return nullptr;
    for (UIControl& field : fields_)
        if (field.GetID() == *id)
            return &field;
    return nullptr;
}

// --- Names ---------------------------------------------------------------------

void SetMacroObjectSource(std::string_view name, MacroObjectSource source) {
    auto& sources = ObjectSources();
    // An empty std::function removes the row's source; erasing through find avoids building a
    // string for the key.
    if (source)
        sources.insert_or_assign(std::string(name), std::move(source));
    else if (const auto found = sources.find(name); found != sources.end())
        sources.erase(found);
}

UIItem* MacroObjects::Find(Clip& root, std::string_view name) {
    // An empty name denotes nothing; otherwise root rows come first, then the root's item rows and
    // its own FindObject.
    if (name.empty())
        return nullptr;
    if (Resolved found = ApplyRows(Scope::kRoot, *this, &root, root, name))
        return *found;
    return FindIn(root, name);
}

UIItem* MacroObjects::FindIn(VarItem& item, std::string_view name) {
    if (name.empty())
        return nullptr;
    // Item rows are applied with a null root, which none of them uses.
    if (Resolved found = ApplyRows(Scope::kItem, *this, nullptr, item, name))
        return *found;
    return item.FindObject(name);
}

// --- Commands ------------------------------------------------------------------

bool RunBuiltinCommand(MacroContext& c, const std::string_view* t, std::size_t n,
                       std::string* result) {
    const std::string_view command = t[0];
    const std::string_view* args = t + 1;
    // count is the number of arguments after the command; RunObjectCommand passes at least one
    // token after "!".
    const std::size_t count = n - 1;
    if (EqualsNoCase(command, "MilliTicksGet")) {
        *result = std::to_string(static_cast<std::int32_t>(c.run_state().environment.Now()));
        return true;
    }
    if (EqualsNoCase(command, "MilliTicksWait"))
        return Wait(c, "MilliTicksWait", args, count, false);
    if (EqualsNoCase(command, "MilliTicksWaitFor"))
        return Wait(c, "MilliTicksWaitFor", args, count, true);
    if (EqualsNoCase(command, "AskUserOkCancel"))
        return AskUser(c, command, args, count, MessageButtons::OkCancel, MessageAnswer::Ok, result);
    if (EqualsNoCase(command, "AskUserCancelOk"))
        return AskUser(c, command, args, count, MessageButtons::OkCancel, MessageAnswer::Cancel,
                       result);
    if (EqualsNoCase(command, "AskUserYesNo"))
        return AskUser(c, command, args, count, MessageButtons::YesNo, MessageAnswer::Yes, result);
    if (EqualsNoCase(command, "AskUserNoYes"))
        return AskUser(c, command, args, count, MessageButtons::YesNo, MessageAnswer::No, result);
    c.Logf("Undefined Macro command (!) \"%s\".", Str(command).c_str());
    return false;
}

bool RunObjectCommand(MacroContext& c, const std::string_view* t, std::size_t n,
                      std::string* result) {
    // A lone "!" has no command after it and goes on to the object lookup.
    if (n >= 2 && t[0] == "!")
        return RunBuiltinCommand(c, t + 1, n - 1, result);
    // Without an owner clip no name resolves, and the statement fails.
    UIItem* found = c.owner() ? c.run_state().objects->Find(*c.owner(), t[0]) : nullptr;
    if (!found) {
        c.Logf("Unable to find object \"%s\"...", Str(t[0]).c_str());
        return false;
    }
    std::vector<std::string> words;
    words.reserve(n);
    // A token after the name that names a variable is replaced by the variable's value; any other
    // token is taken as written.
    for (std::size_t i = 1; i < n; ++i) {
        const MacroContext::MacroVariable* v = c.FindVariable(t[i]);
        words.push_back(v ? v->value : Str(t[i]));
    }
    const std::vector<std::string_view> views(words.begin(), words.end());
    const std::string verb = JoinWithSpaces(views);
    c.Logf("Commanding object \"%s\" to \"%s\".", Str(t[0]).c_str(), verb.c_str());
    // result must not be null here; it is cleared so the object's answer starts empty.
    result->clear();
    auto* control = dynamic_cast<UIControl*>(found);
    // An object that is not a UIControl takes no commands and fails like a refused command.
    const bool ok = control && control->MacroCommand(verb, result);
    if (ok) {
        *result = Bounded(*result);
        c.Logf("Object command returned \"%s\".", result->c_str());
    } else {
        c.Logf("Failure of command \"%s\"...", verb.c_str());
    }
    return ok;
}

} // namespace vellum
