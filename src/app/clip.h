#pragma once
// A clip: the workspace (the root clip, which alone has a window, a worker
// and a work surface), a sub arrangement, a media clip or a generated clip.
// Every kind is this one class with the same members; the clip's type id
// (GetID) tells the kinds apart.
//
// The clip owns its child clips (an arrangement's, up to 512, in arrangement
// order), its video and audio effects (up to 64 each), its media and its
// generator. Its settings live in a ClipHeader, with a committed copy for
// Undo; start, length and offset are kept in the item fields and in the
// header alike. The model's operations (fitting, formats, media, the project
// file) are free functions under project/; this class keeps the state and the
// item operations.
//
// Threads: the root clip's worker runs jobs that read the tree. Before the
// interface thread changes what a job reads it waits for the worker to be
// idle (WaitWorkerIdle): the root does so when input arrives and before a
// menu command, and the clip's own operations that change the tree, its
// times or its pictures wait as well. An edit of several steps holds the
// worker (HoldWorker) so that no job starts between them, as loading and
// tearing down do. Code that edits the tree from elsewhere (macros) waits
// first, the same way.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/clip_controls.h"
#include "project/clip_header.h"
#include "variables/tempo_grid.h"
#include "variables/var_item.h"

namespace vellum {

class ClipMedia;
class Surface;
class WorkerThread;

inline constexpr int kRootClipTimerId = 1;
inline constexpr int kRootClipTimerMs = 500;
inline constexpr char kEmptyStatusText[] = "* * * * *";

inline constexpr int kMaxChildClips = 512;
inline constexpr int kMaxSelection = 512;
inline constexpr int kPictureSurfaceCount = 6;

// Clip type ids (string ids of their captions).
inline constexpr int kClipTypeSubArrangement = 412;
inline constexpr int kClipTypeText = 172;
inline constexpr int kClipTypeGradient = 568;
// The root clip initialises itself as a control with the id of its background.
inline constexpr int kRootClipId = 555;

// Bits of the root clip's run state: set by the interface thread when a job
// starts, cleared by the worker when it ends.
inline constexpr uint32_t kRunMaking = 0x1;
inline constexpr uint32_t kRunPlaying = 0x2;

// Envelope views of the arrangement (command ids).
inline constexpr int kEnvelopeOpacities = 209;
inline constexpr int kEnvelopeVolumes = 210;

// The arrangement view's own values, reset with the clip.
struct ArrangementView {
    int lane_height = 40;
    int min_lane_height = 10;
    int ruler_height = 15;
    double split_factor = 0.5;
    double detail_factor = 0.5;
    int envelope_view = 0; // 0, kEnvelopeOpacities or kEnvelopeVolumes
};

// Recomputed after every handled input on the root clip.
struct DerivedState {
    bool making = false;
    bool playing = false;
    bool busy = false;
    bool has_audio = false;
    bool has_video = false;
    bool has_pictures = false;
};

// The jobs the worker runs for commands 3 (preview), 4 (make) and 5 (play).
// The renderer, the make and the player install theirs; a missing job does
// nothing. Each runs on the worker thread.
struct WorkerJobs {
    void (*preview)(class Clip& root) = nullptr;
    void (*make)(class Clip& root) = nullptr;
    void (*play)(class Clip& root) = nullptr;
};

class Clip : public VarItem {
public:
    // The root clip of a window (which may be null in headless use).
    Clip(AppFrame* frame, MediaEngine* engine, MainWindow* window);
    // A child clip: the parent's frame, the frame's engine, no window; the
    // caller sets the parent.
    explicit Clip(AppFrame* frame);
    ~Clip() override;

    // --- Item operations (in slot order) ---
    bool ShowStatus(std::string_view text, const Rect& where) override;
    bool ShowStatusById(int id, const Rect& where) override;
    int Save(std::FILE* stream) override;
    int Load(std::FILE* stream) override;
    Rect Layout(const Rect& area) override;
    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override;
    ResultFlags HandleResult(ResultFlags flags) override;
    int ShowHelp(int topic_id) override;
    ResultFlags SetTime(int t) override;
    ResultFlags SetRange(int start, int length) override;
    ResultFlags SetStart(int t) override;
    ResultFlags SetLength(int n) override;
    Surface* GetSurface() override;
    ResultFlags SetOffset(int new_offset) override;
    ResultFlags Apply() override;
    ResultFlags Undo() override;
    // Empties the clip and sets every default.
    virtual void Reset();

