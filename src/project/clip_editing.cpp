/*
 * Carries out the edits on an arrangement's children: inserting, importing, creating, removing,
 * deleting, duplicating, splitting, selecting, muting, the audio master, time steps and the info
 * text. New clips start as unlinked children from NewChild and enter through PlaceAndInsert or
 * InsertClip, which take ownership. Duplicating writes the clip's project record to a temporary
 * file and reads it back into a fresh child; splitting builds on duplicating. Edits that change
 * the tree run inside an EditScope with kHoldJobs.
 */
#include "project/clip_editing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "project/project_file.h"
#include "project/tracks.h"
#include "ui/status_line.h"

namespace vellum {

namespace {

constexpr int kIdsDone = 220;
constexpr int kIdsQuestion = 302;
constexpr int kIdsReallyDelete = 305;
// mkstemps replaces the six X's; the suffix length of 4 keeps ".vpr" after them.
constexpr char kDuplicateFilePattern[] = "vltClipDuplicate-XXXXXX.vpr";
constexpr int kDuplicateSuffixLength = 4; // ".vpr"

// The wait cursor for the scope of a slow step.
class WaitCursor {
public:
    // The destructor sets the arrow, not whatever shape was showing before.
    WaitCursor() { CurrentDesktop().SetCursor(CursorShape::Wait); }
    ~WaitCursor() { CurrentDesktop().SetCursor(CursorShape::Arrow); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The clip knows its parent but is not in the arrangement's list until inserted.
std::unique_ptr<Clip> NewChild(Clip& arrangement) {
    auto clip = std::make_unique<Clip>(arrangement.frame(), arrangement.engine());
    clip->set_parent(&arrangement);
    return clip;
}

// A new clip that ends beyond the arrangement lengthens it; then it goes on
// the first free lane and in.
Clip* PlaceAndInsert(Clip& arrangement, std::unique_ptr<Clip> clip) {
    if (!arrangement.is_arrangement() || arrangement.clip_count() >= kMaxChildClips)
        return nullptr;
    EditScope edit(arrangement, EditScope::kHoldJobs);
    // The end is summed in 64 bits so start plus length cannot overflow int; SaturatedTime brings
    // the new length back into range.
    const std::int64_t end = std::int64_t{clip->GetStart()} + clip->GetLength();
    if (end > std::int64_t{arrangement.GetStart()} + arrangement.GetLength()) {
        arrangement.SetLength(SaturatedTime(end - arrangement.GetStart()));
        // A strip that follows the arrangement follows it here too, as the
        // next fit (or a reload) would make it.
        if (arrangement.auto_adjust_make_strip())
            for (ClipHeader* h : {&arrangement.header(), &arrangement.committed()})
                h->make_end = arrangement.GetLength();
    }
    // The lane is chosen before insertion, since InsertClip uses the track the clip carries.
    clip->header().track = FirstFreeTrack(arrangement, *clip);
    Clip* inserted = nullptr;
    // If the arrangement refuses the clip, inserted stays null and the clip is destroyed.
    InsertClip(arrangement, std::move(clip), &inserted);
    return inserted;
}

void ResetSelection(Clip& arrangement) {
    arrangement.ClearSelection();
    // clip(0) may be null on an empty arrangement, which leaves nothing selected.
    arrangement.set_current_clip(arrangement.clip(0));
    if (Clip* first = arrangement.current_clip())
        arrangement.AddToSelection(first);
}

// For example, 1500 ms gives "1.500".
std::string Seconds(int ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%0.3f", ms / 1000.0);
    return text;
}

} // namespace

ResultFlags InsertClip(Clip& arrangement, std::unique_ptr<Clip> clip, Clip** inserted) {
    // Cleared first so the caller sees null on every failure path.
    if (inserted)
        *inserted = nullptr;
    EditScope edit(arrangement, EditScope::kHoldJobs);
    Clip* child = arrangement.AppendClip(std::move(clip));
    if (!child)
        return 0;
    arrangement.set_current_clip(child);
    arrangement.MoveGlobalTime(0);
    MusicTimeChange(arrangement);
    arrangement.ClearSelection();
    arrangement.AddToSelection(child);
    // Applied only after the clip is current and selected.
    child->Apply();
    if (inserted)
        *inserted = child;
    return kResultHandled;
}

ResultFlags RemoveClip(Clip& arrangement, Clip& clip) {
    if (arrangement.IndexOfClip(&clip) < 0)
        return 0;
    EditScope edit(arrangement, EditScope::kHoldJobs);
    ResetSelection(arrangement);
    // DestroyClip clears the audio master and every pointer to the clip.
    arrangement.DestroyClip(&clip);
    // The second reset picks the first child that remains after the removal.
    ResetSelection(arrangement);
    return kResultHandled;
}

Clip* ImportMedia(Clip& arrangement, const std::string& path) {
    if (!arrangement.is_arrangement() || arrangement.clip_count() >= kMaxChildClips)
        return nullptr;
    std::unique_ptr<Clip> clip = NewChild(arrangement);
    // On failure, the unique_ptr destroys the half-made clip.
    if (!OpenMedia(*clip, path))
        return nullptr;
    const ClipMedia* media = clip->media();
    // Pictures and clips without media get kNewClipLengthMs, as do media reporting a duration of 0
    // or less (the next line).
    const int length = media && media->kind() != ClipMedia::Kind::Picture
                           ? media->duration_ms()
                           : kNewClipLengthMs;
    clip->SetLength(length > 0 ? length : kNewClipLengthMs);
    clip->SetStart(arrangement.time());
    return PlaceAndInsert(arrangement, std::move(clip));
}

Clip* NewGeneratedClip(Clip& arrangement, int type_id) {
    if (!arrangement.is_arrangement() || arrangement.clip_count() >= kMaxChildClips)
        return nullptr;
    // Only these three types are made here; any other id gives none.
    if (type_id != kClipTypeSubArrangement && type_id != kClipTypeText &&
        type_id != kClipTypeGradient)
        return nullptr;
    std::unique_ptr<Clip> clip;
    {
        // The cursor's scope ends before insertion, and the early return below also restores the
        // arrow.
        WaitCursor wait;
        clip = NewChild(arrangement);
        clip->SetID(type_id);
        SetHeaderText(clip->header().name, StringById(type_id));
        if (type_id == kClipTypeSubArrangement) {
            RegisterArrangementVariables(*clip);
            clip->set_arrangement(true);
            SetVideoFormat(*clip, clip->header().video_format);
        } else if (!CreateGenerator(*clip, type_id)) {
            return nullptr;
        }
        // The clip starts at the arrangement's time and is kNewClipLengthMs long.
        clip->SetRange(arrangement.time(), kNewClipLengthMs);
    }
    return PlaceAndInsert(arrangement, std::move(clip));
}

void SelectClip(Clip& arrangement, Clip* clip, bool extend) {
    // A null clip or one that is not a child resets the selection instead of selecting.
    if (!clip || arrangement.IndexOfClip(clip) < 0) {
        ResetSelection(arrangement);
        return;
    }
    if (!extend)
        arrangement.ClearSelection();
    arrangement.AddToSelection(clip);
    arrangement.set_current_clip(clip);
}

ResultFlags DeleteSelectedClips(Clip& arrangement) {
    if (!arrangement.is_arrangement() || arrangement.selection().empty())
        return 0;
    // Copied because each RemoveClip resets the arrangement's selection.
    const std::vector<Clip*> doomed = arrangement.selection();
    // The question's string already ends with a colon.
    std::string text = StringById(kIdsReallyDelete) + "\n\n";
    for (const Clip* clip : doomed)
        text += "\t- " + HeaderText(clip->header().name) + "\n";
    MessageBoxRequest request;
    request.caption = StringById(kIdsQuestion);
    request.text = text;
    request.kind = MessageKind::Question;
    request.buttons = MessageButtons::YesNo;
    request.default_answer = MessageAnswer::No;
    // Any answer other than Yes, including closing the box, cancels with nothing changed.
    if (CurrentDesktop().ShowMessage(request) != MessageAnswer::Yes)
        return 0;
    // One scope covers all the removals, the fit and the compaction.
    EditScope edit(arrangement, EditScope::kHoldJobs);
    for (Clip* clip : doomed)
        RemoveClip(arrangement, *clip);
    FitArrangement(arrangement);
    CompactTracks(arrangement);
    return kResultHandled;
}

std::unique_ptr<Clip> DuplicateClip(Clip& arrangement, const Clip& clip, std::string* problem) {
    auto fail = [problem](std::string why) -> std::unique_ptr<Clip> {
        if (problem)
            *problem = std::move(why);
        return nullptr;
    };
    if (arrangement.IndexOfClip(&clip) < 0)
        return fail("The clip is not in the arrangement.");
    std::string folder_error;
    const std::string folder = UserTempFolder(&folder_error);
    if (folder.empty())
        return fail("No private temporary folder: " + folder_error);
    std::string name = folder;
    // name is known to be non-empty here, so back() is valid.
    if (name.back() != '/')
        name += '/';
    name += kDuplicateFilePattern;
    // mkstemps writes into its template, so it needs a writable, NUL-terminated buffer.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = ::mkstemps(path.data(), kDuplicateSuffixLength);
    if (fd < 0)
        return fail("The copy's file cannot be made in " + folder + ".");
    // On success the stream owns fd; on failure fd must still be closed by hand.
    std::FILE* stream = ::fdopen(fd, "wb+");
    if (!stream) {
        ::close(fd);
        std::remove(path.data());
        return fail("The copy's file cannot be opened.");
    }

    WaitCursor wait;
    std::unique_ptr<Clip> copy = NewChild(arrangement);
    // The flush makes sure the record is completely written before the stream is rewound and read.
    const bool written = WriteClipRecord(stream, clip) && std::fflush(stream) == 0;
    bool read = false;
    if (written) {
        std::rewind(stream);
        read = ReadClipRecord(stream, *copy);
    }
    // The stream is closed and the file removed whatever the outcome.
    std::fclose(stream);
    std::remove(path.data());
    if (!written)
        return fail("The clip could not be written for its copy.");
    if (!read)
        return fail("The copy could not be read back (is the clip's media still there?).");
    return copy;
}

ResultFlags DuplicateClipCommand(Clip& arrangement, Clip& clip) {
    std::string problem;
    std::unique_ptr<Clip> copy = DuplicateClip(arrangement, clip, &problem);
    // The copy is made before the capacity check. A full arrangement leaves problem empty, hence
    // the "full" message.
    if (!copy || arrangement.clip_count() >= kMaxChildClips) {
        ShowStatusMessage(StringById(kCmdDuplicateClip) + ": " +
                          (problem.empty() ? "the arrangement is full." : problem));
        return 0;
    }
    EditScope edit(arrangement, EditScope::kHoldJobs);
    const int track = clip.header().track;
    copy->header().track = track;
    // Inserting a lane at the clip's track moves the clip and the lanes below down one, so the
    // copy takes the freed lane.
    InsertTrack(arrangement, track);
    copy->Apply();
    // "Done" is shown before InsertClip, which can still answer 0.
    ShowStatusMessage(StringById(kIdsDone));
    const ResultFlags flags = InsertClip(arrangement, std::move(copy));
    CompactTracks(arrangement);
    return flags;
}

ResultFlags SplitAtCurrentTime(Clip& arrangement, Clip& clip) {
    // Example: a clip starting at 2000 ms and 5000 ms long, with the snapped time at 3500, gives d
    // = 1500. The clip keeps 1500 ms, and the copy's offset grows by 1500.
    const std::int64_t t = arrangement.tempo_grid().SnapTime(arrangement.time());
    const std::int64_t d = t - clip.GetStart();
    ResultFlags flags = kResultHandled;
    // A time outside the clip, or a full arrangement, skips the cut but still shows "done" and
    // answers kResultHandled.
    if (d > 0 && d < clip.GetLength() && arrangement.clip_count() < kMaxChildClips) {
        std::string problem;
        std::unique_ptr<Clip> copy = DuplicateClip(arrangement, clip, &problem);
        if (!copy) {
            ShowStatusMessage(StringById(kCmdSplitAtCurrentTime) + ": " + problem);
            return 0;
        }
        EditScope edit(arrangement, EditScope::kHoldJobs);
        copy->header().track = clip.header().track;
        Clip* second = nullptr;
        flags = InsertClip(arrangement, std::move(copy), &second);
        if (!second)
            return 0;
        // The cast cannot overflow, because d is below the clip's int length.
        clip.SetLength(static_cast<int>(d));
        second->SetOffset(SaturatedTime(std::int64_t{second->offset()} + d));
        second->Apply();
    }
    ShowStatusMessage(StringById(kIdsDone));
    return flags;
}

ResultFlags ToggleAudioMute(Clip& clip) {
    EditScope edit(clip);
    // Any nonzero value counts as muted and becomes 0.
    clip.header().audio_mute = clip.header().audio_mute ? 0 : 1;
    return kResultChanged;
}

ResultFlags ToggleVideoMute(Clip& clip) {
    EditScope edit(clip);
    clip.header().video_mute = clip.header().video_mute ? 0 : 1;
    return kResultChanged;
}

ResultFlags MakeAudioMaster(Clip& arrangement, Clip& clip) {
    // An arrangement with a parent is not the root, so it is refused.
    if (arrangement.parent() || arrangement.IndexOfClip(&clip) < 0 ||
        !QualifiesAsAudioMaster(clip))
        return 0;
    EditScope edit(arrangement);
    // SetAudioMaster may itself refuse, which answers 0.
    return arrangement.SetAudioMaster(&clip) ? kResultHandled : 0;
}

ResultFlags RemoveAudioMaster(Clip& arrangement) {
    if (!arrangement.audio_master())
        return 0;
    EditScope edit(arrangement);
    arrangement.SetAudioMaster(nullptr);
    return kResultHandled;
}

ResultFlags StepTime(Clip& arrangement, bool forward) {
    const int step = arrangement.tempo_grid().NextGridTime(0);
    // The time moves on the root, whichever arrangement was given.
    Clip& root = *arrangement.RootClip();
    const std::int64_t moved = std::int64_t{root.time()} + (forward ? step : -std::int64_t{step});
    const std::int64_t first = root.GetStart();
    const std::int64_t last = first + root.GetLength();
    // std::max keeps the upper bound no lower than the start, as std::clamp requires. Example:
    // start 0, length 30000, time 29950 and a step of 100 gives 30050, clamped to 30000.
    root.SetGlobalTime(static_cast<int>(std::clamp(moved, first, std::max(first, last))));
    return kResultHandled;
}

std::string ClipInfoText(const Clip& clip) {
    const ClipHeader& h = clip.header();
    std::string text = HeaderText(h.name);
    const std::string path = HeaderText(h.media_path);
    if (!path.empty())
        text += "\n" + path;
    text += "\n\nStart: " + Seconds(clip.GetStart()) + " s";
    text += "\nLength: " + Seconds(clip.GetLength()) + " s";
    text += "\nOffset: " + Seconds(clip.offset()) + " s";
    // Tracks are 0-based in the header and shown 1-based.
    text += "\nTrack: " + std::to_string(h.track + 1);
    if (clip.is_arrangement())
        text += "\nClips: " + std::to_string(clip.clip_count());
    const Rect& frame = clip.frame_rect();
    // A picture size is shown only for clips with video and for arrangements.
    if (clip.has_video() || clip.is_arrangement())
        text += "\nPicture: " + std::to_string(frame.right - frame.left) + " x " +
                std::to_string(frame.bottom - frame.top);
    text += std::string("\nSound: ") + (clip.has_audio() ? "yes" : "no");
    if (h.audio_mute)
        text += " (muted)";
    if (h.video_mute)
        text += "\nPicture muted";
    text += "\nVideo effects: " + std::to_string(clip.video_effect_count());
    text += "\nAudio effects: " + std::to_string(clip.audio_effect_count());
    return text;
}

} // namespace vellum
