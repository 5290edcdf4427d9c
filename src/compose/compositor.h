#pragma once
// The compositor: an arrangement at a given time into one picture.
//
// Every active clip that shows video draws its current frame (media reader,
// generator, or a sub arrangement composited first by the same procedure),
// runs its video effects on the arrangement's work surfaces and is placed on
// the composition surface through its source and destination rectangles,
// deepest layer first (a clip's layer is its track; layer 0 is on top; within
// a layer, list order). On the root the Master effects follow, and the
// result becomes the output surface the preview shows.
//
// The time is the caller's: the compositor works out each clip's own time
// from it and reads every setting there, so a render never moves the
// project's current time. What it keeps between frames (the arrangements'
// pictures, where each clip was drawn) lives in the caller's CompositeCache;
// a media clip's reader remembers which frame it holds. Nothing is allocated
// per frame once the cache has its pictures: status texts are formatted on
// the stack.
//
// Threads: runs on whichever thread calls it (the worker for the preview and
// the make); the tree must not change meanwhile (the workspace's edit gate).

#include <array>
#include <string_view>

#include "platform/geometry.h"
#include "compose/composite_cache.h"
#include "project/clip.h"
#include "render/effect.h"

namespace vellum {

class Clip;
class CompositeCache;
class Surface;

// Flag bit 0: the interactive preview (an arrangement's selected clip and its
// selected effect get the selection overlay).
inline constexpr int kCompositePreview = 0x1;


// Receives the progress texts ("Processing: ..."), on the compositing thread.
// The text lives only for the call.
using CompositeStatusSink = void (*)(void* context, std::string_view text);

struct CompositeOptions {
    int flags = 0;
    CompositeStatusSink status = nullptr;
    void* status_context = nullptr;
    // Where the root's finished picture goes instead of its output picture
    // (which then keeps the frame before, as may the composition): a surface
    // none of the cache's pictures. A make hands each frame on in a surface
    // of its own; composing straight onto it saves copying the picture.
    Surface* root_target = nullptr;
};

// Draws the arrangement at its own time `time` onto its output picture in
// `cache` (kPictureOutput). False when the arrangement has no output size or
// its pictures cannot be made.
bool CompositeArrangement(const Clip& arrangement, int time, CompositeCache& cache,
                           const CompositeOptions& options = {});

// The same for a root whose parent's time (the project's time line) is
// `time`: the make's and the preview's entry.
bool CompositeRoot(const Clip& root, int time, CompositeCache& cache,
                    const CompositeOptions& options = {});

// Asks the media clips that compositing the root at `time` would read a
// picture from to start decoding it on the media's own threads (deepest
// layer first), so that the next CompositeRoot at `time` finds the pictures
// ready or on their way. The pictures of the frame composited last may be
// drawn over from now on. Nothing is drawn here and no frame choice changes.
void DecodeAheadRoot(const Clip& root, int time);

// How many media pictures compositing the root at `time` reads.
int PictureLayersAt(const Clip& root, int time);

// Places the `source` rectangle of a picture (in units of `source_clip_rect`
// of the source surface) at the `destination` rectangle of the parent's
// output (in units of the parent's output rectangle), nearest neighbour,
// blended or copied. The two rectangles are first cut to the unit square,
// each adjusting the other in proportion. False when nothing is placed.
bool Place(const NormalizedRect& source, const NormalizedRect& destination, Surface& source_surface,
           const Rect& source_clip_rect, const Clip& parent, CompositeCache& cache, bool blend);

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
// Whether the clip's own time `time` lies within offset .. offset + length.
bool IsActive(const Clip& clip, int time);

// The children an arrangement draws, deepest layer first and list order
// within a layer: the order the compositor reads their pictures in. Fills
// `order` with child indices and returns how many (children on no layer are
// left out).
int LayerOrder(const Clip& arrangement, std::array<int, kMaxChildClips>& order);

} // namespace vellum
