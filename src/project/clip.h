#pragma once
// A clip: the root of a project (the workspace's arrangement), a sub
// arrangement, a media clip or a generated clip. Every kind is this one class
// with the same members; the clip's type id (GetID) tells the kinds apart.
//
// The clip owns its child clips (an arrangement's, up to 512, in arrangement
// order), its video and audio effects (up to 64 each), its media and its
// generator. Its settings live in a ClipHeader, with a committed copy for
// Undo; start, length and offset are kept in the item fields and in the
// header alike. The model's operations (fitting, formats, media, the project
// file) are free functions under project/; this class keeps the state and the
// item operations.
//
// The clip is model only: it knows nothing of windows, threads or what a
// render keeps between frames. Whatever holds the root (the workspace) plugs
// in as its ClipHost; the clip's own operations that change what a render
// reads take the host's edit gate (EditScope), and so does code that edits
// the tree from elsewhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/clip_controls.h"
#include "project/clip_host.h"
#include "project/clip_header.h"
#include "variables/tempo_grid.h"
#include "variables/var_item.h"

namespace vellum {

class ClipMedia;
class Surface;

inline constexpr int kMaxChildClips = 512;
inline constexpr int kMaxSelection = 512;

// Clip type ids (string ids of their captions).
inline constexpr int kClipTypeSubArrangement = 412;
inline constexpr int kClipTypeText = 172;
inline constexpr int kClipTypeGradient = 568;
// The root clip initialises itself as a control with the id of its background.
inline constexpr int kRootClipId = 555;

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
    // Height of the lanes area in pixels, as the arrangement window last laid
    // it out (0 until it has): fitting the lanes to the view divides it.
    int lanes_area_height = 0;
    // Pixels the lanes are scrolled down by.
    int lane_scroll = 0;
    // The effect panel lists the audio effects (else the video effects).
    bool shows_audio_effects = false;
    bool shows_meta_data = false;
};

class Clip : public VarItem {
public:
    // The root of a tree, for a window (which may be null in headless use).
    // `on_status` is told each start-up status as the clip reaches it.
    Clip(AppFrame* frame, MediaEngine* engine, MainWindow* window,
         const std::function<void(int)>& on_status = {});
    // A child clip: the parent's frame and engine, no window; the caller
    // sets the parent.
    explicit Clip(AppFrame* frame, MediaEngine* engine = nullptr);
    ~Clip() override;

    // --- Item operations (in slot order) ---
    bool ShowStatus(std::string_view text, const Rect& where) override;
    bool ShowStatusById(int id, const Rect& where) override;
    int Save(std::FILE* stream) override;
    int Load(std::FILE* stream) override;
    Rect Layout(const Rect& area) override;
    // The clip's command table is its host's (the workspace's); a clip that is
    // not in a hosted tree answers false with no flags.
    bool Command(MainWindow* owner, int command_id, ResultFlags* out_flags) override;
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
    // The same without re-timing the tree, for a reader that puts back the
    // offsets of many clips and re-times the tree once when they are all in
    // (RetimeTree). Start and length are where SetOffset would keep them.
    void RestoreOffsetUntimed(int offset) {
        set_offset_field(offset);
        SetStart(GetStart());
        SetLength(GetLength());
        header_.offset = offset;
    }
    // On a root: re-times the whole tree as `count` re-timings one after the
    // other would leave it. Each moves the root's own time by the difference
    // of its offset and start, so only the last needs to reach the children.
    void RetimeTree(int count);
    // The holder of the root: set on the root by the workspace; none for a
    // tree of its own. Children answer their root's.
    ClipHost* host() { return RootClip()->host_; }
    ClipHost* own_host() const { return host_; }
    void set_host(ClipHost* host) { host_ = host; }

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
    const ArrangementView& view() const { return view_; }
    bool marked() const { return mark_; }
    void set_marked(bool on) { mark_ = on; }

    // --- Media, generator, pictures ---
    ClipMedia* media() const { return media_.get(); }
    void SetMedia(std::unique_ptr<ClipMedia> media);
    UIControl* generator() const { return generator_.get(); }
    void SetGenerator(std::unique_ptr<UIControl> generator);
    // The picture the clip shows: its media's; none for sound and arrangements.
    // None too while a media clip has not read a picture: has_video() tells
    // whether it has pictures.
    Surface* frame_surface() const;
    bool has_video() const;
    bool has_audio() const;
    // The picture size: of the output format for an arrangement, of the
    // frame for a media clip.
    const Rect& frame_rect() const { return frame_rect_; }
    void set_frame_rect(const Rect& r) { frame_rect_ = r; }
    // The media time the clip shows at its current time.
    int media_time() const { return media_time_; }

    ClipControls& controls() { return controls_; }

private:
    void InitMembers(AppFrame* frame, MediaEngine* engine);
    void ClearMarksBelow();
    void KeepCurrentTimeInView();

    bool workspace_ = false;
    bool arrangement_ = false;
    bool mark_ = false;

    // Time mapper: media time for the clip's local time.
    int media_time_ = 0;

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

    std::unique_ptr<ClipMedia> media_;
    std::unique_ptr<UIControl> generator_;
    Rect frame_rect_;

    ClipControls controls_;
    ClipHost* host_ = nullptr;
};

} // namespace vellum
