#pragma once
// The workspace: what the desktop program (or a headless run) holds around
// the project's root clip. It owns the root, the worker thread and its jobs,
// the run state and the stop request, the status line and the pointer's
// hover state, the window's timer, the work surface, the worker's
// compositor cache and the make waiting for the worker. It is the root's
// ClipHost: the model reaches it only through that interface.
//
// Threads: the interface thread owns everything here except what a job
// reads while it runs: the tree (kept still by the edit gate), the render
// cache (the jobs' alone), the run bits, the stop request and the
// worker's status id (atomics).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/worker_thread.h"
#include "compose/composite_cache.h"
#include "make/make_job.h"
#include "platform/stop_token.h"
#include "project/clip.h"
#include "view/frame_handover.h"
#include "view/view_geometry.h"
#include "view/workspace_layout.h"

namespace vellum {

class HelpPane;
class InfoBrowser;
class PlaybackState;
class RootMacroLinkRunner;
class SessionPageFetcher;
class Surface;
class UndoHistory;
struct ProjectSnapshot;
class SplitterInput;
class TimelineInput;
class WorkspaceEditors;

inline constexpr int kRootClipTimerId = 1;
inline constexpr int kRootClipTimerMs = 500;
inline constexpr char kEmptyStatusText[] = "* * * * *";
// The status field holds at most this many characters.
inline constexpr size_t kMaxStatusMessage = 4095;

// Bits of the run state: set by the interface thread when a job starts,
// cleared when it ends.
inline constexpr uint32_t kRunMaking = 0x1;
inline constexpr uint32_t kRunPlaying = 0x2;

// Recomputed after every handled input.
struct DerivedState {
    bool making = false;
    bool playing = false;
    bool busy = false;
    bool has_audio = false;
    bool has_video = false;
    bool has_pictures = false;
};

class Workspace;

// The jobs the worker runs for commands 3 (preview), 4 (make) and 5 (play).
// A missing job does nothing. Each runs on the worker thread.
struct WorkerJobs {
    void (*preview)(Workspace& workspace) = nullptr;
    void (*make)(Workspace& workspace) = nullptr;
    void (*play)(Workspace& workspace) = nullptr;
};

class Workspace final : public ClipHost {
public:
    // Builds the root clip for the window (which may be null in headless
    // use), painting the start-up statuses into it as it goes, then starts
    // the worker.
    Workspace(AppFrame* frame, MediaEngine* engine, MainWindow* window);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The workspace whose root this is; none for a tree without one.
    static Workspace* Of(Clip& any_clip_of_tree);

    Clip& root() { return *root_; }
    const Clip& root() const { return *root_; }
    MainWindow* window() const { return window_; }

    // --- The worker ---
    WorkerThread* worker() const { return worker_.get(); }
    bool WaitWorkerIdle();
    void HoldWorker();
    void ReleaseWorker();
    int hold_count() const { return hold_count_.load(); }
    // Posts the preview job unless a make or a playing runs or the worker
    // is held.
    void WakeWorker();
    // Installs the jobs once the worker is idle.
    void SetWorkerJobs(const WorkerJobs& jobs);
    const WorkerJobs& worker_jobs() const { return jobs_; }
    // The worker's handler (commands 3, 4, 5; others do nothing).
    int HandleWorkerCommand(int command);

    uint32_t run_state() const { return run_state_.load(); }
    void SetRunBits(uint32_t bits) { run_state_.fetch_or(bits); }
    void ClearRunBits(uint32_t bits) { run_state_.fetch_and(~bits); }
    bool making() const { return (run_state() & kRunMaking) != 0; }
    // The stop request that the make and playback read between frames.
    StopToken& stop_token() { return stop_; }
    const DerivedState& derived() const { return derived_; }

    // What the worker's jobs (the preview, the make) composite through; the
    // worker's alone while a job runs.
    CompositeCache& render_cache() { return render_cache_; }

    // --- The make waiting for the worker ---
    // The settings the next command 4 runs with.
    void SetPendingMake(const MakeSettings& settings);
    std::optional<MakeSettings> TakePendingMake();
    // What the last make did (for the interface thread once the worker is
    // idle again).
    MakeResult last_make_result() const;
    void set_last_make_result(const MakeResult& result);

