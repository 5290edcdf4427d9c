/*
 * Keeps one small copy per child clip with video, scaled from a frame the clip's media already
 * holds into a 96x72 surface. Refresh drops entries whose media changed and leaves entries that
 * already show the clip's start. Otherwise it copies the held frame: a copy of the start replaces
 * an older one, while a copy from elsewhere is taken only when none is kept. Clips no longer among
 * the children lose their entries, and Find returns the kept surface, still owned by the map.
 */
#include "view/timeline_thumbnails.h"

#include <unordered_set>

#include "platform/canvas.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

std::unique_ptr<Surface> SmallCopy(Surface& picture) {
    std::unique_ptr<Surface> copy =
        Surface::Create(TimelineThumbnails::kWidth, TimelineThumbnails::kHeight);
    // Null for a failed surface or canvas, a sizeless picture or a failed stretch, so Refresh
    // keeps nothing new for that clip.
    if (!copy || picture.width() <= 0 || picture.height() <= 0)
        return nullptr;
    Canvas canvas(*copy);
    if (!canvas)
        return nullptr;
    const Rect all{0, 0, copy->width(), copy->height()};
    canvas.FillRect(all, 0);
    const Rect fit = FitRect(all, picture.width(), picture.height());
    if (!canvas.Stretch(picture, Rect{0, 0, picture.width(), picture.height()}, fit))
        return nullptr;
    return copy;
}

} // namespace

void TimelineThumbnails::Refresh(const Clip& arrangement) {
    std::unordered_set<const Clip*> present;
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip* clip = arrangement.clip(i);
        present.insert(clip);
        ClipMedia* media = clip->media();
        if (!media || !media->has_video())
            continue;
        auto found = entries_.find(clip);
        // A clip made where a gone one was, or given other media, starts over.
        if (found != entries_.end() && found->second.media != media) {
            entries_.erase(found);
            found = entries_.end();
        }
        if (found != entries_.end() && found->second.at_start)
            continue;
        const bool still = media->kind() == ClipMedia::Kind::Picture;
        // Picture media always counts as the start; other media only while it holds the frame at
        // the clip's offset.
        const bool at_start = still || media->holds_frame(MediaTimeAt(*clip, clip->offset()));
        // Any held picture is better than none; the start's replaces it.
        if (found != entries_.end() && !at_start)
            continue;
        Surface* picture = media->frame_surface();
        // A copy not of the start also needs the frame at the clip's current media time.
        if (!picture || (!at_start && !still && !media->holds_frame(clip->media_time())))
            continue;
        if (std::unique_ptr<Surface> copy = SmallCopy(*picture))
            entries_[clip] = Entry{std::move(copy), at_start, media};
    }
    for (auto it = entries_.begin(); it != entries_.end();)
        it = present.count(it->first) ? std::next(it) : entries_.erase(it);
}

Surface* TimelineThumbnails::Find(const Clip* clip) const {
    auto found = entries_.find(clip);
    return found == entries_.end() ? nullptr : found->second.picture.get();
}

} // namespace vellum
