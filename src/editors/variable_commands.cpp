/*
 * Runs the commands that exchange key-framed curves between a process-wide clipboard variable and
 * the current clip's current variable, and keeps the named variable sets. CurveMenu offers only
 * the commands whose inputs exist, and RunCurveCommand runs the chosen one. It commits the
 * clipboard after any change, and lets the clip report a change only for edits to the clip's own
 * variable, made while an OwnerEdit on that clip is held.
 */
#include "editors/variable_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "compose/audio_envelope.h"
#include "editors/edit_gate.h"
#include "platform/text.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "ui/popup_menu.h"
#include "variables/curve_ops.h"
#include "variables/registrations.h"

namespace vellum {

namespace {

// The clipboard is no registered setting of anything; its id is that of
// its caption.
constexpr VariableDesc kClipboardDesc{"IDS_VARCLIPBOARD", kCmdVariableClipboard, 0, 1, 0};

// The variable the curve commands exchange with: the current clip's current
// variable, when it holds a value.
Variable* CurrentVariable(Clip* clip) {
    // No clip, no variable with the current id, or a variable without a value all give null, and
    // the commands that need a variable then do nothing.
    if (!clip)
        return nullptr;
    Variable* var = clip->variables().find_by_id(clip->variables().current_variable_id());
    return var && var->has_value() ? var : nullptr;
}

// Narrows a 64-bit sum to int, pinning it at the int limits instead of wrapping; LocalEnd uses it
// so a large offset plus length stays at the int maximum.
int Saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Where the clip's content runs in its own time: from its offset over its
// length.
int LocalBegin(const Clip& clip) { return clip.offset(); }
int LocalEnd(const Clip& clip) {
    return Saturate(std::int64_t{clip.offset()} + clip.GetLength());
}

} // namespace

CurveClipboard::CurveClipboard() : variable_(kClipboardDesc) {}

int GlobalShift(const UIItem& item) {
    // Each level that has a parent adds its start minus its offset; the root adds nothing. An item
    // at start 1000 and offset 200, whose parent at start 500 and offset 0 is a child of the root,
    // gets 800 + 500 = 1300.
    std::int64_t shift = 0;
    for (const UIItem* up = &item; up->parent(); up = up->parent())
        shift += std::int64_t{up->GetStart()} - up->offset();
    return Saturate(shift);
}

bool StretchCurveOnto(const Variable& clipboard, Variable& target, int begin, int end) {
    const int count = clipboard.key_count();
    // Needs keys, end not before begin, and a clipboard range of nonzero width, because the value
    // mapping divides by cmax - cmin.
    if (count == 0 || end < begin || !(clipboard.maximum() > clipboard.minimum()))
        return false;
    const std::vector<KeyFrame> keys(clipboard.keys().begin(), clipboard.keys().end());
    const double first = keys.front().time, last = keys.back().time;
    const double cmin = clipboard.minimum(), cmax = clipboard.maximum();
    const double tmin = target.minimum(), tmax = target.maximum();
    target.clear_keys();
    // Maps a clipboard value linearly onto the target's range: with clipboard range [0, 1] and
    // target range [0, 100], 0.5 becomes 50.
    auto value = [&](double v) { return tmin + (clipboard.clamp(v) - cmin) * (tmax - tmin) / (cmax - cmin); };
    // A single key, or keys all at one time, cannot be stretched: the first value goes at begin
    // and the last at end, or only one key when begin equals end.
    if (count == 1 || last == first) {
        target.set_key(begin, value(keys.front().value));
        if (end != begin)
            target.set_key(end, value(keys.back().value));
        return true;
    }
    const double span = static_cast<double>(end) - begin;
    for (const KeyFrame& key : keys) {
        // Key times stretch linearly from [first, last] onto [begin, end] and truncate to whole
        // ms: keys at 0 and 1000 placed onto 200..400 put the key at 500 on 300.
        const double t = begin + (key.time - first) * span / (last - first);
        target.set_key(static_cast<int>(std::trunc(t)), value(key.value));
    }
    return true;
}

bool ResetClipTime(Clip& clip) {
    const ClipMedia* media = clip.media();
    if (!media || (!media->has_audio() && !media->has_video()))
        return false;
    Variable* mapper = clip.variables().find_by_id(kClipTimeMapper.id);
    const int duration = media->duration_ms();
    // Media of no length has nothing to map (and a mapper over no time
    // would be one key frame, not a ramp).
    if (!mapper || duration <= 0)
        return false;
    OwnerEdit edit(&clip);
    // The mapper becomes a straight ramp from 0 at time 0 to 1 at the media's duration.
    mapper->clear_keys();
    mapper->set_key(0, 0.0);
    mapper->set_key(duration, 1.0);
    return true;
}

Menu CurveMenu(const CurveClipboard& clipboard, const Clip* current) {
    PopupMenuList menu;
    const bool keys = clipboard.has_keys();
    const bool variable = CurrentVariable(const_cast<Clip*>(current)) != nullptr;
    // Each group appears only when what it acts on exists: curve edits need clipboard keys, the
    // envelope needs audio in the current clip, and the exchanges need a current variable.
    if (keys) {
        menu.AddMenuItem(kCmdInvertCurve);
        menu.AddMenuItem(kCmdFullRangeCurve);
    }
    if (current && current->has_audio()) {
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kCmdGetAudioEnvelope);
    }
    if (keys) {
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kCmdForwardRelease);
        menu.AddMenuItem(kCmdBackwardRelease);
        menu.AddMenuItem(kCmdBidirectionalRelease);
    }
    if (variable) {
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kCmdGetVariableFrom);
        if (keys) {
            menu.AddMenuItem(kCmdPutVariableTo);
            menu.AddMenuItem(kCmdUseCurveStartToEnd);
        }
        menu.AddMenuItem(kCmdUseValueStartToEnd);
        menu.AddMenuItem(kCmdResetEnvelope);
    }
    return menu.Build();
}

