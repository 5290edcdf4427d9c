// The clip's time, result and commit operations, and the root clip's window
// part: the status line, the hover state and the painting.

#include <algorithm>

#include "app/clip.h"
#include "app/status_band.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/string_table.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/project_commands.h"

namespace vellum {

// Stores the text and rectangle only when there is a window, status messages are on and the
// rectangle is not empty; in every other case both are cleared, so a refused message also removes
// whatever status was held before. The stored text is painted later by Layout, not here.
bool Clip::ShowStatus(std::string_view text, const Rect& where) {
    if (window() && status_messages_on_ && !where.empty()) {
        status_text_ = std::string(text);
        status_rect_ = where;
        return true;
    }
    status_text_.clear();
    status_rect_ = Rect{};
    return false;
}

bool Clip::ShowStatusById(int id, const Rect& where) {
    return ShowStatus(StringById(id), where);
}

// Any message other than a mouse move ends the hover. A mouse move starts it and stamps
// last_move_ms_ with now_ms. While status messages are off, hover stays false and no time is
// recorded.
void Clip::UpdateHover(uint32_t message, uint32_t now_ms) {
    if (!status_messages_on_) {
        hover_ = false;
        return;
    }
    if (message == kMsgMouseMove) {
        last_move_ms_ = now_ms;
        hover_ = true;
    } else {
        hover_ = false;
    }
}

void Clip::ShowStatusLine(int id) {
    if (!window())
        return;
    // Reuses the rectangle of the status already held, else the band taken from the client area.
    // Because ShowStatus clears status_rect_ when it refuses, the next call after a refusal falls
    // back to the band.
    const Rect where = status_rect_.empty() ? StatusBandRect(window()->ClientRect()) : status_rect_;
    ShowStatusById(id, where);
}

// The worker cannot touch the status line itself; it leaves the id of its
// status here and the interface thread shows it when it next paints.
void Clip::TakeWorkerStatus() {
    // exchange reads and zeroes the slot in one atomic step, so an id the worker stores right
    // after is kept for the next paint rather than lost; zero means nothing is waiting.
    const int id = worker_status_id_.exchange(0);
    if (id != 0)
        ShowStatusLine(id);
}

Rect Clip::Layout(const Rect& area) {
    if (!window())
        return area;
    // While a make runs, nothing is painted and an empty rectangle is returned.
    if (making())
        return Rect{};
    // Taken before painting so that a status the worker left shows up in this same paint.
    TakeWorkerStatus();
    controls_.Layout(area);
    ClearClientArea(*window());
    PaintStatusText(*window(), status_text_);
    window()->Present();
    return area;
}

// --- Time -----------------------------------------------------------------------

void Clip::KeepCurrentTimeInView() {
    // Centres the current time in a window of view_span, clamped to the clip's end. Example: start
    // 0, length 100, span 20, time 95: half is 10, max(0, 85) is 85, which exceeds 100 - 20 = 80,
    // so the view starts at 80 and shows 80 to 100; at time 5, max(0, -5) gives 0.
    const int span = header_.view_span;
    const int half = span / 2;
    const int end = GetStart() + GetLength();
    int view_start = std::max(GetStart(), time() - half);
    if (view_start > end - span)
        view_start = end - span;
    header_.view_start = view_start;
}

ResultFlags Clip::SetTime(int t) {
    // The tree's times are what a running preview reads.
    if (workspace_)
        WaitWorkerIdle();
    const ResultFlags flags = VarItem::SetTime(t);
    // Derived from time() as VarItem::SetTime left it, which is also the value handed to the
    // children, not the raw t.
    media_time_ = MediaTimeAt(*this, time());
    // The view is not moved while the arrangement scroller holds the capture.
    if (workspace_ && capture() != controls_.find(kCtlArrangementScroller))
        KeepCurrentTimeInView();
    const int now = time();
    for (const auto& child : clips_)
        child->SetTime(now);
    for (const auto& effect : video_effects_)
        effect->SetTime(now);
    for (const auto& effect : audio_effects_)
        effect->SetTime(now);
    // Only after every child and effect carries the new time does the worker resume.
    if (workspace_)
        WakeWorker();
    return flags;
}

ResultFlags Clip::SetRange(int start, int length) {
    // Start is set before length; each setter waits for the root's worker on its own, and the
    // result is kResultChanged whatever happened.
    SetStart(start);
    SetLength(length);
    return kResultChanged;
}

ResultFlags Clip::SetStart(int t) {
    // The worker belongs to the root, so a nested clip waits on the root's worker. header_ mirrors
    // the value so that Apply commits it and Undo can restore it.
    RootClip()->WaitWorkerIdle();
    UIItem::SetStart(t);
    header_.start = t;
    return kResultChanged;
}

ResultFlags Clip::SetLength(int n) {
    RootClip()->WaitWorkerIdle();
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
    // Clears the marks of every descendant, depth first, but not this clip's own mark.
    for (const auto& child : clips_) {
        child->mark_ = false;
        child->ClearMarksBelow();
    }
}

void Clip::RecomputeDerived() {
    const uint32_t state = run_state();
    // Making and playing count only for the workspace clip; busy is either of them.
    derived_.making = workspace_ && (state & kRunMaking) != 0;
    derived_.playing = workspace_ && (state & kRunPlaying) != 0;
    derived_.busy = derived_.making || derived_.playing;
    derived_.has_audio = HasAudio(*this);
    derived_.has_video = HasVideo(*this);
    derived_.has_pictures = HasPictures(*this);
}

ResultFlags Clip::HandleResult(ResultFlags flags) {
    // The own mark is cleared before the base handler runs, whereas the descendants' marks are
    // cleared only afterwards and only when there is a window.
    if (flags & kResultClearMarks)
        mark_ = false;
    flags = VarItem::HandleResult(flags);
    if (!window())
        return flags;
    if (flags & kResultClearMarks) {
        ClearMarksBelow();
        flags |= kResultHandled;
    }
    RecomputeDerived();
    if (flags & kResultChanged)
        WakeWorker();
    // Handled or redraw results also lay the window out again, which paints any pending worker
    // status.
    if (flags & (kResultHandled | kResultRedraw)) {
        WakeWorker();
        Layout(window()->ClientRect());
    }
    return flags;
}

// A nested clip passes the topic to the root when the root has a window; otherwise it reports a
// bare result with no flags.
int Clip::ShowHelp(int topic_id) {
    // Until the info browser shows topics, the root shows the topic's text.
    if (workspace_) {
        CurrentDesktop().Message(ProductCaption(), StringById(topic_id), MessageKind::Information);
        return static_cast<int>(HandleResult(kResultHandled));
    }
    Clip* root = RootClip();
    if (root != this && root->window())
        return root->ShowHelp(topic_id);
    return static_cast<int>(HandleResult(0));
}

// --- Commit -----------------------------------------------------------------------

ResultFlags Clip::Apply() {
    // The arrangement is fitted first, so the committed header holds the fitted values.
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
        header_ = committed_;
        // The offset field is written directly, while start and length go through their setters,
        // which wait for the worker and rewrite header_ from committed_.
        set_offset_field(header_.offset);
        SetStart(header_.start);
        SetLength(header_.length);
        SetTempoValues(tempo_grid_, committed_tempo_);
    }
    VarItem::Undo();
    set_dirty(false);
    for (const auto& child : clips_)
        child->Undo();
    for (const auto& effect : video_effects_)
        effect->Undo();
    for (const auto& effect : audio_effects_)
        effect->Undo();
    return kResultHandled;
}

ResultFlags Clip::ItemMessage(MainWindow* window, uint32_t message, int x, int y, WParam wparam) {
    // Input is where the interface thread's edits begin. While a job runs
    // that the user may stop, the wait would last the whole job; the handlers
    // then change nothing a job reads.
    if (workspace_ && !(run_state() & (kRunMaking | kRunPlaying)))
        WaitWorkerIdle();
    return VarItem::ItemMessage(window, message, x, y, wparam);
}

ResultFlags Clip::MenuCommand(MainWindow* owner, int command_id) {
    // Only the workspace clip runs menu commands. The result goes through HandleResult, so a
    // handled command wakes the worker and lays the window out again.
    if (!workspace_)
        return 0;
    WaitWorkerIdle();
    const ResultFlags flags = RunProjectCommand(*this, owner, command_id) ? kResultHandled : 0;
    return HandleResult(flags);
}

} // namespace vellum
