#pragma once
// The commands that move whole curves: between the workspace's clipboard
// variable and the current clip's current variable, and the curve edits on
// the clipboard itself (invert, full range, the releases, the audio
// envelope). Also the clip-time reset of an imported clip, and the ten
// variable sets of the parameters panel.
//
// Curves cross between a clip and the clipboard in the root's time: a curve
// taken from a clip that starts at 5 s and put into one that starts at 8 s
// plays 3 s later, where the second clip is. Values are rescaled from the
// range of the variable they come from to the range of the one they go to,
// so the clipboard (0..1) holds a curve's shape whatever its units.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "item/item.h"
#include "platform/desktop.h"
#include "variables/variable.h"

namespace vellum {

class Clip;

// Command ids (string ids of their captions).
inline constexpr int kCmdVariableClipboard = 169;
inline constexpr int kCmdGetVariableFrom = 170;
inline constexpr int kCmdPutVariableTo = 171;
inline constexpr int kCmdInvertCurve = 174;
inline constexpr int kCmdForwardRelease = 177;
inline constexpr int kCmdBackwardRelease = 178;
inline constexpr int kCmdBidirectionalRelease = 179;
inline constexpr int kCmdFullRangeCurve = 180;
inline constexpr int kCmdResetEnvelope = 208;
inline constexpr int kCmdUseValueStartToEnd = 225;
inline constexpr int kCmdUseCurveStartToEnd = 265;

// The release time the arrangement window's menus pass: a fall of the
// whole range takes this long.
inline constexpr int kDefaultReleaseMs = 500;

// The workspace's clipboard variable: one curve on the range 0..1.
class CurveClipboard {
public:
    CurveClipboard();
    Variable& variable() { return variable_; }
    const Variable& variable() const { return variable_; }
    bool has_keys() const { return variable_.key_count() > 0; }

private:
    Variable variable_;
};

// The clipboard's menu for the root's current clip: the curve edits while
// the clipboard holds key frames, the audio envelope when the clip has
// sound, and the exchanges with the clip's current variable.
Menu CurveMenu(const CurveClipboard& clipboard, const Clip* current);

// Runs one of the commands above on the root's current clip and its current
// variable. False for an id that is not one of them; `out_flags` gets the
// flags for HandleResult (0 when nothing changed).
bool RunCurveCommand(int command_id, CurveClipboard& clipboard, Clip& root,
                     ResultFlags* out_flags, int release_ms = kDefaultReleaseMs);

// How many milliseconds of the root's time lie before the item's local 0:
// global = local + shift.
int GlobalShift(const UIItem& item);

// The key frames of the clipboard stretched over [begin, end] of `target`'s
// time and rescaled onto its range. False when the clipboard is empty or
// the span is empty; `target` is left alone then.
bool StretchCurveOnto(const Variable& clipboard, Variable& target, int begin, int end);

// An imported clip plays its media once, from start to end, over the
// media's own length: the time mapper goes from (0, 0.0) to (duration, 1.0).
// False (nothing changed) for a clip without video or sound media, without
// a time mapper, or whose media has no length. (Opening media sets the same
// curve; this is the command's way back to it.)
bool ResetClipTime(Clip& clip);

// --- Variable sets ------------------------------------------------------------

// The group selector's sets "Variable Set 1" to "Variable Set 10": lists of
// variables the user gathered, by symbolic name, so a set shows the same
// settings on every clip and effect that has them.
inline constexpr int kVariableSetFirst = 694;
inline constexpr int kVariableSetCount = 10;
inline constexpr bool IsVariableSetId(int id) {
    return id >= kVariableSetFirst && id < kVariableSetFirst + kVariableSetCount;
}

class VariableSets {
public:
    static constexpr std::size_t kMaxNames = 128;

    // False for a set id out of range, a name already in it or a full set.
    bool Add(int set_id, std::string_view name);
    bool Remove(int set_id, std::string_view name);
    bool Contains(int set_id, std::string_view name) const;
    const std::vector<std::string>& names(int set_id) const;
    void Clear();

private:
    std::array<std::vector<std::string>, kVariableSetCount> sets_;
};

VariableSets& TheVariableSets();

} // namespace vellum
