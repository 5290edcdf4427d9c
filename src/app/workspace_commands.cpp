/*
 * Turns command ids into actions on the project: the control table of any clip (RunTable), the
 * clip menu on the root's current clip (RunClipMenu), and a few root-only ids such as Generate,
 * the envelope views and the undo history's steps. RunClipCommand goes straight to RunTable.
 * RunWorkspaceCommand tries its own ids first, then the clip menu, then the root's table, and
 * stops at the first table that owns the id. Before acting, each table refuses its ids, with a
 * status message, while a make or playback runs, unless the id may run beside the job. Edits run
 * inside RecordEdit under their command id, and dialogs, menus and messages go through
 * CurrentDesktop.
 */
#include "app/workspace_commands.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <limits>

#include "app/edit_history.h"
#include "app/make_start.h"
#include "app/media_engine.h"
#include "app/project_commands.h"
#include "app/workspace.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "media/still_output.h"
#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "platform/undo_history.h"
#include "plugin/plugin_loader.h"
#include "project/clip.h"
#include "project/clip_editing.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/tracks.h"
#include "render/effect_menus.h"
#include "render/output_sizes.h"
#include "ui/preferences_host.h"
#include "ui/status_line.h"

namespace vellum {

namespace {

constexpr int kIdsImportDialogTitle = 14;
constexpr int kIdsQuestion = 302;
constexpr int kIdsError = 590;
constexpr int kIdsConfirmUndo = 692;
constexpr char kBitmapFilter[] = "*.bmp";

// The clip itself when it is an arrangement, else its parent when that parent is a Clip; null when
// there is no parent or the parent is of another type.
Clip* Arrangement(Clip& clip) {
    if (clip.is_arrangement())
        return &clip;
    return dynamic_cast<Clip*>(clip.parent());
}

// The clip the clip-related commands of a control act on: an arrangement's
// current clip, else the clip itself.
Clip* Subject(Clip& clip) {
    // Null when the arrangement has no current clip, so every caller checks the result.
    return clip.is_arrangement() ? clip.current_clip() : &clip;
}

// Carries a command's outcome: whether it was done, and its flags.
struct Outcome {
    // The default Outcome, with done false and flags 0, is what Refused returns.
    bool done = false;
    ResultFlags flags = 0;
};

Outcome Done(ResultFlags flags) {
    return {true, flags};
}

Outcome Refused() {
    return {};
}

// Taken only when some flag is set: a zoom that answers 0 becomes a refusal rather than a handled
// command.
Outcome FromFlags(ResultFlags flags) {
    return {flags != 0, flags};
}

// --- Dialogs -----------------------------------------------------------------------

Outcome ImportFile(Workspace& workspace, Clip& arrangement) {
    FileDialogRequest request;
    request.mode = FileDialogMode::Open;
    request.title = StringById(kIdsImportDialogTitle);
    request.filters = {{request.title, kImportFileFilter}};
    const std::string path = CurrentDesktop().ChooseFile(request);
    // An empty path means the dialog was cancelled, and nothing is recorded.
    if (path.empty())
        return Refused();
    Clip* clip = nullptr;
    // The lambda fills clip by reference, and its flags depend on whether the import produced a
    // clip. The outcome below is decided from clip, not from what RecordEdit returns.
    RecordEdit(workspace, kCmdImportVideoClip, [&] {
        clip = ImportMedia(arrangement, path);
        return clip ? kResultHandled : 0;
    });
    return clip ? Done(kResultHandled) : Refused();
}

Outcome ImportUrl(Workspace& workspace, Clip& arrangement) {
    TextEntryRequest request;
    request.title = StringById(kCmdImportClipUrl);
    request.prompt = StringById(kCmdImportClipUrl);
    request.initial = kMakerWebAddress;
    const std::optional<std::string> address = CurrentDesktop().AskText(request);
    // Cancelling and an empty entry are both refused before any edit is recorded.
    if (!address || address->empty())
        return Refused();
    Clip* clip = nullptr;
    RecordEdit(workspace, kCmdImportClipUrl, [&] {
        clip = ImportMedia(arrangement, *address);
        return clip ? kResultHandled : 0;
    });
    return clip ? Done(kResultHandled) : Refused();
}

Outcome NewMediaClip(Workspace& workspace, Clip& arrangement) {
    Menu menu;
    menu.AddCommand(kClipTypeText, StringById(kClipTypeText));
    menu.AddCommand(kClipTypeGradient, StringById(kClipTypeGradient));
    menu.AddSeparator();
    menu.AddCommand(kClipTypeSubArrangement, StringById(kClipTypeSubArrangement));
    const int type = CurrentDesktop().ShowPopupMenu(menu);
    // 0 is taken as a dismissed menu. Any other value is one of the three clip type ids added
    // above.
    if (type == 0)
        return Refused();
    Clip* clip = nullptr;
    RecordEdit(workspace, kCmdNewMediaClip, [&] {
        clip = NewGeneratedClip(arrangement, type);
        return clip ? kResultHandled : 0;
    });
    return clip ? Done(kResultHandled) : Refused();
}

// The seconds entered for a make strip end, in ms; none when cancelled or
// beyond what a time can hold.
std::optional<int> AskMakeTime(int command_id, int current_ms) {
    NumberEntryRequest request;
    request.title = StringById(command_id);
    request.prompt = StringById(command_id);
    // The dialog works in seconds, so 2500 ms shows as 2.5, with up to three decimals.
    request.initial = current_ms / 1000.0;
    request.decimals = 3;
    const std::optional<double> seconds = CurrentDesktop().AskNumber(request);
    // NaN and infinities are rejected before rounding, because converting them to int is
    // undefined.
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    // Rounds to the nearest millisecond: an entry of 2.0004 s gives 2000.4, which becomes 2000 ms.
    const double ms = std::round(*seconds * 1000.0);
    // The range is checked on the double before the cast, since converting an out-of-range double
    // to int is undefined.
    if (ms < std::numeric_limits<int>::min() || ms > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(ms);
}

Outcome MakeStripTime(Workspace& workspace, Clip& arrangement, int command_id) {
    ClipHeader& h = arrangement.header();
    const bool start_end = command_id == kCmdMakeStartTime;
    const std::optional<int> t = AskMakeTime(command_id, start_end ? h.make_start : h.make_end);
    if (!t)
        return Refused();
    // The sum is taken in 64 bits, so a start near the int limit plus a long length cannot
    // overflow.
    const std::int64_t first = arrangement.GetStart();
    const std::int64_t last = first + arrangement.GetLength();
    // A new start must lie in [first, last] and stay strictly before the current end. A new end
    // must lie in [first, last] and stay strictly after the current start. Example: with first 0,
    // length 10000 and make_end 8000, a start of 8000 is refused and 7999 is taken.
    const bool taken = start_end ? first <= *t && *t < h.make_end && *t <= last
                                 : first <= *t && h.make_start < *t && *t <= last;
    if (!taken)
        return Refused();
    RecordEdit(workspace, command_id, [&] {
        EditScope edit(arrangement);
        // A strip set by value stays where it was set: a strip that follows
        // the arrangement would be put back at once by the fit below.
        for (ClipHeader* header : {&arrangement.header(), &arrangement.committed()}) {
            (start_end ? header->make_start : header->make_end) = *t;
            header->auto_adjust_make_strip = 0;
        }
        // The fit runs after both headers hold the new value and automatic adjustment is off, so
        // it works from the value just entered.
        FitArrangement(arrangement);
        return kResultHandled;
    });
    return Done(kResultHandled);
}

Outcome MetaText(Workspace& workspace, Clip& root, int command_id) {
    if (!root.is_workspace())
        return Refused();
    auto field = [command_id](ClipHeader& h) -> auto& {
        return command_id == kCmdTitle ? h.title : command_id == kCmdAuthor ? h.author
                                                                            : h.copyright;
    };
    TextEntryRequest request;
    request.title = StringById(command_id);
    request.prompt = StringById(command_id);
    request.initial = HeaderText(field(root.header()));
    const std::optional<std::string> text = CurrentDesktop().AskText(request);
    // Cancelling, or leaving the text as it was, records no edit.
    if (!text || *text == request.initial)
        return Refused();
    // The limit comes from the size of the title field and is counted in bytes of the string. For
    // a field of 64 bytes, 63 characters are accepted and 64 are refused, which keeps one byte
    // free beyond the text.
    if (text->size() >= sizeof(ClipHeader::title)) {
        ShowStatusMessage(StringById(command_id) + ": at most " +
                          std::to_string(sizeof(ClipHeader::title) - 1) + " characters.");
        return Refused();
    }
    RecordEdit(workspace, command_id, [&] {
        // The working header and its committed copy are both written, so the two stay equal.
        SetHeaderText(field(root.header()), *text);
        SetHeaderText(field(root.committed()), *text);
        return kResultHandled;
    });
    return Done(kResultHandled);
}

Outcome ChooseVideoFormat(Workspace& workspace, Clip& clip) {
    Menu menu;
    // Entries follow kOutputSizeMenuOrder, and the one equal to the clip's current format is
    // checked.
    for (int size_id : kOutputSizeMenuOrder)
        menu.AddCommand(size_id, StringById(size_id), size_id == clip.header().video_format);
    const int id = CurrentDesktop().ShowPopupMenu(menu);
    if (id == 0)
        return Refused();
    bool set = false;
    RecordEdit(workspace, kCmdVideoFormat, [&] {
        // SetVideoFormat can decline the id; the lambda then returns 0 and the command counts as
        // refused.
        set = SetVideoFormat(clip, id);
        return set ? kResultHandled : 0;
    });
    return set ? Done(kResultHandled) : Refused();
}

Outcome ChooseFrameRate(Workspace& workspace, Clip& clip) {
    Menu menu;
    for (const FrameRate& rate : kFrameRates)
        menu.AddCommand(rate.id, StringById(rate.id), rate.id == clip.header().frame_rate);
    const int id = CurrentDesktop().ShowPopupMenu(menu);
    if (id == 0)
        return Refused();
    RecordEdit(workspace, kCmdFramesPerSecond, [&] {
        // Only ids from kFrameRates can arrive here, and they are stored without further checks in
        // both the header and its committed copy.
        clip.header().frame_rate = id;
        clip.committed().frame_rate = id;
        return kResultHandled;
    });
    return Done(kResultHandled);
}

bool PluginsLoaded(const Clip& clip, bool video) {
    // Without an engine, no plugins count as loaded, and the effect menu is built without plugin
    // entries.
    const MediaEngine* media_engine = clip.engine();
    if (!media_engine)
        return false;
    return video ? !media_engine->plugins().videos().empty()
                 : !media_engine->plugins().audios().empty();
}

Outcome AddEffect(Workspace& workspace, Clip& clip, bool video) {
    // The video menu also depends on whether the clip is an arrangement; the audio menu does not.
    const Menu menu = video ? BuildVideoEffectMenu(clip.is_arrangement(), PluginsLoaded(clip, true))
                            : BuildAudioEffectMenu(PluginsLoaded(clip, false));
    const int type = CurrentDesktop().ShowPopupMenu(menu);
    if (type == 0)
        return Refused();
    bool added = false;
    RecordEdit(workspace, video ? kCmdAddVideoEffect : kCmdAddAudioEffect, [&] {
        std::unique_ptr<VarItem> effect =
            video ? CreateVideoEffect(type, clip) : CreateAudioEffect(type, clip);
        // The factory can return null for a type it does not make, and the recorded edit then
        // reports 0.
        if (!effect)
            return ResultFlags{0};
        // The new effect is set to the clip's current time before it is appended.
        effect->SetTime(clip.time());
        added = video ? clip.AppendVideoEffect(std::move(effect))
                      : clip.AppendAudioEffect(std::move(effect));
        return added ? kResultHandled : 0;
    });
    return added ? Done(kResultHandled) : Refused();
}

Outcome ConfirmUndo(Workspace& workspace, Clip& clip) {
    // The question is asked only when the clip has unapplied changes; a clean clip undoes without
    // asking, and answering No leaves it as it is.
    if (clip.dirty()) {
        MessageBoxRequest request;
        request.caption = StringById(kIdsQuestion);
        request.text = StringById(kIdsConfirmUndo);
        request.kind = MessageKind::Question;
        request.buttons = MessageButtons::YesNo;
        if (CurrentDesktop().ShowMessage(request) != MessageAnswer::Yes)
            return Refused();
    }
    RecordEdit(workspace, kCmdUndo, [&] {
        EditScope edit(clip, EditScope::kHoldJobs);
        // The flags of clip.Undo go to the recorded edit, while the outcome below is handled in
        // either case.
        return clip.Undo();
    });
    return Done(kResultHandled);
}

// --- Pictures ----------------------------------------------------------------------

// A picture to copy or save, composited or taken for the purpose.
struct PictureSource {
    // The cache holds the composited picture, and surface points into that cache or at a clip's
    // frame. The PictureSource must outlive every use of surface.
    CompositeCache cache;
    Surface* surface = nullptr;
};

bool CompositePicture(Clip& arrangement, PictureSource& source) {
    // Needs an arrangement with at least one clip and a current clip; a plain clip or an empty
    // arrangement has nothing to composite.
    if (!arrangement.is_arrangement() || arrangement.clip_count() == 0 ||
        !arrangement.current_clip())
        return false;
    EditScope edit(arrangement);
    // The arrangement is composited at its own current time into this source's cache, inside an
    // edit scope on the arrangement.
    if (!CompositeArrangement(arrangement, arrangement.time(), source.cache))
        return false;
    source.surface = source.cache.picture(arrangement, kPictureOutput);
    return source.surface != nullptr;
}

bool SourceFrame(Clip& clip, PictureSource& source) {
    Clip* subject = Subject(clip);
    // The frame belongs to the subject clip, so on an arrangement it is the frame of the current
    // clip.
    source.surface = subject ? subject->frame_surface() : nullptr;
    return source.surface != nullptr;
}

Outcome CopyPicture(PictureSource& source) {
    // Callers pass a source only after CompositePicture or SourceFrame has found a surface, so
    // surface is not null here.
    Surface& surface = *source.surface;
    // The whole surface is copied, from (0, 0) to its width and height.
    CopySurfaceToClipboard(CurrentDesktop(), surface, Rect{0, 0, surface.width(), surface.height()});
    return Done(kResultHandled);
}

Outcome SavePicture(PictureSource& source, int command_id) {
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.title = StringById(command_id);
    request.filters = {{request.title, kBitmapFilter}};
    request.default_extension = "bmp";
    const std::string chosen = CurrentDesktop().ChooseFile(request);
    if (chosen.empty())
        return Refused();
    // The file is written to the chosen name passed through ReplaceMakeExtension with ".bmp", and
    // this is also the path any error message names.
    const std::string path = ReplaceMakeExtension(chosen, ".bmp");
    std::string error;
    if (!SavePictureAsBitmap(*source.surface, path, &error)) {
        // Shows the path, then the writer's error text, or a general sentence when the writer left
        // the error empty.
        CurrentDesktop().Message(StringById(kIdsError),
                                 "\"" + path + "\"\n\n" +
                                     (error.empty() ? "The picture could not be saved." : error),
                                 MessageKind::Error);
        return Refused();
    }
    return Done(kResultHandled);
}

// Ids that RunTable checks against a running job. An id outside this list reaches the switch
// without that check.
constexpr int kTableCommands[] = {
    kCmdImportVideoClip, kCmdStop, kCmdClipTypeIcon,
    kCmdAutoAdjustMakeStrip, kCmdApply, kCmdUndo, kCmdBackward, kCmdForeward,
    kCmdMakeStartTime, kCmdMakeEndTime, kCmdVideoFormat, kCmdFramesPerSecond, kCmdMake,
    kCmdWorkWithAudioEffects, kCmdWorkWithVideoEffects, kCmdCopyright, kCmdAddAudioEffect,
    kCmdAddVideoEffect, kCmdClipInfo, kCmdMuteAudio, kCmdMuteVideo, kCmdScaleWorkspaceOutput,
    kCmdNewMediaClip, kCmdPreferences, kCmdShowMetaData, kCmdZoomInHorizontal,
    kCmdZoomOutHorizontal, kCmdZoomInVertical, kCmdZoomOutVertical, kCmdFull, kCmdTitle,
    kCmdAuthor, kCmdEmailSupport, kCmdMusicTimeChange,
    kCmdCopyCompositePicture, kCmdCopySourceFrame, kCmdSaveCompositePicture,
    kCmdSaveSourceFrame, kCmdImportClipUrl,
};

// Ids that RunClipMenu checks against a running job before it acts on the root's current clip.
constexpr int kClipMenuCommands[] = {
    kCmdTrackUp,         kCmdTrackDown,         kCmdTrackTop,         kCmdTrackBottom,
    kCmdDeleteClips,     kCmdFullView,          kCmdViewItemOnly,     kCmdMakeAudioMaster,
    kCmdRemoveAudioMaster, kCmdDuplicateClip,   kCmdSplitAtCurrentTime,
};

bool IsTableCommand(int command_id) {
    // A linear search, which is enough for lists of this size.
    return std::find(std::begin(kTableCommands), std::end(kTableCommands), command_id) !=
           std::end(kTableCommands);
}

bool IsClipMenuCommand(int command_id) {
    return std::find(std::begin(kClipMenuCommands), std::end(kClipMenuCommands), command_id) !=
           std::end(kClipMenuCommands);
}

// --- While a job runs ----------------------------------------------------------------

// While a make or playback runs, its job reads the tree until it ends: an
// edit would wait for the whole job at the edit gate. These commands read or
// change nothing a job reads and go on meanwhile; every other one is refused
// with a word in the status line.
bool RunsBesideAJob(int command_id) {
    switch (command_id) {
    case kCmdStop:
    case kCmdMake:
    case kCmdPreferences:
    case kCmdClipInfo:
    case kCmdClipTypeIcon:
    case kCmdZoomInHorizontal:
    case kCmdZoomOutHorizontal:
    case kCmdZoomInVertical:
    case kCmdZoomOutVertical:
    case kCmdFull:
    case kCmdFullView:
    case kCmdViewItemOnly:
    case kCmdShowMetaData:
    case kCmdScaleWorkspaceOutput:
    case kCmdWorkWithAudioEffects:
    case kCmdWorkWithVideoEffects:
    case kCmdEmailSupport:
    case kEnvelopeOpacities:
    case kEnvelopeVolumes:
        return true;
    default:
        return false;
    }
}

bool JobRunning(const Workspace& workspace) {
    // True while either a make or a playback runs.
    return (workspace.run_state() & (kRunMaking | kRunPlaying)) != 0;
}

// True (and says so) when the command has to wait until the job is over.
bool RefusedBesideAJob(const Workspace& workspace, int command_id) {
    // With no job running, or with an id that may run beside one, nothing is said. Otherwise the
    // status line reads the command's caption, then the Stop caption, then " first."
    if (!JobRunning(workspace) || RunsBesideAJob(command_id))
        return false;
    ShowStatusMessage(StringById(command_id) + ": " + StringById(kCmdStop) + " first.");
    return true;
}

// --- The table ---------------------------------------------------------------------

ResultFlags Recorded(Workspace& workspace, int command_id, const std::function<ResultFlags()>& f) {
    return RecordEdit(workspace, command_id, f);
}

std::optional<Outcome> RunTable(Workspace& workspace, Clip& clip, MainWindow* owner,
                                int command_id) {
    // Null when the clip is no arrangement; the commands that need one are then refused.
    Clip* arrangement = clip.is_arrangement() ? &clip : nullptr;
    Desktop& desktop = CurrentDesktop();
    // The job check applies only to table ids, so an unknown id reaches the default case without a
    // status message.
    if (IsTableCommand(command_id) && RefusedBesideAJob(workspace, command_id))
        return Refused();
    switch (command_id) {
    case kCmdImportVideoClip:
        return arrangement ? ImportFile(workspace, *arrangement) : Refused();
    case kCmdImportClipUrl:
        return arrangement ? ImportUrl(workspace, *arrangement) : Refused();
    case kCmdNewMediaClip:
        return arrangement ? NewMediaClip(workspace, *arrangement) : Refused();
    case kCmdStop:
        // Only a job in progress is stopped: a request left standing would
        // end the next make at its first frame.
        if (workspace.run_state() & (kRunMaking | kRunPlaying))
            workspace.stop_token().Request();
        // Handled even when nothing was running.
        return Done(kResultHandled);
    case kCmdAutoAdjustMakeStrip:
        if (!arrangement)
            return Refused();
        // Done marks the command as taken even if the recorded edit returns 0.
        return Done(Recorded(workspace, command_id, [&] {
            EditScope edit(clip);
            clip.header().auto_adjust_make_strip = 1;
            clip.committed().auto_adjust_make_strip = 1;
            FitArrangement(clip);
            return kResultHandled;
        }));
    case kCmdApply:
        return Done(Recorded(workspace, command_id, [&] {
            EditScope edit(clip, EditScope::kHoldJobs);
            return clip.Apply();
        }));
    case kCmdUndo:
        return ConfirmUndo(workspace, clip);
    case kCmdBackward:
    case kCmdForeward: {
        // Backward and Forward act on the enclosing arrangement, so they also work from a clip
        // inside one.
        Clip* target = Arrangement(clip);
        return target ? Done(StepTime(*target, command_id == kCmdForeward)) : Refused();
    }
    case kCmdMakeStartTime:
    case kCmdMakeEndTime:
        return arrangement ? MakeStripTime(workspace, *arrangement, command_id) : Refused();
    case kCmdVideoFormat:
        return ChooseVideoFormat(workspace, clip);
    case kCmdFramesPerSecond:
        return ChooseFrameRate(workspace, clip);
    case kCmdMake: {
        MediaEngine* media_engine = workspace.root().engine();
        // With no engine, no make starts, yet the command still counts as taken.
        if (media_engine)
            StartMake(workspace, media_engine->plugins(), desktop,
                      &workspace.make_output_folder());
        // Taken, with no flags for the caller to act on.
        return Done(0);
    }
    case kCmdWorkWithAudioEffects: {
        ArrangementView& view = clip.view();
        // Switching to audio effects is refused when they already show or when the clip has no
        // audio; the video case below mirrors this.
        if (view.shows_audio_effects || !HasAudio(clip))
            return Refused();
        view.shows_audio_effects = true;
        return Done(kResultHandled);
    }
    case kCmdWorkWithVideoEffects: {
        ArrangementView& view = clip.view();
        if (!view.shows_audio_effects || !HasVideo(clip))
            return Refused();
        view.shows_audio_effects = false;
        return Done(kResultHandled);
    }
    case kCmdCopyright:
    case kCmdTitle:
    case kCmdAuthor:
        return MetaText(workspace, clip, command_id);
    case kCmdAddAudioEffect:
        return AddEffect(workspace, clip, false);
    case kCmdAddVideoEffect:
        return AddEffect(workspace, clip, true);
    case kCmdClipInfo:
    case kCmdClipTypeIcon: {
        // Clip Type Icon shows the same information as Clip Info, always under the Clip Info
        // caption.
        Clip* subject = Subject(clip);
        if (!subject)
            return Refused();
        desktop.Message(StringById(kCmdClipInfo), ClipInfoText(*subject), MessageKind::Information);
        return Done(kResultHandled);
    }
    case kCmdMuteAudio:
    case kCmdMuteVideo: {
        Clip* subject = Subject(clip);
        if (!subject)
            return Refused();
        return Done(Recorded(workspace, command_id, [&] {
            return command_id == kCmdMuteAudio ? ToggleAudioMute(*subject)
                                               : ToggleVideoMute(*subject);
        }));
    }
    case kCmdScaleWorkspaceOutput:
        // Taken here without any action in this switch.
        return Done(kResultHandled);
    case kCmdPreferences:
        // The callback passes each picture id that changes back to the workspace while the
        // preferences window is used.
        ShowPreferencesWindow(workspace.root().engine(),
                              [&workspace](int id) { workspace.PictureChanged(id); });
        ApplyPreferencesToWorkspaceSettings();
        // After the preferences are applied, kResultRedraw asks for a redraw.
        return Done(kResultRedraw);
    case kCmdShowMetaData:
        // A view toggle, with no edit recorded.
        clip.view().shows_meta_data = !clip.view().shows_meta_data;
        return Done(kResultHandled);
    case kCmdZoomInHorizontal:
        // The zooms act only on arrangements; on a plain clip FromFlags(0) turns them into a
        // refusal.
        return FromFlags(arrangement ? ZoomInHorizontal(clip) : 0);
    case kCmdZoomOutHorizontal:
        return FromFlags(arrangement ? ZoomOutHorizontal(clip) : 0);
    case kCmdZoomInVertical:
        return FromFlags(arrangement ? ZoomInVertical(clip) : 0);
    case kCmdZoomOutVertical:
        return FromFlags(arrangement ? ZoomOutVertical(clip) : 0);
    case kCmdFull:
        return FromFlags(arrangement ? FullView(clip) : 0);
    case kCmdEmailSupport:
        // Needs an arrangement whose root clip has a window.
        if (!arrangement || !clip.RootClip()->window())
            return Refused();
        desktop.OpenExternally(kSupportMailAddress);
        return Done(0);
    case kCmdMusicTimeChange:
        if (!arrangement)
            return Refused();
        return Done(Recorded(workspace, command_id, [&] {
            EditScope edit(clip);
            MusicTimeChange(clip);
            return kResultHandled;
        }));
    case kCmdCopyCompositePicture:
    case kCmdSaveCompositePicture: {
        // source is scoped to this case, so its cache lives until the copy or save returns.
        PictureSource source;
        if (!CompositePicture(clip, source))
            return Refused();
        return command_id == kCmdCopyCompositePicture ? CopyPicture(source)
                                                      : SavePicture(source, command_id);
    }
    case kCmdCopySourceFrame:
    case kCmdSaveSourceFrame: {
        PictureSource source;
        if (!SourceFrame(clip, source))
            return Refused();
        return command_id == kCmdCopySourceFrame ? CopyPicture(source)
                                                 : SavePicture(source, command_id);
    }
    default:
        (void)owner;
        // The id is not in this table, so the caller may try another dispatcher.
        return std::nullopt;
    }
}

// The clip menu, on the root's current clip.
std::optional<ResultFlags> RunClipMenu(Workspace& workspace, int command_id) {
    Clip& root = workspace.root();
    // May be null; only the commands that act on one clip need it.
    Clip* clip = root.current_clip();
    if (IsClipMenuCommand(command_id) && RefusedBesideAJob(workspace, command_id))
        return 0;
    switch (command_id) {
    case kCmdTrackUp:
    case kCmdTrackDown:
    case kCmdTrackTop:
    case kCmdTrackBottom:
        if (!clip)
            return 0;
        return RecordEdit(workspace, command_id, [&] {
            EditScope edit(root);
            return MoveClipTrack(root, *clip, command_id);
        });
    case kCmdDeleteClips:
        // Deleting works on the selection and does not need a current clip.
        return RecordEdit(workspace, command_id, [&] { return DeleteSelectedClips(root); });
    case kCmdFullView:
        // Full view and item-only view change only the view and record no edit.
        return FullView(root);
    case kCmdViewItemOnly:
        return clip ? ViewItemOnly(root, *clip) : 0;
    case kCmdMakeAudioMaster:
        return clip ? RecordEdit(workspace, command_id, [&] { return MakeAudioMaster(root, *clip); })
                    : 0;
    case kCmdRemoveAudioMaster:
        return RecordEdit(workspace, command_id, [&] { return RemoveAudioMaster(root); });
    case kCmdDuplicateClip:
        return clip ? RecordEdit(workspace, command_id,
                                 [&] { return DuplicateClipCommand(root, *clip); })
                    : 0;
    case kCmdSplitAtCurrentTime:
        return clip ? RecordEdit(workspace, command_id,
                                 [&] { return SplitAtCurrentTime(root, *clip); })
                    : 0;
    default:
        return std::nullopt;
    }
}

} // namespace

bool RunClipCommand(Workspace& workspace, Clip& clip, MainWindow* owner, int command_id,
                    ResultFlags* out_flags) {
    ResultFlags ignored = 0;
    // A null out_flags is pointed at a local, so the code below can always write through it.
    if (!out_flags)
        out_flags = &ignored;
    *out_flags = 0;
    const std::optional<Outcome> outcome = RunTable(workspace, clip, owner, command_id);
    if (!outcome)
        return false;
    *out_flags = outcome->flags;
    // False covers both a refused id and an unknown id; in both cases *out_flags is 0 unless the
    // refused outcome carried flags.
    return outcome->done;
}

std::optional<ResultFlags> RunWorkspaceCommand(Workspace& workspace, MainWindow* owner,
                                               int command_id) {
    Clip& root = workspace.root();
    switch (command_id) {
    case kCmdGenerate:
        // RunTable returns a value for kCmdMake, since the Make case never falls to the default,
        // so the dereference holds. Make is also allowed beside a job.
        return RunTable(workspace, root, owner, kCmdMake)->flags;
    case kEnvelopeOpacities:
    case kEnvelopeVolumes:
        // The envelope view is stored as the command id itself.
        root.view().envelope_view = command_id;
        return kResultHandled;
    case kCmdUndoStep:
        // Undo and redo steps are also held back while a make or playback runs, answering 0.
        return RefusedBesideAJob(workspace, command_id) ? 0 : UndoEdit(workspace);
    case kCmdRedoStep:
        return RefusedBesideAJob(workspace, command_id) ? 0 : RedoEdit(workspace);
    default:
        break;
    }
    // The test is for a value, not for nonzero flags, so a clip-menu id that answered 0 still ends
    // dispatch here.
    if (std::optional<ResultFlags> flags = RunClipMenu(workspace, command_id))
        return flags;
    // The root's own table; an id of it that was refused or cancelled ends
    // here too, any other goes on to the project commands.
    if (std::optional<Outcome> outcome = RunTable(workspace, root, owner, command_id))
        return outcome->flags;
    return std::nullopt;
}

int UndoKeyCommand(int virtual_key, bool control, bool shift) {
    // Only Ctrl+Z counts: with Shift it redoes a step, without Shift it undoes one, and without
    // Ctrl any key gives 0.
    if (virtual_key != 'Z' || !control)
        return 0;
    return shift ? kCmdRedoStep : kCmdUndoStep;
}

void ProjectCommandDone(Workspace& workspace, int command_id) {
    switch (command_id) {
    case kCmdSaveProject:
    case kCmdSaveAs:
        // After a save, the current point of the history counts as matching the saved project.
        workspace.undo_history().SetClean();
        break;
    case kCmdOpenProject:
    case kCmdLoadExampleProject:
    case kCmdNewProject:
    case kCmdRevertToSaved:
        // Loading or starting another project clears the history and drops the last snapshot, so
        // no step reaches back into the previous project.
        workspace.undo_history().Clear();
        workspace.last_snapshot().reset();
        break;
    default:
        break;
    }
}

} // namespace vellum
