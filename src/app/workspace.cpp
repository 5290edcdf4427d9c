#include "app/workspace.h"

#include <algorithm>
#include <cstdio>

#include "app/app_frame.h"
#include "app/edit_history.h"
#include "app/help_pane.h"
#include "app/media_engine.h"
#include "app/playback.h"
#include "app/project_commands.h"
#include "app/splitter_input.h"
#include "app/status_band.h"
#include "app/timeline_input.h"
#include "app/workspace_commands.h"
#include "app/workspace_editors.h"
#include "compose/compositor.h"
#include "macro/object_commands.h"
#include "media/picture_loader.h"
#include "media/still_output.h"
#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/main_window.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "platform/undo_history.h"
#include "project/clip_model.h"
#include "render/generators.h"
#include "project/workspace_settings.h"
#include "vellum/version.h"
#include "prefs/preferences.h"
#include "ui/preferences_host.h"
#include "ui/skin_pictures.h"
#include "ui/status_line.h"
#include "platform/canvas.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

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

void RebuildDarkBackground(MediaEngine& engine) {
    if (Surface* background = engine.FindPicture(kIdsBackgroundImage))
        if (std::unique_ptr<Surface> dark = Darkened(*background))
            engine.RegisterPicture(kIdsBackgroundDark, std::move(dark));
}

// Controls sit below the engine; they reach its pictures through these.
void InstallSkinPictureAccess() {
    SkinPictureAccess access;
    access.find = [](MediaEngine* engine, int id) { return engine->FindPicture(id); };
    access.load = [](MediaEngine* engine, int id, const std::string& path) {
        std::unique_ptr<Surface> picture = LoadPictureFile(path);
        return picture && engine->RegisterPicture(id, std::move(picture));
    };
    access.changed = [](MediaEngine* engine, int id) {
        if (id == kIdsBackgroundImage)
            RebuildDarkBackground(*engine);
    };
    access.save_bitmap = [](Surface& picture, const std::string& path) {
        return SavePictureAsBitmap(picture, path);
    };
    SetSkinPictureAccess(access);
}

} // namespace

void ApplyPreferencesToWorkspaceSettings() {
    const PreferenceStore& store = Preferences();
    WorkspaceSettings& settings = CurrentWorkspaceSettings();
    settings.author = store.OutputText(kIdsAuthor);
    settings.copyright = store.OutputText(kIdsCopyright);
    settings.open_output_when_made = store.OutputFlag(kIdsOutputOpens);
    settings.language = store.language();
    auto picture = [&](int id) {
        const std::string name = store.PictureFor(id);
        return name.empty() ? std::string() : ResolveSkinPicture(name);
    };
    settings.background_image = picture(kIdsBackgroundImage);
    settings.logo_image = picture(kIdsLogoImage);
    settings.help_background_image = picture(kIdsHelpBackground);
}

std::string ProductCaption() {
    return kProductCaption;
}

Workspace::Workspace(AppFrame* frame, MediaEngine* engine, MainWindow* window)
    : window_(window), playback_(std::make_unique<PlaybackState>()),
      undo_history_(std::make_unique<UndoHistory>()) {
    InstallSkinPictureAccess();
    SetStatusMessageSink([this](std::string_view text) { ShowStatusMessage(text); });
    root_ = std::make_unique<Clip>(frame, engine, window,
                                   [this](int id) { ShowConstructionStatus(id); });
    root_->set_host(this);
    timeline_ = std::make_unique<TimelineInput>(*this);
    splitters_ = std::make_unique<SplitterInput>(*this);
    help_ = std::make_unique<HelpPane>();
    help_->set_window(window_);
    help_->set_engine(engine);
    help_->set_close_handler([this] { CloseHelp(); });
    help_->set_repaint_handler([this] { RequestRedraw(); });
    help_->set_shown_handler([this] { OpenHelpPane(); });
    help_macros_ = std::make_unique<RootMacroLinkRunner>(*root_);
    help_->set_macro_runner(help_macros_.get());
    if (window_) {
        // The answers come back through the window's queue; one that arrives
        // after the workspace went is dropped.
        help_fetcher_ = std::make_unique<SessionPageFetcher>(
            [window = window_, alive = std::weak_ptr<Workspace*>(alive_)](
                std::function<void()> task) {
                window->PostTask([alive, task = std::move(task)] {
                    if (alive.lock())
                        task();
                });
            });
        help_->set_fetcher(help_fetcher_.get());
    }
    SetMacroObjectSource(kMacroHelpObject, [](Clip& root) -> UIItem* {
        Workspace* workspace = Workspace::Of(root);
        return workspace ? &workspace->help_browser() : nullptr;
    });
    editors_ = std::make_unique<WorkspaceEditors>(*this);
    SetRootObjectLookup(&FindEditorObject);

    ShowConstructionStatus(kIdsProductName);
    if (window_)
        window_->SetCaption(ProductCaption());

    work_surface_ = Surface::Create(kWorkSurfaceWidth, kWorkSurfaceHeight);
    worker_ = std::make_unique<WorkerThread>(
        [this](int command) { return WorkerCallback(command, this); });
    LoadPreferencePictures();
    if (window_)
        window_->SetTimer(kRootClipTimerId, kRootClipTimerMs);
    ShowConstructionStatus(kIdsDone);
}