    // --- Status line and hover ---
    const std::string& status_text() const { return status_text_; }
    const Rect& status_rect() const { return status_rect_; }
    // The status-message setting; when off, status texts are not kept and the
    // hover timer does not run.
    bool status_messages_on() const { return status_messages_on_; }
    void set_status_messages_on(bool on) { status_messages_on_ = on; }
    // Shows a status text in the status line (or the status band when the
    // line has no place yet).
    void ShowStatusLine(int id);
    // Keeps the text as the status line's; it is painted at once only when
    // "Show Status Messages" is on and the line has its place, else with
    // the next full paint. Every control reaches this through
    // vellum::ShowStatusMessage.
    void ShowStatusMessage(std::string_view text);
    // --- What the window shows ---
    // The preview job publishes each composite here; the interface thread
    // takes the newest when it paints.
    FrameHandOver& preview_handover() { return preview_handover_; }
    // The regions of the window at its current size (from the last paint).
    const WorkspaceLayout& layout() const { return layout_; }
    LayoutSplits& splits() { return splits_; }
    // Asks the interface thread to paint soon; safe from any thread, and
    // nothing happens once the workspace is gone.
    void RequestRedraw();
    // Runs the task on the interface thread soon (nothing without a window
    // or once the workspace is gone); safe from any thread.
    void PostToInterface(std::function<void(Workspace&)> task);

    // --- The info browser (app/help_pane.h) ---
    // The program's one browser. While open it is a pane in place of the
    // parameters column; its close box gives the column back.
    InfoBrowser& help_browser();
    bool help_open() const { return help_open_; }
    // Shows a help topic in the pane, opening it; false for a topic the
    // browser does not show (the pane then stays as it was).
    bool OpenHelp(int topic);
    void OpenHelpPane();
    void CloseHelp();

    // --- Playing (app/playback.h) ---
    PlaybackState& playback() { return *playback_; }
    // While on, an edit of the root does not wait for the worker: only the
    // root's time follows a playing that renders at times of its own.
    void set_following_playback(bool on) { following_playback_ = on; }

    // --- The clip's controls on the window (hover, press, release) ---
    // Pointer, F1 and drop messages over the controls the window places:
    // hover shows the control's status text, a press and release on the same
    // control runs its command. True when the message was the controls'
    // (the rest of the window does not see it then).
    bool ControlMessage(MainWindow* owner, uint32_t message, int x, int y, WParam wparam);
    int hover_control() const { return hover_control_; }
    int pressed_control() const { return pressed_control_; }
    // What a press on a control does: its command, through MenuCommand.
    ResultFlags RunControl(MainWindow* owner, int control_id);
    // Which effect list the clip detail shows (361 audio, 362 video).
    bool detail_shows_audio() const { return detail_shows_audio_; }
    void set_detail_shows_audio(bool on) { detail_shows_audio_ = on; }
    // Where the last paint showed the current clip's source picture and the
    // output picture, in window pixels: the rectangle editors draw over
    // these (empty when there was no picture to show).
    const Rect& source_frame_screen_rect() const { return source_frame_screen_rect_; }
    const Rect& output_frame_screen_rect() const { return output_frame_screen_rect_; }
    // The preview job hands over the current clip's picture and where the
    // clip was drawn (worker side; a copy is taken).
    void PublishCurrentClip(const Clip* clip, Surface* source, const Rect& destination);
    // The make's progress, from the worker: the window's progress bar reads
    // it and a redraw is requested when the shown percent changes.
    void SetMakeProgress(int done, int total);
    double make_progress() const;

    // A skin element's picture file changed: load it into the engine.
    void PictureChanged(int element_id);
    // Hover state, fed by the window's pointer messages.
    void UpdateHover(uint32_t message, uint32_t now_ms);
    bool hovering() const { return hover_; }
    uint32_t last_move_ms() const { return last_move_ms_; }
    // The start-up statuses painted while the workspace was built, in order.
    const std::vector<int>& construction_statuses() const { return construction_statuses_; }
    // The worker leaves the id of a status here; the next paint shows it.
    void set_worker_status(int id) { worker_status_id_.store(id); }

    // The menu dispatcher: the workspace's commands and the root's command
    // table (app/workspace_commands.h), then the project commands under the
    // edit gate.
    ResultFlags MenuCommand(MainWindow* owner, int command_id);

    // --- Undo of the edits ---
    // The edits made since the project was last saved, opened or made new,
    // step by step (app/edit_history.h).
    UndoHistory& undo_history() { return *undo_history_; }
    // Whether the project differs from its saved state (the window's mark).
    bool project_changed() const;
    // Told whenever project_changed() turns.
    void SetProjectChangedCallback(std::function<void(bool changed)> callback);
    // The last snapshot recorded as an edit's result; the next edit's state
    // before is the same one unless something changed in between.
    std::shared_ptr<const ProjectSnapshot>& last_snapshot() { return last_snapshot_; }
    // Where the make's save dialog starts (the folder of the last output).
    std::string& make_output_folder() { return make_output_folder_; }