bool RunCurveCommand(int command_id, CurveClipboard& clipboard, Clip& root,
                     ResultFlags* out_flags, int release_ms) {
    ResultFlags flags = 0;
    Variable& board = clipboard.variable();
    Clip* clip = root.current_clip();
    Variable* var = CurrentVariable(clip);
    bool changed = false;
    switch (command_id) {
    case kCmdVariableClipboard: {
        const int chosen = CurrentDesktop().ShowPopupMenu(CurveMenu(clipboard, clip));
        // A chosen command runs through this same function; nothing chosen (0) or the clipboard
        // command itself ends here, so the menu cannot reopen itself.
        if (chosen && chosen != kCmdVariableClipboard)
            return RunCurveCommand(chosen, clipboard, root, out_flags, release_ms);
        break;
    }
    // The curve edits of the clipboard itself: nothing a render reads.
    case kCmdInvertCurve:
        changed = mirror(board);
        break;
    case kCmdFullRangeCurve:
        changed = board.key_count() > 0 && FullRange(board);
        break;
    case kCmdForwardRelease:
        changed = ForwardRelease(board, release_ms);
        break;
    case kCmdBackwardRelease:
        changed = BackwardRelease(board, release_ms);
        break;
    case kCmdBidirectionalRelease:
        changed = BidirectionalRelease(board, release_ms);
        break;
    case kCmdGetAudioEnvelope:
        flags = GetAudioEnvelope(root, board);
        break;
    case kCmdGetVariableFrom:
        // Copies into the clipboard with the clip's GlobalShift; the put below uses the negated
        // shift, widened to 64 bits so negating the int minimum cannot overflow.
        changed = var && CopyRescaled(*var, board, GlobalShift(*clip));
        break;
    // The exchanges that change a clip take the gate.
    case kCmdPutVariableTo:
        if (var && clipboard.has_keys()) {
            OwnerEdit edit(clip);
            changed = CopyRescaled(board, *var, Saturate(-std::int64_t{GlobalShift(*clip)}));
        }
        break;
    case kCmdUseCurveStartToEnd:
        if (var && clipboard.has_keys()) {
            OwnerEdit edit(clip);
            changed = StretchCurveOnto(board, *var, LocalBegin(*clip), LocalEnd(*clip));
        }
        break;
    case kCmdUseValueStartToEnd:
        if (var) {
            OwnerEdit edit(clip);
            // The value at the clip's current time is read before the keys are cleared, then held
            // flat from the content's begin to its end, as one key when the two coincide.
            const double now = var->value_at(clip->time());
            var->clear_keys();
            var->set_key(LocalBegin(*clip), now);
            if (LocalEnd(*clip) != LocalBegin(*clip))
                var->set_key(LocalEnd(*clip), now);
            changed = true;
        }
        break;
    case kCmdResetEnvelope:
        if (var && var->key_count() > 0) {
            OwnerEdit edit(clip);
            var->clear_keys();
            changed = true;
        }
        break;
    default:
        if (out_flags)
            *out_flags = 0;
        return false;
    }
    if (changed) {
        // The clipboard is never undone on its own: its edits are final.
        board.commit();
        // Only these four change the clip, so only they go through the clip's HandleResult;
        // clipboard-only edits report just kResultHandled.
        const bool clip_changed = command_id == kCmdPutVariableTo ||
                                  command_id == kCmdUseCurveStartToEnd ||
                                  command_id == kCmdUseValueStartToEnd ||
                                  command_id == kCmdResetEnvelope;
        flags |= clip_changed ? clip->HandleResult(kResultChanged) : kResultHandled;
    } else if (command_id == kCmdGetAudioEnvelope && flags) {
        board.commit();
    }
    if (out_flags)
        *out_flags = flags;
    return true;
}

