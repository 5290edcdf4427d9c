#pragma once
// The compositor: an arrangement at its current time into one picture.
//
// Every active clip that shows video draws its current frame (media reader,
// generator, or a sub arrangement composited first by the same procedure),
// runs its video effects on the arrangement's work surfaces and is placed on
// the composition surface through its source and destination rectangles,
// deepest layer first (a clip's layer is its track; layer 0 is on top; within
// a layer, list order). On the root the Master effects follow, and the
// result becomes the output surface the preview shows.
//
// Nothing is allocated per frame: the surfaces belong to the arrangements and
// generators, status texts are formatted on the stack, and the compositor
// keeps no state of its own between frames (each clip keeps its clip
// rectangle and the media time of the picture it holds).
//
// Threads: runs on whichever thread calls it (the worker for the preview and
// the make); the tree must not change meanwhile (DESIGN.md section 5).

#include <string_view>

#include "platform/geometry.h"
#include "render/effect.h"

namespace vellum {

class Clip;
class Surface;

// Flag bit 0: the interactive preview (an arrangement's selected clip and its
// selected effect get the selection overlay). For composite_clip it is set
// only for the parent's selected clip.
inline constexpr int kCompositePreview = 0x1;

// The roles of an arrangement's six picture surfaces (Clip::picture).
inline constexpr int kPictureOutput = 0;
inline constexpr int kPictureSelection = 1;
inline constexpr int kPictureWorkP = 2;
inline constexpr int kPictureWorkQ = 3;
inline constexpr int kPictureComposition = 4;

// Receives the progress texts ("Processing: ..."), on the compositing thread.
// The text lives only for the call.
using CompositeStatusSink = void (*)(void* context, std::string_view text);

struct CompositeOptions {
    int flags = 0;
    CompositeStatusSink status = nullptr;
    void* status_context = nullptr;
};

// Draws the arrangement at its current time onto its output surface. False
// when the arrangement has no surfaces to draw on.
bool composite_arrangement(Clip& arrangement, const CompositeOptions& options = {});

// Draws one clip onto the parent's composition surface; true when it was
// drawn. The parent's composition must be ready (composite_arrangement
// clears it first).
bool composite_clip(Clip& clip, Clip& parent, const CompositeOptions& options = {});

// Places the `source` rectangle of a picture (in units of `source_clip_rect`
// of the source surface) at the `destination` rectangle of the parent's
// output (in units of the parent's output rectangle), nearest neighbour,
// blended or copied. The two rectangles are first cut to the unit square,
// each adjusting the other in proportion. False when nothing is placed.
bool place(const NormalizedRect& source, const NormalizedRect& destination, Surface& source_surface,
           const Rect& source_clip_rect, Clip& parent, bool blend);

// --- Geometry, exposed for its own tests --------------------------------------

bool IsValid(const NormalizedRect& r);
// The intersection (left and top the larger, right and bottom the smaller);
// it may come out invalid.
NormalizedRect IntersectUnit(const NormalizedRect& r);
// Cuts x to the unit square and moves the edges of y in proportion; false
// when either is invalid or misses the unit square before or after.
bool ClipToUnit(NormalizedRect& x, NormalizedRect& y);
// A picture of pw x ph fitted into `box` scaled by factor (never enlarged),
// centred; empty when nothing fits.
Rect FitRect(int pw, int ph, const Rect& box, double factor);

// Whether the clip shows a picture: a media clip with a frame surface, a
// generated clip, an arrangement with such a clip; never with Mute Video.
bool ShowsVideo(const Clip& clip);
// Whether the clip's local time lies within offset .. offset + length.
bool IsActive(const Clip& clip);

} // namespace vellum
