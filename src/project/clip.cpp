/*
 * Builds, empties and tears down clips, and keeps their owned children, effects, media and
 * generator together with the raw pointers into them (current child, selection, audio master,
 * current effects). Each change that alters what a render reads runs inside an EditScope, which
 * enters the host's edit gate when built and leaves it when destroyed; removals and resets pass
 * kHoldJobs. The root constructor reports each start-up status, resets, then sets its id,
 * controls, range and default video format before applying. The destructor calls Reset, so owned
 * objects are released inside the gate.
 */
#include "project/clip.h"

#include <algorithm>

#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/project_file.h"
#include "project/workspace_settings.h"
#include "vellum/version.h"

namespace vellum {

namespace {

constexpr int kIdsInitRootClip = 574;

} // namespace

// host() is resolved once, at construction: a child uses its root's host, and a tree with no host
// makes the scope do nothing. The same hold flag goes to EnterEdit and LeaveEdit so the two calls
// match.
EditScope::EditScope(Clip& any_clip_of_tree, Mode mode)
    : host_(any_clip_of_tree.host()), hold_(mode == kHoldJobs) {
    if (host_)
        host_->EnterEdit(hold_);
}

EditScope::~EditScope() {
    if (host_)
        host_->LeaveEdit(hold_);
}

void Clip::InitMembers(AppFrame* frame, MediaEngine* engine) {
    set_frame(frame);
    set_engine(engine);
    header_ = ZeroClipHeader();
    committed_ = header_;
}

Clip::Clip(AppFrame* frame, MediaEngine* engine, MainWindow* window,
           const std::function<void(int)>& on_status)
    : workspace_(true) {
    // Wraps the callback so that an empty std::function is never invoked.
    auto status = [&on_status](int id) {
        if (on_status)
            on_status(id);
    };
    InitMembers(frame, engine);
    set_parent(nullptr);
    set_window(window);
    arrangement_ = true;
    status(kIdsInitRootClip);

    // Reset runs first and writes every header default; the steps after it override only the id,
    // the controls, the range and the video format.
    Reset();
    SetID(kRootClipId);
    status(kIdsRectangleGroup);
    controls_.Init(this, engine, frame, status);
    SetRange(0, kDefaultItemLength);

    SetVideoFormat(*this, kDefaultVideoFormatId);
    // The format id goes into both the header and its committed copy, so Undo does not treat it as
    // an edit.
    header_.video_format = kDefaultVideoFormatId;
    committed_.video_format = kDefaultVideoFormatId;
    Apply();
}

Clip::Clip(AppFrame* frame, MediaEngine* media_engine) {
    InitMembers(frame, media_engine);
    Reset();
    // A child reports no statuses; its controls get a callback that ignores them.
    controls_.Init(this, engine(), frame, [](int) {});
    SetRange(0, kDefaultItemLength);
}

Clip::~Clip() {
    Reset();
}

void Clip::Reset() {
    // The generator, children, effects and media are released before the header is rebuilt.
    EditScope edit(*this, EditScope::kHoldJobs);
    generator_.reset();
    DestroyClips();
    DestroyEffects();
    media_.reset();
    frame_rect_ = Rect{};

    header_ = ZeroClipHeader();
    header_.block_size = static_cast<int32_t>(kClipHeaderBytes);
    UIItem::SetStart(0);
    UIItem::SetLength(kDefaultItemLength);
    set_offset_field(0);
    set_current_time(0);
    header_.length = kDefaultItemLength;
    header_.video_format = kDefaultVideoFormatId;
    header_.frame_rate = kDefaultFrameRateId;
    header_.auto_adjust_make_strip = 1;
    // -1 means no audio master index.
    header_.audio_master_index = -1;
    const WorkspaceSettings& settings = CurrentWorkspaceSettings();
    SetHeaderText(header_.author, settings.author);
    SetHeaderText(header_.copyright, settings.copyright);
    // The committed copy equals the fresh header, so Undo returns to these defaults.
    committed_ = header_;
    set_dirty(true);

    view_ = ArrangementView{};
    tempo_grid_.reset();
    committed_tempo_ = tempo_grid_.values();
    variables().remove_all();
    panel() = PanelState{};
    media_time_ = 0;
}

Clip* Clip::RootClip() {
    // Falls back to this clip when Root() is null or is not a Clip.
    Clip* root = dynamic_cast<Clip*>(Root());
    return root ? root : this;
}

// --- Tree ---------------------------------------------------------------------

Clip* Clip::clip(int index) const {
    return index >= 0 && index < clip_count() ? clips_[index].get() : nullptr;
}

int Clip::IndexOfClip(const Clip* child) const {
    for (int i = 0; i < clip_count(); ++i)
        if (clips_[i].get() == child)
            return i;
    return -1;
}

Clip* Clip::AppendClip(std::unique_ptr<Clip> child) {
    // A rejected child is destroyed when the by-value argument goes out of scope.
    if (!child || !arrangement_ || clip_count() >= kMaxChildClips)
        return nullptr;
    EditScope edit(*this);
    child->set_parent(this);
    clips_.push_back(std::move(child));
    return clips_.back().get();
}

void Clip::DestroyClip(Clip* child) {
    const int index = IndexOfClip(child);
    if (index < 0)
        return;
    // The selection, audio master and current child are cleared before the erase, which destroys
    // the child and would otherwise leave them dangling. After that, current falls back to the
    // first remaining child.
    EditScope edit(*this, EditScope::kHoldJobs);
    std::erase(selection_, child);
    if (audio_master_ == child)
        audio_master_ = nullptr;
    if (current_clip_ == child)
        current_clip_ = nullptr;
    clips_.erase(clips_.begin() + index);
    if (!current_clip_ && !clips_.empty())
        current_clip_ = clips_.front().get();
}

void Clip::DestroyClips() {
    EditScope edit(*this, EditScope::kHoldJobs);
    // The raw pointers are cleared before clips_, for the same reason.
    current_clip_ = nullptr;
    audio_master_ = nullptr;
    selection_.clear();
    clips_.clear();
}

bool Clip::AddToSelection(Clip* child) {
    // Duplicates are found by a linear search, so the selection holds each clip at most once.
    if (!child || selection_.size() >= kMaxSelection ||
        std::find(selection_.begin(), selection_.end(), child) != selection_.end())
        return false;
    selection_.push_back(child);
    return true;
}

bool Clip::SetAudioMaster(Clip* child) {
    if (!child) {
        audio_master_ = nullptr;
        return true;
    }
    // Only a direct child of this clip that passes QualifiesAsAudioMaster is accepted.
    if (IndexOfClip(child) < 0 || !QualifiesAsAudioMaster(*child))
        return false;
    audio_master_ = child;
    return true;
}

// --- Effects --------------------------------------------------------------------

VarItem* Clip::video_effect(int index) const {
    return index >= 0 && index < video_effect_count() ? video_effects_[index].get() : nullptr;
}

VarItem* Clip::audio_effect(int index) const {
    return index >= 0 && index < audio_effect_count() ? audio_effects_[index].get() : nullptr;
}

bool Clip::AppendVideoEffect(std::unique_ptr<VarItem> effect) {
    // A rejected effect is destroyed along with its argument.
    if (!effect || video_effect_count() >= kMaxEffectsPerList)
        return false;
    EditScope edit(*this);
    effect->set_parent(this);
    // Only the first effect appended to an empty list becomes current.
    if (!current_video_effect_)
        current_video_effect_ = effect.get();
    video_effects_.push_back(std::move(effect));
    return true;
}

bool Clip::AppendAudioEffect(std::unique_ptr<VarItem> effect) {
    if (!effect || audio_effect_count() >= kMaxEffectsPerList)
        return false;
    EditScope edit(*this);
    effect->set_parent(this);
    if (!current_audio_effect_)
        current_audio_effect_ = effect.get();
    audio_effects_.push_back(std::move(effect));
    return true;
}

void Clip::DestroyEffects() {
    EditScope edit(*this, EditScope::kHoldJobs);
    current_video_effect_ = nullptr;
    current_audio_effect_ = nullptr;
    video_effects_.clear();
    audio_effects_.clear();
}

// --- Media ----------------------------------------------------------------------

void Clip::SetMedia(std::unique_ptr<ClipMedia> media) {
    EditScope edit(*this);
    media_ = std::move(media);
}

void Clip::SetGenerator(std::unique_ptr<UIControl> generator) {
    EditScope edit(*this);
    generator_ = std::move(generator);
}

Surface* Clip::frame_surface() const {
    return media_ ? media_->frame_surface() : nullptr;
}

bool Clip::has_video() const {
    return media_ && media_->has_video();
}

bool Clip::has_audio() const {
    return media_ && media_->has_audio();
}

// --- Saving and loading -----------------------------------------------------------

int Clip::Save(std::FILE* stream) {
    // Maps the record writer's success to 1 and its failure to 0.
    return WriteClipRecord(stream, *this) ? 1 : 0;
}

int Clip::Load(std::FILE* stream) {
    return ReadClipRecord(stream, *this) ? 1 : 0;
}

Surface* Clip::GetSurface() {
    // own_host is set only on the clip the workspace plugged in, so children give no surface here.
    ClipHost* host = own_host();
    return host ? host->GetSurface() : nullptr;
}

} // namespace vellum