// --- Variable sets ------------------------------------------------------------

bool VariableSets::Add(int set_id, std::string_view name) {
    // Names compare without case, so "Blur" and "blur" count as one; an unknown set id, an empty
    // name, a duplicate or a set already at kMaxNames adds nothing.
    if (!IsVariableSetId(set_id) || name.empty() || Contains(set_id, name))
        return false;
    std::vector<std::string>& set = sets_[set_id - kVariableSetFirst];
    if (set.size() >= kMaxNames)
        return false;
    set.emplace_back(name);
    return true;
}

bool VariableSets::Remove(int set_id, std::string_view name) {
    if (!IsVariableSetId(set_id))
        return false;
    std::vector<std::string>& set = sets_[set_id - kVariableSetFirst];
    // Only the first case-insensitive match is erased.
    const auto it = std::find_if(set.begin(), set.end(),
                                 [&](const std::string& n) { return EqualsNoCase(n, name); });
    if (it == set.end())
        return false;
    set.erase(it);
    return true;
}

bool VariableSets::Contains(int set_id, std::string_view name) const {
    if (!IsVariableSetId(set_id))
        return false;
    const std::vector<std::string>& set = sets_[set_id - kVariableSetFirst];
    return std::any_of(set.begin(), set.end(),
                       [&](const std::string& n) { return EqualsNoCase(n, name); });
}

const std::vector<std::string>& VariableSets::names(int set_id) const {
    // An unknown set id gets a shared empty list, so callers can iterate without checking the id.
    static const std::vector<std::string> kNone;
    return IsVariableSetId(set_id) ? sets_[set_id - kVariableSetFirst] : kNone;
}

void VariableSets::Clear() {
    for (auto& set : sets_)
        set.clear();
}

// One function-local static serves the whole process and is built on first use.
VariableSets& TheVariableSets() {
    static VariableSets sets;
    return sets;
}

} // namespace vellum
