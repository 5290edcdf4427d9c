#pragma once
// The edits that change an arrangement's clips: inserting, importing,
// creating, removing, deleting, duplicating and splitting them, selecting,
// muting, the audio master and the one-step time moves.
//
// Each answers the result flags for HandleResult, and each either does the
// whole edit or leaves the tree as it was. Edits that change what a render
// reads take the edit gate.

#include <memory>
#include <string>

#include "item/item.h"

namespace vellum {

class Clip;

// Clip menu commands.
inline constexpr int kCmdDeleteClips = 8;
inline constexpr int kCmdFullView = 23;
inline constexpr int kCmdViewItemOnly = 24;
inline constexpr int kCmdMakeAudioMaster = 219;
inline constexpr int kCmdDuplicateClip = 227;
inline constexpr int kCmdSplitAtCurrentTime = 228;
inline constexpr int kCmdRemoveAudioMaster = 304;

// What the import dialog offers: every kind the readers open on Linux.
inline constexpr char kImportFileFilter[] =
    "*.avi;*.mov;*.wav;*.png;*.jpg;*.gif;*.bmp;*.mpg;*.mpeg;*.asf;*.vpr;"
    "*.mp4;*.mkv;*.webm;*.m4v;*.mp3;*.flac;*.ogg;*.m4a;*.jpeg;*.tif;*.tiff;*.wmf;*.emf";

// Length of a new still picture, generated clip or sub arrangement.
inline constexpr int kNewClipLengthMs = 10000;

// Parents the clip and appends it (its track is the one it carries); it
// becomes current and the only one selected, takes the arrangement's tempo
// and is applied. kResultHandled, or 0 (nothing changed, the clip destroyed)
// when the arrangement holds no children or is full. `inserted` is set to
// the clip when given.
ResultFlags InsertClip(Clip& arrangement, std::unique_ptr<Clip> clip, Clip** inserted = nullptr);
// Destroys a child; the selection is reset to the first child, and a removed
// audio master leaves the arrangement without one. 0 for a clip that is not
// a child.
ResultFlags RemoveClip(Clip& arrangement, Clip& clip);

// A new clip for the media at path, as long as the media (10000 ms for a
// still picture), starting at the arrangement's current time, on the first
// lane where it overlaps nothing, inserted. None when the media does not
// open or the arrangement cannot take it.
Clip* ImportMedia(Clip& arrangement, const std::string& path);
// A new text (172) or gradient (568) clip, or a sub arrangement (412) named
// "Sub Arrangement" without path, 10000 ms from the current time, placed and
// inserted as an import is. None when the generator cannot be made.
Clip* NewGeneratedClip(Clip& arrangement, int type_id);

// Selects a child: with `extend` it joins the extended selection (when not
// full) and becomes current; without, it becomes current and the only one
// selected. None resets the selection to the first child.
void SelectClip(Clip& arrangement, Clip* clip, bool extend);

// Asks whether the selected clips may go (No is the default) and on Yes
// removes them, fits the arrangement and compacts its lanes. 0 when nothing
// is selected or the answer was not Yes.
ResultFlags DeleteSelectedClips(Clip& arrangement);

// A copy of a child made through its project record, parented to the
// arrangement but not yet in it. The record goes through a file of its own
// in the user's private temporary folder, removed afterwards. None when the
// record cannot be written or read back (a clip whose media is gone); the
// reason goes to *problem.
std::unique_ptr<Clip> DuplicateClip(Clip& arrangement, const Clip& clip, std::string* problem);
// The copy lies directly above the clip at the same time (the clip and the
// lanes below move one lane down). A failed copy changes nothing and says
// why in the status line.
ResultFlags DuplicateClipCommand(Clip& arrangement, Clip& clip);
// Cuts the clip at the arrangement's current time, snapped to its grid: the
// clip keeps the part before, a copy on the same lane takes the part after.
// A time outside the clip changes nothing.
ResultFlags SplitAtCurrentTime(Clip& arrangement, Clip& clip);

// Each toggle answers kResultChanged.
ResultFlags ToggleAudioMute(Clip& clip);
ResultFlags ToggleVideoMute(Clip& clip);

// Only on the root arrangement, for a child with sound and without
// pictures: kResultHandled; 0 otherwise.
ResultFlags MakeAudioMaster(Clip& arrangement, Clip& clip);
ResultFlags RemoveAudioMaster(Clip& arrangement);

// Moves the root's time by one step of the arrangement's quantize grid
// (100 ms without one), staying within the arrangement.
ResultFlags StepTime(Clip& arrangement, bool forward);

// The lines of the Clip Info box.
std::string ClipInfoText(const Clip& clip);

} // namespace vellum