Workspace::~Workspace() {
    // The worker's tasks stop reaching the window only once its job is over
    // (a playing is stopped for that).
    WaitWorkerIdle();
    help_fetcher_.reset();
    alive_.reset();
    SetStatusMessageSink({});
    // The worker ends its job first: nothing it reads may go before it.
    worker_.reset();
    root_.reset();
    work_surface_.reset();
    if (window_)
        window_->KillTimer(kRootClipTimerId);
}

Workspace* Workspace::Of(Clip& any_clip_of_tree) {
    return dynamic_cast<Workspace*>(any_clip_of_tree.host());
}

void Workspace::ShowConstructionStatus(int id) {
    construction_statuses_.push_back(id);
    if (window_)
        PaintStatusBand(*window_, id);
}

void Workspace::LoadPreferencePictures() {
    MediaEngine* media_engine = root_->engine();
    if (!media_engine)
        return;
    const WorkspaceSettings& settings = CurrentWorkspaceSettings();
    auto load = [&](const std::string& path, int id) {
        if (path.empty())
            return;
        if (std::unique_ptr<Surface> picture = LoadPictureFile(path))
            media_engine->RegisterPicture(id, std::move(picture));
    };
    load(settings.background_image, kIdsBackgroundImage);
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

// --- The make waiting for the worker ---------------------------------------------

void Workspace::SetPendingMake(const MakeSettings& settings) {
    std::lock_guard<std::mutex> guard(make_lock_);
    pending_make_ = settings;
    last_make_result_ = MakeResult{};
}

std::optional<MakeSettings> Workspace::TakePendingMake() {
    std::lock_guard<std::mutex> guard(make_lock_);
    std::optional<MakeSettings> settings = std::move(pending_make_);
    pending_make_.reset();
    return settings;
}

MakeResult Workspace::last_make_result() const {
    std::lock_guard<std::mutex> guard(make_lock_);
    return last_make_result_;
}

void Workspace::set_last_make_result(const MakeResult& result) {
    std::lock_guard<std::mutex> guard(make_lock_);
    last_make_result_ = result;
}

// --- Status line, hover, painting ---------------------------------------------------

bool Workspace::ShowStatus(std::string_view text, const Rect& where) {
    if (window_ && status_messages_on_ && !where.empty()) {
        status_text_ = std::string(text);
        status_rect_ = where;
        return true;
    }
    status_text_.clear();
    status_rect_ = Rect{};
    return false;
}

void Workspace::ShowStatusMessage(std::string_view text) {
    status_text_.assign(text.substr(0, std::min(text.size(), kMaxStatusMessage)));
    if (window_ && Preferences().LayoutFlag(kIdsShowStatusMessages) && !status_rect_.empty()) {
        PaintStatusText(*window_, status_text_);
        window_->Present();
    }
}

void Workspace::PictureChanged(int element_id) {
    MediaEngine* media_engine = root_->engine();
    if (!media_engine)
        return;
    const PreferenceStore& store = Preferences();
    const std::string name = store.PictureFor(element_id);
    if (name.empty())
        return;
    const std::string path = ResolveSkinPicture(name);
    if (element_id == kIdsBackgroundImage) {
        if (LoadSkinPicture(media_engine, element_id, path))
            RebuildDarkBackground(*media_engine);
        return;
    }
    // Controls hold their pictures under their own ids; every element that
    // takes its picture from this one gets the new one.
    for (const auto& element : store.elements()) {
        if (store.PictureOwner(element->id) == element_id &&
            !LoadSkinPicture(media_engine, element->id, path)) {
            ReportOnce(StringById(kIdsSkinImage) + ": " + path + " ?");
            return;
        }
    }
}

void Workspace::UpdateHover(uint32_t message, uint32_t now_ms) {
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

void Workspace::ShowStatusLine(int id) {
    if (!window_)
        return;
    const Rect where = status_rect_.empty() ? StatusBandRect(window_->ClientRect()) : status_rect_;
    root_->ShowStatusById(id, where);
}

// The worker cannot touch the status line itself; it leaves the id of its
// status here and the interface thread shows it when it next paints.
void Workspace::TakeWorkerStatus() {
    const int id = worker_status_id_.exchange(0);
    if (id != 0)
        ShowStatusLine(id);
}

Rect Workspace::Layout(const Rect& area) {
    if (!window_)
        return area;
    if (making()) {
        PaintMakeProgress(area);
        return Rect{};
    }
    TakeWorkerStatus();
    // Every control gets a place; the regions then place theirs.
    root_->controls().Layout(area, StatusBandRect(area).top);
    layout_ = ComputeWorkspaceLayout(area, FitLayoutSplits(area, splits_));
    placed_controls_ =
        ApplyPlacement(root_->controls(), PlaceViewControls(layout_, ViewCaptionWidth(*root_)));
    preview_handover_.TakeNewest(&shown_preview_, &shown_preview_time_);
    source_handover_.TakeNewest(&shown_source_, nullptr);
    Rect destination;
    {
        std::lock_guard<std::mutex> lock(published_lock_);
        // A picture of another clip than the current one is not shown.
        if (!published_has_source_ || published_clip_ != root_->current_clip())
            shown_source_.reset();
        if (published_clip_ == root_->current_clip())
            destination = published_destination_;
    }
    timeline_->state().area = layout_.timeline;
    // The clips' pictures are copied only while no job can draw into them.
    if (worker_ && worker_->pending_command() == kWorkerNone && worker_->idle())
        timeline_->thumbnails().Refresh(*root_);
    {
        Canvas canvas(window_->BackBuffer());
        ViewContext view(*root_);
        view.engine = root_->engine();
        view.preview_frame = shown_preview_.get();
        view.preview_time = shown_preview_time_;
        view.status_text = status_text_;
        view.playing = (run_state() & kRunPlaying) != 0;
        view.placed = &placed_controls_;
        view.hover_control = hover_control_;
        view.pressed_control = pressed_control_;
        view.source_frame = shown_source_.get();
        view.detail_shows_audio = detail_shows_audio_;
        view.current_destination = destination;
        view.parameters_panel = true;
        source_frame_screen_rect_ = SourceFrameScreenRect(
            ComputeDetailGeometry(layout_.detail).frame_area, shown_source_.get());
        output_frame_screen_rect_ = PreviewOutputRect(layout_.preview, view);
        // The help pane takes the parameters column while it is open.
        help_->Layout(help_open_ ? layout_.params : Rect{});
        view.help_pane = help_open_ ? help_.get() : nullptr;
        view.timeline = &timeline_->state();
        view.thumbnails = &timeline_->thumbnails();
        const PlaybackFigures played = playback_->figures();
        view.frames_shown = played.shown;
        view.frames_dropped = played.dropped;
        std::string playing_line;
        if (view.playing) {
            playing_line = PlaybackStatusText(played, true);
            view.status_text = playing_line;
        }
        PaintWorkspace(canvas, layout_, view);
        // The help pane, while open, has the column the panel would take.
        editors_->Place(source_frame_screen_rect_, output_frame_screen_rect_,
                        help_open_ ? Rect{} : ComputeParametersGeometry(layout_.params).list);
        editors_->Paint(canvas);
        PaintSplitterHighlight(canvas, layout_, splitters_->lit());
    }
    window_->Present();
    return area;
}

void Workspace::RequestRedraw() {
    if (!window_)
        return;
    window_->PostTask([alive = std::weak_ptr<Workspace*>(alive_)] {
        if (std::shared_ptr<Workspace*> self = alive.lock())
            (*self)->root().Layout((*self)->window()->ClientRect());
    });
}

void Workspace::PostToInterface(std::function<void(Workspace&)> task) {
    if (!window_ || !task)
        return;
    window_->PostTask([alive = std::weak_ptr<Workspace*>(alive_), task = std::move(task)] {
        if (std::shared_ptr<Workspace*> self = alive.lock())
            task(**self);
    });
}

// --- Results and commands -------------------------------------------------------------

void Workspace::RecomputeDerived() {
    const uint32_t state = run_state();
    derived_.making = (state & kRunMaking) != 0;
    derived_.playing = (state & kRunPlaying) != 0;
    derived_.busy = derived_.making || derived_.playing;
    derived_.has_audio = HasAudio(*root_);
    derived_.has_video = HasVideo(*root_);
    derived_.has_pictures = HasPictures(*root_);
}

ResultFlags Workspace::HandleResult(ResultFlags flags) {
    // An edit may have deleted what the editors were bound to.
    if (editors_)
        editors_->Sync();
    RecomputeDerived();
    if (flags & kResultChanged)
        WakeWorker();
    if (flags & (kResultHandled | kResultRedraw)) {
        WakeWorker();
        root_->Layout(window_->ClientRect());
    }
    return flags;
}

bool Workspace::InterceptMessage(MainWindow* window, uint32_t message, int x, int y,
                                 WParam wparam, ResultFlags* result) {
    // The borders between the regions lie over the regions' edges; they give
    // way to a drag that began elsewhere.
    const bool captured = (editors_ && editors_->captured()) || timeline_->dragging();
    if (!captured && splitters_->Message(window, message, x, y, wparam, result))
        return true;
    // The help pane lies over the parameters column: what falls inside it is
    // the browser's, and so is a drag of its scroll bar that left it.
    if (help_open_ && !(editors_ && editors_->captured())) {
        const bool inside = help_->rect().contains(x, y);
        const ResultFlags flags = help_->ItemMessage(window, message, x, y, wparam);
        if (inside || flags != 0) {
            *result = flags;
            return true;
        }
    }
    // An editor's drag keeps the pointer; else the time line, then the
    // editors over their regions and the keyboard's keys.
    if (!editors_)
        return timeline_->Message(window, message, x, y, wparam, result);
    if (editors_->captured())
        return editors_->Message(window, message, x, y, wparam, result);
    if (timeline_->Message(window, message, x, y, wparam, result))
        return true;
    return editors_->Message(window, message, x, y, wparam, result);
}

int Workspace::ShowHelp(int topic_id) {
    // Without a window there is no pane: the topic's text is shown instead.
    if (!window_) {
        CurrentDesktop().Message(ProductCaption(), StringById(topic_id), MessageKind::Information);
        return static_cast<int>(root_->HandleResult(kResultHandled));
    }
    if (!OpenHelp(topic_id))
        return 0;
    return static_cast<int>(root_->HandleResult(kResultHandled));
}

InfoBrowser& Workspace::help_browser() {
    return *help_;
}

bool Workspace::OpenHelp(int topic) {
    if (!help_->ShowTopic(topic))
        return false;
    OpenHelpPane();
    return true;
}

void Workspace::OpenHelpPane() {
    help_open_ = true;
    // The controls under the pane are not the pointer's any more.
    hover_control_ = 0;
    pressed_control_ = 0;
}

void Workspace::CloseHelp() {
    help_open_ = false;
}

ResultFlags Workspace::MenuCommand(MainWindow* owner, int command_id) {
    if (RunPlaybackCommand(*this, command_id))
        return root_->HandleResult(kResultHandled);
    if (command_id == kCmdHelpHome && OpenHelp(kStartPageTopic))
        return root_->HandleResult(kResultHandled);
    if (command_id == kCmdEditHelp) {
        // The page the browser shows, or a page chosen for editing.
        OpenHelpPane();
        return root_->HandleResult(help_browser().EditPage() ? kResultHandled : 0);
    }
    if (command_id == kCmdUpdate) {
        // The fetch has its own time limits; the answer is shown by the check.
        MediaEngine* engine = root_->engine();
        CheckVersion(engine ? engine->internet() : nullptr, CurrentDesktop());
        return root_->HandleResult(kResultHandled);
    }
    if (command_id == kIdsPreferences) {
        ShowPreferencesWindow(root_->engine(), [this](int id) { PictureChanged(id); });
        ApplyPreferencesToWorkspaceSettings();
        return root_->HandleResult(kResultHandled);
    }
    if (std::optional<ResultFlags> flags = RunWorkspaceCommand(*this, owner, command_id))
        return root_->HandleResult(*flags);
    bool done = false;
    {
        EditScope edit(*root_);
        done = RunProjectCommand(*root_, owner, command_id);
    }
    if (done)
        ProjectCommandDone(*this, command_id);
    return root_->HandleResult(done ? kResultHandled : 0);
}

bool Workspace::project_changed() const {
    return !undo_history_->IsClean();
}

void Workspace::SetProjectChangedCallback(std::function<void(bool changed)> callback) {
    undo_history_->SetChangedCallback(std::move(callback));
}

bool Workspace::ClipCommand(Clip& clip, MainWindow* owner, int command_id,
                            ResultFlags* out_flags) {
    return RunClipCommand(*this, clip, owner, command_id, out_flags);
}

// --- The worker and the edit gate --------------------------------------------------

void Workspace::EnterEdit(bool hold_jobs) {
    if (following_playback_)
        return;
    if (hold_jobs)
        HoldWorker();
    else
        WaitWorkerIdle();
}

void Workspace::LeaveEdit(bool hold_jobs) {
    if (hold_jobs)
        ReleaseWorker();
}

void Workspace::BeforeInput() {
    // Input is where the interface thread's edits begin. While a job runs
    // that the user may stop, the wait would last the whole job; the handlers
    // then change nothing a job reads.
    if (!(run_state() & (kRunMaking | kRunPlaying)))
        WaitWorkerIdle();
}

bool Workspace::WaitWorkerIdle() {
    if (!worker_)
        return false;
    // A playing lasts until it is stopped: whoever waits for the worker (an
    // edit, a make, the end of the workspace) ends it rather than wait for
    // its end.
    if ((run_state() & kRunPlaying) && !worker_->on_worker_thread())
        stop_.Request();
    return worker_->WaitIdle();
}

void Workspace::HoldWorker() {
    WaitWorkerIdle();
    hold_count_.fetch_add(1);
}

void Workspace::ReleaseWorker() {
    // A release without a hold would leave the count negative, and the worker
    // would then never be woken again.
    int held = hold_count_.load();
    while (held > 0 && !hold_count_.compare_exchange_weak(held, held - 1)) {
    }
}

void Workspace::WakeWorker() {
    // A posted preview would replace a playing that has not started yet, and
    // one that has shows its own frames.
    if (!worker_ || (run_state() & (kRunMaking | kRunPlaying)) || hold_count_.load() != 0)
        return;
    worker_->Post(kWorkerPreview);
}

void Workspace::SetWorkerJobs(const WorkerJobs& jobs) {
    WaitWorkerIdle();
    jobs_ = jobs;
}

int Workspace::HandleWorkerCommand(int command) {
    switch (command) {
    case kWorkerPreview:
        if (jobs_.preview)
            jobs_.preview(*this);
        worker_status_id_.store(kIdsDone);
        return 1;
    case kWorkerMake:
        if (jobs_.make)
            jobs_.make(*this);
        // The make clears its bit on every path; without one nothing runs.
        ClearRunBits(kRunMaking);
        return 1;
    case kWorkerPlay:
        if (jobs_.play)
            jobs_.play(*this);
        ClearRunBits(kRunPlaying);
        return 1;
    default:
        return 1;
    }
}

int WorkerCallback(int command, Workspace* workspace) {
    return workspace ? workspace->HandleWorkerCommand(command) : 0;
}

// --- The preview -----------------------------------------------------------------------

void RenderPreview(Workspace& workspace) {
    Clip& root = workspace.root();
    CompositeCache& cache = workspace.render_cache();
    cache.Prune(root);
    const int time = root.time();
    if (!CompositeArrangement(root, time, cache, CompositeOptions{kCompositePreview}))
        return;
    // The current clip's own picture (as this run left it) and where it was
    // drawn go to the clip detail and the preview's outline.
    if (Clip* current = root.current_clip()) {
        Surface* source = current->frame_surface();
        if (!source && current->is_arrangement())
            source = cache.picture(*current, kPictureOutput);
        // A generated clip's picture is the one its generator drew this run.
        if (auto* generator = dynamic_cast<Generator*>(current->generator()); !source && generator)
            source = generator->frame_surface();
        workspace.PublishCurrentClip(current, source, cache.clip_rect(*current));
    } else {
        workspace.PublishCurrentClip(nullptr, nullptr, Rect{});
    }
    if (Surface* picture = cache.picture(root, kPictureOutput))
        if (workspace.preview_handover().Publish(*picture, time))
            workspace.RequestRedraw();
}

void InstallPreviewJob(Workspace& workspace) {
    WorkerJobs jobs = workspace.worker_jobs();
    jobs.preview = RenderPreview;
    workspace.SetWorkerJobs(jobs);
}

} // namespace vellum
