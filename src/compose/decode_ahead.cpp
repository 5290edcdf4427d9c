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

// Each media clip with pictures that compositing `arrangement` at its time
// `t` reads from, with its media time, in the order the compositor asks:
// deepest layer first, list order within a layer. As FetchFrame, a sub
// arrangement is composited at the clip's time.
template <class Visit>
void ForEachPictureRead(const Clip& arrangement, int t, int depth, Visit& visit) {
    std::array<int, kMaxChildClips> order;
    const int count = LayerOrder(arrangement, order);
    for (int k = 0; k < count; ++k) {
        const Clip& clip = *arrangement.clip(order[k]);
        const int time = clip.LocalTimeAt(t);
        if (!ShowsVideo(clip) || !IsActive(clip, time))
            continue;
        if (clip.is_workspace()) {
            ForEachPictureRead(clip, time, 0, visit);
        } else if (clip.is_arrangement()) {
            if (depth + 1 < kMaxNestingDepth)
                ForEachPictureRead(clip, time, depth + 1, visit);
        } else if (!clip.generator()) {
            ClipMedia* media = clip.media();
            if (media && media->has_video())
                visit(*media, MediaTimeAt(clip, time));
        }
    }
}

} // namespace

void DecodeAheadRoot(const Clip& root, int time) {
    // A picture the clip holds already is not read again.
    auto ask = [](ClipMedia& media, int media_time) {
        if (!media.holds_frame(media_time))
            media.DecodeAhead(media_time);
    };
    ForEachPictureRead(root, root.LocalTimeAt(time), 0, ask);
}

int PictureLayersAt(const Clip& root, int time) {
    int count = 0;
    auto add = [&count](ClipMedia&, int) { ++count; };
    ForEachPictureRead(root, root.LocalTimeAt(time), 0, add);
    return count;
}

} // namespace vellum
