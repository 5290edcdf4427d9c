#pragma once
// The clip model: where clips lie in time, how an arrangement is fitted
// around its children, its video format and frame rate, the audio master,
// and which variables each kind of clip registers.
//
// Times are milliseconds. A child occupies [start, start + length) on its
// parent's time line and its local time is parent time - start + offset.

#include "item/item.h"
#include "render/effect.h"

namespace vellum {

class Clip;
class TempoGrid;
struct TempoGridValues;

// The clip's position on the root's time line: its start plus the start of
// every ancestor below the root.
int GlobalStart(const Clip& clip);
int End(const Clip& clip);

// Arrangements only (a media clip answers true and changes nothing): six
// picture surfaces of the format's size, the id in the header and its
// committed copy, the frame rectangle. False when a surface cannot be made.
bool SetVideoFormat(Clip& clip, int format_id);
// Stores the id in the header and its committed copy; HandleResult(0x080).
ResultFlags SetFrameRate(Clip& clip, int rate_id);

// Fits the root arrangement around its children:
//
//   before:  |      [A---]   [B-------]      |   (children start at 2000)
//   after:   |[A---]   [B-------]|               (length = max end - min start)
//
// moving every child, the make strip (unless it follows the arrangement),
// the view and the global time by the same amount, so the picture under the
// time cursor stays the same. Anything but a root arrangement with children
// is left alone.
void FitArrangement(Clip& arrangement);

// A clip with audio and without a picture.
bool QualifiesAsAudioMaster(const Clip& clip);
// The audio master's position among the children, -1 when there is none.
int AudioMasterIndex(const Clip& arrangement);

// Copies the arrangement's tempo grid to every child that is not an
// arrangement.
void MusicTimeChange(Clip& arrangement);
void SetTempoValues(TempoGrid& grid, const TempoGridValues& values);

// Over the clip and everything below it.
bool HasAudio(const Clip& clip);
bool HasVideo(const Clip& clip);
bool HasPictures(const Clip& clip);

// The media time shown at local time t: the media duration times the clip
// time mapper's value, truncated; t itself without media or mapper.
int MediaTimeAt(const Clip& clip, int t);
// duration_ms x mapped truncated toward zero, as the exact product would be:
// a product that lies below an integer only by the rounding of its factors
// is that integer. Clamped to the range of int; 0 for NaN.
int MediaTimeOf(int duration_ms, double mapped);

// Rectangles, the clip variables heading, the time mapper (when asked) and
// the pre-effect opacity.
void RegisterMediaClipVariables(Clip& clip, bool with_time_mapper);
// Rectangles, colours, font and shadow, the clip variables with the mapper.
void RegisterArrangementVariables(Clip& clip);

// Placement, as a key frame at the owner's time `t` on each of the four
// variables of a rectangle: the part of a clip's picture that is shown
// (source), where it goes in the arrangement's output (destination; also an
// extra output effect's own), and the part of the picture an effect works
// on. False when the item lacks one of the variables (nothing is changed
// then) or a value is refused.
bool SetSourceRect(VarItem& item, int t, const NormalizedRect& r);
bool SetDestinationRect(VarItem& item, int t, const NormalizedRect& r);
bool SetEffectRect(VarItem& effect, int t, const NormalizedRect& r);

} // namespace vellum
