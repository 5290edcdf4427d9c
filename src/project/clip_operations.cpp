// The clip's time, result and commit operations; on the root, the share of
// them that belongs to the window goes to the host.

#include <algorithm>
#include <optional>

#include "project/clip.h"
#include "platform/string_table.h"
#include "project/clip_model.h"

namespace vellum {

// A clip without its own host shows nothing and answers false.
bool Clip::ShowStatus(std::string_view text, const Rect& where) {
    ClipHost* host = own_host();
    return host ? host->ShowStatus(text, where) : false;
}

bool Clip::ShowStatusById(int id, const Rect& where) {
    return ShowStatus(StringById(id), where);
}

Rect Clip::Layout(const Rect& area) {
    ClipHost* host = own_host();
    // Without a host, the whole area is kept.
    return host ? host->Layout(area) : area;
}

bool Clip::Command(MainWindow* owner, int command_id, ResultFlags* out_flags) {
    ResultFlags ignored = 0;
    // A local stands in for a null out_flags, so callers may pass none; the flags start at zero.
    if (!out_flags)
        out_flags = &ignored;
    *out_flags = 0;
    ClipHost* tree_host = host();
    // A clip in a tree without a host handles no command at all, not even the ones VarItem
    // handles.
    if (!tree_host)
        return false;
    if (tree_host->ClipCommand(*this, owner, command_id, out_flags))
        return true;
    return VarItem::Command(owner, command_id, out_flags);
}

// --- Time -----------------------------------------------------------------------

void Clip::KeepCurrentTimeInView() {
    // Centres the view on the current time, but not before the clip's start and not past its end:
    // with start 0, length 10000, span 2000 and time 9500, the start 8500 is cut to 8000.
    const std::int64_t span = header_.view_span;
    const std::int64_t end = std::int64_t{GetStart()} + GetLength();
    std::int64_t view_start = std::max<std::int64_t>(GetStart(), time() - span / 2);
    if (view_start > end - span)
        view_start = end - span;
    header_.view_start = SaturatedTime(view_start);
}

ResultFlags Clip::SetTime(int t) {
    // A preview reads the root's time and the view: moving them takes the
    // gate, the children follow under it.
    std::optional<EditScope> edit;
    // The gate is taken only when a workspace is attached, and it is held until the host has been
    // told below.
    if (workspace_)
        edit.emplace(*this);
    const ResultFlags flags = VarItem::SetTime(t);
    // Recomputed from time() after the base call, not from t.
    media_time_ = MediaTimeAt(*this, time());
    // Skipped while the arrangement scroller holds the capture, so the view is not pulled away
    // from what the scroller is showing.
    if (workspace_ && capture() != controls_.find(kCtlArrangementScroller))
        KeepCurrentTimeInView();
    const int now = time();
    // Children and effects get the clip's own time, and the host is told only after the whole
    // subtree has moved.
    for (const auto& child : clips_)
        child->SetTime(now);
    for (const auto& effect : video_effects_)
        effect->SetTime(now);
    for (const auto& effect : audio_effects_)
        effect->SetTime(now);
    if (ClipHost* host = own_host())
        host->TimeChanged();
    return flags;
}

void Clip::RetimeTree(int count) {
    if (count <= 0)
        return;
    int t = time();
    for (int i = 1; i < count; ++i)
        t = LocalTimeAt(t);
    set_current_time(t);
    SetTime(t);
}

ResultFlags Clip::SetRange(int start, int length) {
    // SetStart and SetLength each take the gate on their own.
    SetStart(start);
    SetLength(length);
    return kResultChanged;
}

ResultFlags Clip::SetStart(int t) {
    EditScope edit(*this);
    UIItem::SetStart(t);
    // The header follows the item, so Apply commits the new start and Undo can restore it.
    header_.start = t;
    return kResultChanged;
}

ResultFlags Clip::SetLength(int n) {
    EditScope edit(*this);
    UIItem::SetLength(n);
    header_.length = n;
    return kResultChanged;
}

ResultFlags Clip::SetOffset(int new_offset) {
    const ResultFlags flags = VarItem::SetOffset(new_offset);
    header_.offset = new_offset;
    return flags;
}

// --- Results ----------------------------------------------------------------------

void Clip::ClearMarksBelow() {
    // Reaches every descendant, not only direct children.
    for (const auto& child : clips_) {
        child->mark_ = false;
        child->ClearMarksBelow();
    }
}

ResultFlags Clip::HandleResult(ResultFlags flags) {
    // The clip's own mark is cleared even without a window or host; descendants' marks are cleared
    // only when both are present.
    if (flags & kResultClearMarks)
        mark_ = false;
    flags = VarItem::HandleResult(flags);
    ClipHost* host = own_host();
    if (!window() || !host)
        return flags;
    if (flags & kResultClearMarks) {
        ClearMarksBelow();
        // Clearing the marks counts as handling the result before the flags go to the host.
        flags |= kResultHandled;
    }
    return host->HandleResult(flags);
}

int Clip::ShowHelp(int topic_id) {
    if (ClipHost* host = own_host())
        return host->ShowHelp(topic_id);
    // Without a host of its own, a clip asks the root if the root has a window, and otherwise
    // falls back to HandleResult(0).
    Clip* root = RootClip();
    if (root != this && root->window())
        return root->ShowHelp(topic_id);
    return static_cast<int>(HandleResult(0));
}

// --- Commit -----------------------------------------------------------------------

ResultFlags Clip::Apply() {
    if (arrangement_)
        FitArrangement(*this);
    committed_ = header_;
    committed_tempo_ = tempo_grid_.values();
    VarItem::Apply();
    set_dirty(false);
    for (const auto& child : clips_)
        child->Apply();
    for (const auto& effect : video_effects_)
        effect->Apply();
    for (const auto& effect : audio_effects_)
        effect->Apply();
    return kResultHandled;
}

ResultFlags Clip::Undo() {
    if (dirty()) {
        // The header is restored first; SetStart and SetLength then push its values into the item
        // and write the same values back into the header.
        header_ = committed_;
        set_offset_field(header_.offset);
        SetStart(header_.start);
        SetLength(header_.length);
        SetTempoValues(tempo_grid_, committed_tempo_);
    }
    VarItem::Undo();
    set_dirty(false);
    // Children and effects are undone even when this clip itself was not dirty.
    for (const auto& child : clips_)
        child->Undo();
    for (const auto& effect : video_effects_)
        effect->Undo();
    for (const auto& effect : audio_effects_)
        effect->Undo();
    return kResultHandled;
}

ResultFlags Clip::ItemMessage(MainWindow* window, uint32_t message, int x, int y, WParam wparam) {
    if (ClipHost* host = own_host()) {
        // BeforeInput runs for every message; when the host intercepts one, its result is returned
        // and the root's items never see it.
        host->BeforeInput();
        ResultFlags result = 0;
        if (host->InterceptMessage(window, message, x, y, wparam, &result))
            return result;
    }
    return VarItem::ItemMessage(window, message, x, y, wparam);
}

} // namespace vellum