    // Puts a stored offset back: the field first, so that SetOffset keeps
    // start and length where they are and only recomputes the times.
    void RestoreOffset(int offset) {
        set_offset_field(offset);
        SetOffset(offset);
    }
    // Shows a status text in the status line (or the status band when the
    // line has no place yet).
    void ShowStatusLine(int id);

    // The root clip's menu dispatcher (the project commands so far).
    ResultFlags MenuCommand(MainWindow* owner, int command_id);

    // --- Kind and tree ---
    bool is_workspace() const { return workspace_; }
    bool is_arrangement() const { return arrangement_; }
    void set_arrangement(bool on) { arrangement_ = on; }
    // The root of the tree as a clip (this clip when it has no parent).
    Clip* RootClip();

    int clip_count() const { return static_cast<int>(clips_.size()); }
    Clip* clip(int index) const;
    int IndexOfClip(const Clip* clip) const; // -1 when not a child
    // Parents and appends a child; none when this clip holds no children or
    // already holds kMaxChildClips.
    Clip* AppendClip(std::unique_ptr<Clip> clip);
    // Destroys one child (none of the relations point at it afterwards).
    void DestroyClip(Clip* clip);
    void DestroyClips();

    Clip* current_clip() const { return current_clip_; }
    void set_current_clip(Clip* clip) { current_clip_ = clip; }
    const std::vector<Clip*>& selection() const { return selection_; }
    // False when the selection is full or the clip already in it.
    bool AddToSelection(Clip* clip);
    void ClearSelection() { selection_.clear(); }
    Clip* audio_master() const { return audio_master_; }
    // Only a child with audio and without a picture qualifies; none clears.
    bool SetAudioMaster(Clip* clip);

    // --- Effects (owned, in list order) ---
    int video_effect_count() const { return static_cast<int>(video_effects_.size()); }
    int audio_effect_count() const { return static_cast<int>(audio_effects_.size()); }
    VarItem* video_effect(int index) const;
    VarItem* audio_effect(int index) const;
    VarItem* current_video_effect() const { return current_video_effect_; }
    VarItem* current_audio_effect() const { return current_audio_effect_; }
    // Appends; the first effect becomes the current one. False on a full list.
    bool AppendVideoEffect(std::unique_ptr<VarItem> effect);
    bool AppendAudioEffect(std::unique_ptr<VarItem> effect);
    void DestroyEffects();

    // --- Settings ---
    ClipHeader& header() { return header_; }
    const ClipHeader& header() const { return header_; }
    ClipHeader& committed() { return committed_; }
    const ClipHeader& committed() const { return committed_; }
    TempoGrid& tempo_grid() { return tempo_grid_; }
    const TempoGrid& tempo_grid() const { return tempo_grid_; }
    bool auto_adjust_make_strip() const { return header_.auto_adjust_make_strip != 0; }
    ArrangementView& view() { return view_; }
    bool marked() const { return mark_; }
    void set_marked(bool on) { mark_ = on; }

    // --- Media, generator, pictures ---
    ClipMedia* media() const { return media_.get(); }
    void SetMedia(std::unique_ptr<ClipMedia> media);
    UIControl* generator() const { return generator_.get(); }
    void SetGenerator(std::unique_ptr<UIControl> generator);
    // The picture the clip shows: its media's; none for sound and arrangements.
    Surface* frame_surface() const;
    bool has_audio() const;
    Surface* picture(int index) const;
    // Six picture surfaces of the size (kept when they have it already);
    // false, keeping none, when one cannot be made.
    bool CreatePictures(int width, int height);
    const Rect& frame_rect() const { return frame_rect_; }
    void set_frame_rect(const Rect& r) { frame_rect_ = r; }
    // The media time the clip shows at its current time.
    int media_time() const { return media_time_; }

