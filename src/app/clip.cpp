/*
 * Builds, resets and edits the clip tree. The root constructor resets the clip, then sets up its
 * controls, work surface, worker and preference pictures, recording and painting a start-up status
 * along the way, and ends with Apply. A child clip only resets and sets up its controls and range.
 * Edits to children, effects, media, generator or pictures first wait for the root's worker to be
 * idle, and the multi-step ones hold it throughout. current_clip_, selection_ and audio_master_
 * point into clips_, so each removal clears them first.
 */
#include "app/clip.h"

#include <algorithm>
#include <cstdio>

#include "app/app_frame.h"
#include "app/media_engine.h"
#include "app/status_band.h"
#include "make/worker_thread.h"
#include "media/picture_loader.h"
#include "platform/main_window.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/project_file.h"
#include "project/workspace_settings.h"
#include "vellum/version.h"

namespace vellum {

namespace {

// These are string table ids for the start-up statuses each construction stage paints, and for the
// engine ids the preference pictures are registered under.
constexpr int kIdsInitRootClip = 574;
constexpr int kIdsProductName = 323;
constexpr int kIdsDone = 220;
constexpr int kIdsBackgroundImage = 555;
constexpr int kIdsBackgroundDark = 560;
constexpr int kIdsLogoImage = 556;
constexpr int kIdsHelpBackground = 593;

// The dark background is the background at half brightness, alpha kept.
std::unique_ptr<Surface> Darkened(Surface& picture) {
    std::unique_ptr<Surface> dark = Surface::Create(picture.width(), picture.height());
    if (!dark)
        return nullptr;
    SurfaceLock from(picture);
    SurfaceLock to(*dark);
    if (!from || !to)
        return nullptr;
    for (int y = 0; y < picture.height(); ++y) {
        const uint32_t* in = from.row(y);
        uint32_t* out = to.row(y);
        for (int x = 0; x < picture.width(); ++x)
            out[x] = (in[x] & 0xFF000000u) | ((in[x] >> 1) & 0x007F7F7Fu);
    }
    return dark;
}

} // namespace

std::string ProductCaption() {
    return kProductCaption;
}

void Clip::InitMembers(AppFrame* frame, MediaEngine* engine) {
    set_frame(frame);
    set_engine(engine);
    header_ = ZeroClipHeader();
    committed_ = header_;
}

Clip::Clip(AppFrame* frame, MediaEngine* engine, MainWindow* window) : workspace_(true) {
    InitMembers(frame, engine);
    set_parent(nullptr);
    set_window(window);
    // workspace_(true) makes this clip the root, and arrangement_ lets it accept children in
    // AppendClip.
    arrangement_ = true;
    ShowConstructionStatus(kIdsInitRootClip);

    // Reset runs before SetID and the controls, so the clip starts from every default.
    Reset();
    SetID(kRootClipId);
    ShowConstructionStatus(kIdsRectangleGroup);
    controls_.Init(this, engine, frame, [this](int id) { ShowConstructionStatus(id); });
    SetRange(0, kDefaultItemLength);

    ShowConstructionStatus(kIdsProductName);
    if (window)
        window->SetCaption(ProductCaption());

    work_surface_ = Surface::Create(kWorkSurfaceWidth, kWorkSurfaceHeight);
    worker_ = std::make_unique<WorkerThread>(
        [this](int command) { return WorkerCallback(command, this); });
    LoadPreferencePictures();
    if (window)
        window->SetTimer(kRootClipTimerId, kRootClipTimerMs);

    SetVideoFormat(*this, kDefaultVideoFormatId);
    // The header and its committed copy get the same format, so the default format is no
    // uncommitted change when Apply runs.
    header_.video_format = kDefaultVideoFormatId;
    committed_.video_format = kDefaultVideoFormatId;
    ShowConstructionStatus(kIdsDone);
    Apply();
}

Clip::Clip(AppFrame* frame) {
    // The engine is the frame's, or none without a frame; a child clip gets no window, timer or
    // worker.
    InitMembers(frame, frame ? frame->media_engine() : nullptr);
    Reset();
    controls_.Init(this, engine(), frame, [](int) {});
    SetRange(0, kDefaultItemLength);
}

Clip::~Clip() {
    // Reset runs first, while the worker still exists to be held; the worker then stops before the
    // work surface is freed.
    Reset();
    worker_.reset();
    work_surface_.reset();
    if (window())
        window()->KillTimer(kRootClipTimerId);
}

void Clip::ShowConstructionStatus(int id) {
    construction_statuses_.push_back(id);
    if (window())
        PaintStatusBand(*window(), id);
}

void Clip::LoadPreferencePictures() {
    MediaEngine* media_engine = engine();
    if (!media_engine)
        return;
    const WorkspaceSettings& settings = CurrentWorkspaceSettings();
    auto load = [&](const std::string& path, int id) {
        // An empty setting, or a file that fails to load, leaves that id without a picture.
        if (path.empty())
            return;
        if (std::unique_ptr<Surface> picture = LoadPictureFile(path))
            media_engine->RegisterPicture(id, std::move(picture));
    };
    load(settings.background_image, kIdsBackgroundImage);
    // The background status appears only once a background is registered, and the dark copy is
    // made only from it; the logo and help statuses always appear.
    if (media_engine->FindPicture(kIdsBackgroundImage))
        ShowConstructionStatus(kIdsBackgroundImage);
    if (Surface* background = media_engine->FindPicture(kIdsBackgroundImage)) {
        ShowConstructionStatus(kIdsBackgroundDark);
        if (std::unique_ptr<Surface> dark = Darkened(*background))
            media_engine->RegisterPicture(kIdsBackgroundDark, std::move(dark));
    }
    ShowConstructionStatus(kIdsLogoImage);
    load(settings.logo_image, kIdsLogoImage);
    ShowConstructionStatus(kIdsHelpBackground);
    load(settings.help_background_image, kIdsHelpBackground);
}

void Clip::Reset() {
    Clip* root = RootClip();
    // The worker is held for the whole reset, so no job starts on a half-cleared clip.
    root->HoldWorker();
    generator_.reset();
    DestroyClips();
    DestroyEffects();
    media_.reset();
    has_shown_frame_ = false;
    for (auto& picture : pictures_)
        picture.reset();
    frame_rect_ = Rect{};
    clip_rect_ = Rect{};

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
    header_.audio_master_index = -1;
    const WorkspaceSettings& settings = CurrentWorkspaceSettings();
    SetHeaderText(header_.author, settings.author);
    SetHeaderText(header_.copyright, settings.copyright);
    // The committed copy is taken after every default is set, so the header and its committed copy
    // start equal.
    committed_ = header_;
    set_dirty(true);

    view_ = ArrangementView{};
    tempo_grid_.reset();
    committed_tempo_ = tempo_grid_.values();
    variables().remove_all();
    panel() = PanelState{};
    media_time_ = 0;
    root->ReleaseWorker();
}

Clip* Clip::RootClip() {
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
    // The append is refused when the child is null, this clip is no arrangement, or it already
    // holds 512 children; a refused child is destroyed with its unique_ptr.
    if (!child || !arrangement_ || clip_count() >= kMaxChildClips)
        return nullptr;
    RootClip()->WaitWorkerIdle();
    child->set_parent(this);
    clips_.push_back(std::move(child));
    return clips_.back().get();
}

void Clip::DestroyClip(Clip* child) {
    const int index = IndexOfClip(child);
    if (index < 0)
        return;
    Clip* root = RootClip();
    root->HoldWorker();
    // Every relation to the child is cleared before the erase destroys it, so none is left
    // dangling.
    std::erase(selection_, child);
    if (audio_master_ == child)
        audio_master_ = nullptr;
    if (current_clip_ == child)
        current_clip_ = nullptr;
    clips_.erase(clips_.begin() + index);
    // If the current child went, the first remaining child becomes current; for example, removing
    // current child 0 of three makes the former child 1 current.
    if (!current_clip_ && !clips_.empty())
        current_clip_ = clips_.front().get();
    root->ReleaseWorker();
}

void Clip::DestroyClips() {
    Clip* root = RootClip();
    root->HoldWorker();
    current_clip_ = nullptr;
    audio_master_ = nullptr;
    selection_.clear();
    clips_.clear();
    root->ReleaseWorker();
}

bool Clip::AddToSelection(Clip* child) {
    // This fails on null, on a full selection of 512, or on a clip already selected, so duplicates
    // never enter.
    if (!child || selection_.size() >= kMaxSelection ||
        std::find(selection_.begin(), selection_.end(), child) != selection_.end())
        return false;
    selection_.push_back(child);
    return true;
}

bool Clip::SetAudioMaster(Clip* child) {
    // Null always succeeds and clears the master; a non-child, or a child that does not qualify,
    // fails and keeps the previous master.
    if (!child) {
        audio_master_ = nullptr;
        return true;
    }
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
    if (!effect || video_effect_count() >= kMaxEffectsPerList)
        return false;
    RootClip()->WaitWorkerIdle();
    effect->set_parent(this);
    // The first appended effect becomes current; effect.get() is read here because the move below
    // empties effect.
    if (!current_video_effect_)
        current_video_effect_ = effect.get();
    video_effects_.push_back(std::move(effect));
    return true;
}

bool Clip::AppendAudioEffect(std::unique_ptr<VarItem> effect) {
    if (!effect || audio_effect_count() >= kMaxEffectsPerList)
        return false;
    RootClip()->WaitWorkerIdle();
    effect->set_parent(this);
    if (!current_audio_effect_)
        current_audio_effect_ = effect.get();
    audio_effects_.push_back(std::move(effect));
    return true;
}

void Clip::DestroyEffects() {
    Clip* root = RootClip();
    root->HoldWorker();
    current_video_effect_ = nullptr;
    current_audio_effect_ = nullptr;
    video_effects_.clear();
    audio_effects_.clear();
    root->ReleaseWorker();
}

// --- Media ----------------------------------------------------------------------

void Clip::SetMedia(std::unique_ptr<ClipMedia> media) {
    RootClip()->WaitWorkerIdle();
    media_ = std::move(media);
    // New media has shown no frame yet, so a frame is read even at an unchanged time.
    has_shown_frame_ = false;
}

void Clip::SetGenerator(std::unique_ptr<UIControl> generator) {
    RootClip()->WaitWorkerIdle();
    generator_ = std::move(generator);
}

Surface* Clip::frame_surface() const {
    return media_ ? media_->frame_surface() : nullptr;
}

bool Clip::has_audio() const {
    return media_ && media_->has_audio();
}

Surface* Clip::picture(int index) const {
    return index >= 0 && index < kPictureSurfaceCount ? pictures_[index].get() : nullptr;
}

bool Clip::CreatePictures(int width, int height) {
    // Scratch pictures of the right size already: the compositor rewrites
    // them every frame, so they need not be made again.
    bool same = true;
    // same stays true only if all six pictures exist at this size. For example, a 640x480 request
    // with six 640x480 pictures returns at once, without waiting for the worker.
    for (const auto& picture : pictures_)
        same = same && picture && picture->width() == width && picture->height() == height;
    if (same)
        return true;
    // A job may be reading the old pictures, so the worker must be idle before they are replaced.
    RootClip()->WaitWorkerIdle();
    for (auto& picture : pictures_)
        picture.reset();
    for (auto& picture : pictures_) {
        picture = Surface::Create(width, height);
        if (!picture)
            return false;
    }
    return true;
}

// --- Saving and loading -----------------------------------------------------------

int Clip::Save(std::FILE* stream) {
    return WriteClipRecord(stream, *this) ? 1 : 0;
}

int Clip::Load(std::FILE* stream) {
    return ReadClipRecord(stream, *this) ? 1 : 0;
}

Surface* Clip::GetSurface() {
    return work_surface_.get();
}

} // namespace vellum