    // --- ClipHost ---
    void EnterEdit(bool hold_jobs) override;
    void LeaveEdit(bool hold_jobs) override;
    void BeforeInput() override;
    ResultFlags HandleResult(ResultFlags flags) override;
    Rect Layout(const Rect& area) override;
    int ShowHelp(int topic_id) override;
    bool ShowStatus(std::string_view text, const Rect& where) override;
    Surface* GetSurface() override { return work_surface_.get(); }
    void TimeChanged() override { WakeWorker(); }
    bool ClipCommand(Clip& clip, MainWindow* owner, int command_id,
                     ResultFlags* out_flags) override;
    bool InterceptMessage(MainWindow* window, uint32_t message, int x, int y, WParam wparam,
                          ResultFlags* result) override;

    // The time line's pointer handling and what it keeps between paints.
    TimelineInput& timeline() { return *timeline_; }
    // The borders between the regions, which the pointer drags.
    SplitterInput& splitters() { return *splitters_; }
    // The current clip's rectangle editors, the parameters panel and the
    // keyboard's compass mode (app/workspace_editors.h).
    WorkspaceEditors& editors() { return *editors_; }

private:
    void ShowConstructionStatus(int id);
    // While a make runs only the status line and the progress are painted.
    void PaintMakeProgress(const Rect& area);
    int ControlAt(int x, int y) const;
    std::string ControlStatusText(int id) const;
    void LoadPreferencePictures();
    void RecomputeDerived();
    void TakeWorkerStatus();

    MainWindow* window_;
    std::vector<int> construction_statuses_;
    std::unique_ptr<Clip> root_;

    std::string status_text_ = kEmptyStatusText;
    Rect status_rect_;
    bool status_messages_on_ = true;
    uint32_t last_move_ms_ = 0;
    bool hover_ = false;
    DerivedState derived_;

    CompositeCache render_cache_;
    mutable std::mutex make_lock_;
    std::optional<MakeSettings> pending_make_;
    MakeResult last_make_result_;

    // Shared with the worker.
    std::atomic<uint32_t> run_state_{0};
    StopToken stop_;
    std::atomic<int> hold_count_{0};
    std::atomic<int> worker_status_id_{0};
    WorkerJobs jobs_;

    std::unique_ptr<Surface> work_surface_;
    FrameHandOver preview_handover_;
    std::unique_ptr<Surface> shown_preview_; // the interface thread's alone
    int shown_preview_time_ = 0;
    WorkspaceLayout layout_;
    LayoutSplits splits_;
    // The controls the window placed at the last paint, in hit-test order.
    std::vector<PlacedControl> placed_controls_;
    int hover_control_ = 0;
    int pressed_control_ = 0;
    bool detail_shows_audio_ = false;
    Rect source_frame_screen_rect_;
    Rect output_frame_screen_rect_;
    // The current clip's picture, handed over like the preview.
    FrameHandOver source_handover_;
    std::unique_ptr<Surface> shown_source_; // the interface thread's alone
    mutable std::mutex published_lock_;
    const Clip* published_clip_ = nullptr; // compared, never followed
    bool published_has_source_ = false;
    Rect published_destination_;
    std::atomic<int> make_done_{0};
    std::atomic<int> make_total_{0};
    std::unique_ptr<TimelineInput> timeline_;
    std::unique_ptr<SplitterInput> splitters_;
    std::unique_ptr<HelpPane> help_;
    std::unique_ptr<RootMacroLinkRunner> help_macros_;
    // Stopped first in the destructor: its thread posts to the window.
    std::unique_ptr<SessionPageFetcher> help_fetcher_;
    bool help_open_ = false;
    // Declared after the root: gone before it.
    std::unique_ptr<WorkspaceEditors> editors_;
    std::unique_ptr<PlaybackState> playback_;
    bool following_playback_ = false;
    // Tasks posted to the window hold this weakly: a task that runs after the
    // workspace went does nothing.
    std::shared_ptr<Workspace*> alive_ = std::make_shared<Workspace*>(this);
    std::unique_ptr<UndoHistory> undo_history_;
    std::shared_ptr<const ProjectSnapshot> last_snapshot_;
    std::string make_output_folder_;
    // Last: stopped first, before anything a job may read goes away.
    std::unique_ptr<WorkerThread> worker_;
};

// The worker's callback: the workspace's HandleWorkerCommand; 0 without one.
int WorkerCallback(int command, Workspace* workspace);

// Copies what the workspace reads from the preference store (author and
// copyright of new clips, the start pictures, the language, whether a made
// file is opened) into the workspace settings.
void ApplyPreferencesToWorkspaceSettings();

// "Vellum V2.28": the caption once the workspace is up.
std::string ProductCaption();

// Worker command 3: composites the root at its current time into the preview
// cache, with the selection overlay.
void RenderPreview(Workspace& workspace);
// Makes RenderPreview the preview job (the other jobs stay).
void InstallPreviewJob(Workspace& workspace);

} // namespace vellum