    // --- What the compositor keeps between frames ---
    // Where the clip was drawn last frame (the selection handles follow it).
    const Rect& clip_rect() const { return clip_rect_; }
    void set_clip_rect(const Rect& r) { clip_rect_ = r; }
    // Whether the frame surface holds the media picture of shown_media_time(),
    // so an unchanged time is not read again. New media starts with none.
    bool has_shown_frame() const { return has_shown_frame_; }
    int shown_media_time() const { return shown_media_time_; }
    void set_shown_media_time(int t) {
        shown_media_time_ = t;
        has_shown_frame_ = true;
    }

    // --- Root clip: worker, run state, status ---
    WorkerThread* worker() const { return worker_.get(); }
    bool WaitWorkerIdle();
    void HoldWorker();
    void ReleaseWorker();
    int hold_count() const { return hold_count_.load(); }
    // Posts the preview job unless a make runs or the worker is held.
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
    bool stop_requested() const { return stop_request_.load(); }
    void set_stop_request(bool on) { stop_request_.store(on); }
    const DerivedState& derived() const { return derived_; }

    const std::string& status_text() const { return status_text_; }
    const Rect& status_rect() const { return status_rect_; }
    // The status-message setting; when off, status texts are not kept and the
    // hover timer does not run.
    bool status_messages_on() const { return status_messages_on_; }
    void set_status_messages_on(bool on) { status_messages_on_ = on; }
    // Hover state, fed by the window's pointer messages.
    void UpdateHover(uint32_t message, uint32_t now_ms);
    bool hovering() const { return hover_; }
    uint32_t last_move_ms() const { return last_move_ms_; }
    // The start-up statuses this clip painted while it was built, in order.
    const std::vector<int>& construction_statuses() const { return construction_statuses_; }

    ClipControls& controls() { return controls_; }

private:
    void InitMembers(AppFrame* frame, MediaEngine* engine);
    void ShowConstructionStatus(int id);
    void LoadPreferencePictures();
    void RecomputeDerived();
    void ClearMarksBelow();
    void TakeWorkerStatus();
    void KeepCurrentTimeInView();

    bool workspace_ = false;
    bool arrangement_ = false;
    bool mark_ = false;

    // Time mapper: media time for the clip's local time.
    int media_time_ = 0;

    std::string status_text_ = kEmptyStatusText;
    Rect status_rect_;
    bool status_messages_on_ = true;
    uint32_t last_move_ms_ = 0;
    bool hover_ = false;
    std::vector<int> construction_statuses_;

    std::vector<std::unique_ptr<Clip>> clips_;
    Clip* current_clip_ = nullptr;
    std::vector<Clip*> selection_;
    Clip* audio_master_ = nullptr;

    std::vector<std::unique_ptr<VarItem>> video_effects_;
    std::vector<std::unique_ptr<VarItem>> audio_effects_;
    VarItem* current_video_effect_ = nullptr;
    VarItem* current_audio_effect_ = nullptr;

    ClipHeader header_;
    ClipHeader committed_;
    TempoGrid tempo_grid_;
    TempoGridValues committed_tempo_;
    ArrangementView view_;
    DerivedState derived_;

    std::unique_ptr<ClipMedia> media_;
    std::unique_ptr<UIControl> generator_;
    std::array<std::unique_ptr<Surface>, kPictureSurfaceCount> pictures_;
    Rect frame_rect_;
    Rect clip_rect_;
    bool has_shown_frame_ = false;
    int shown_media_time_ = 0;

    ClipControls controls_;

    // Shared with the worker.
    std::atomic<uint32_t> run_state_{0};
    std::atomic<bool> stop_request_{false};
    std::atomic<int> hold_count_{0};
    std::atomic<int> worker_status_id_{0};
    WorkerJobs jobs_;

    std::unique_ptr<Surface> work_surface_;
    // Last: stopped first, before anything a job may read goes away.
    std::unique_ptr<WorkerThread> worker_;
};

// The worker's callback: the root clip's HandleWorkerCommand; 0 without a clip.
int WorkerCallback(int command, Clip* root);

// The product name and version (kProductCaption, vellum/version.h): the
// caption once the workspace is up.
std::string ProductCaption();

} // namespace vellum
