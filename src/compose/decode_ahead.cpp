// The clips a composite would read pictures from, found the way the
// compositor walks the tree (compositor.cpp), asked to decode ahead.

#include <array>

#include "compose/compositor.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/project_file.h"

namespace vellum {

namespace {

void DecodeAheadIn(const Clip& arrangement, int t, int depth);

// As FetchFrame: a sub arrangement is composited at the clip's time, a media
// clip reads the picture of its media time unless it holds it already.
void DecodeAheadClip(const Clip& clip, int t, int depth) {
    if (!ShowsVideo(clip) || !IsActive(clip, t))
        return;
    if (clip.is_workspace()) {
        DecodeAheadIn(clip, t, 0);
        return;
    }
    if (clip.is_arrangement()) {
        if (depth + 1 < kMaxNestingDepth)
            DecodeAheadIn(clip, t, depth + 1);
        return;
    }
    if (clip.generator())
        return;
    ClipMedia* media = clip.media();
    if (!media || !media->has_video())
        return;
    const int media_time = MediaTimeAt(clip, t);
    if (!media->holds_frame(media_time))
        media->DecodeAhead(media_time);
}

// Deepest layer first, list order within a layer: the order the compositor
// asks for the pictures.
void DecodeAheadIn(const Clip& arrangement, int t, int depth) {
    std::array<int, kMaxChildClips> order;
    const int count = LayerOrder(arrangement, order);
    for (int k = 0; k < count; ++k) {
        const Clip& child = *arrangement.clip(order[k]);
        DecodeAheadClip(child, child.LocalTimeAt(t), depth);
    }
}

} // namespace

void DecodeAheadRoot(const Clip& root, int time) {
    DecodeAheadIn(root, root.LocalTimeAt(time), 0);
}

} // namespace vellum
