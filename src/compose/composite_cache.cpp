/*
 * Caches compositor surfaces per arrangement and drawn rectangles per clip, both keyed by clip
 * address. EnsurePictures builds or resizes an arrangement's surface set, picture looks one up,
 * and Prune drops every entry whose clip is not reachable from the given root.
 */
#include "compose/composite_cache.h"

#include <unordered_set>

#include "platform/surface.h"
#include "project/clip.h"

namespace vellum {

CompositeCache::CompositeCache() = default;
CompositeCache::~CompositeCache() = default;

bool CompositeCache::EnsurePictures(const Clip& arrangement) {
    const Rect& size = arrangement.frame_rect();
    if (size.empty())
        return false;
    const int width = size.width();
    const int height = size.height();
    // On first use this inserts an entry with all slots null. Null slots fail the check below, so
    // a new entry is always built; if that build fails, the empty entry stays and picture answers
    // null.
    Pictures& pictures = pictures_[&arrangement];
    bool same = true;
    for (const auto& picture : pictures)
        same = same && picture && picture->width() == width && picture->height() == height;
    if (same)
        return true;
    // All new ones first: a size that cannot be had leaves the old set whole.
    Pictures made;
    for (auto& picture : made) {
        picture = Surface::Create(width, height);
        if (!picture)
            return false;
    }
    pictures = std::move(made);
    return true;
}

Surface* CompositeCache::picture(const Clip& arrangement, int role) const {
    if (role < 0 || role >= kPictureSurfaceCount)
        return nullptr;
    auto it = pictures_.find(&arrangement);
    return it == pictures_.end() ? nullptr : it->second[role].get();
}

Rect CompositeCache::clip_rect(const Clip& clip) const {
    auto it = clip_rects_.find(&clip);
    return it == clip_rects_.end() ? Rect{} : it->second;
}

void CompositeCache::set_clip_rect(const Clip& clip, const Rect& rect) {
    clip_rects_[&clip] = rect;
}

namespace {

void Collect(const Clip& clip, std::unordered_set<const Clip*>& live, int depth) {
    live.insert(&clip);
    // A tree deeper than any render goes needs no more entries.
    if (depth > 64)
        return;
    // Children past depth 64 are not collected, so Prune drops their entries.
    for (int i = 0; i < clip.clip_count(); ++i)
        if (const Clip* child = clip.clip(i))
            Collect(*child, live, depth + 1);
}

template <typename Map>
void KeepLive(Map& map, const std::unordered_set<const Clip*>& live) {
    std::erase_if(map, [&live](const auto& entry) { return !live.contains(entry.first); });
}

} // namespace

void CompositeCache::Prune(const Clip& root) {
    std::unordered_set<const Clip*> live;
    Collect(root, live, 0);
    KeepLive(pictures_, live);
    KeepLive(clip_rects_, live);
}

} // namespace vellum
