#pragma once
// What the compositor keeps between the frames of one run (the preview, a
// make, one still): the picture surfaces of every arrangement it draws and
// where each clip was drawn last. The model holds none of it, so two runs
// never share a surface and a render never changes the project.
//
// Clips are known by address. A clip removed from the tree leaves its entry
// behind until Prune; a new clip that reuses the address finds surfaces of
// the right kind, which the next frame draws over.
//
// Threads: one thread at a time (the thread that composites).

#include <array>
#include <memory>
#include <unordered_map>

#include "platform/geometry.h"

namespace vellum {

class Clip;
class Surface;

// The roles of an arrangement's picture surfaces. The two scratch pictures
// take turns as the source and the result of a clip's effects.
inline constexpr int kPictureOutput = 0;
inline constexpr int kPictureSelection = 1;
inline constexpr int kPictureScratchA = 2;
inline constexpr int kPictureScratchB = 3;
inline constexpr int kPictureComposition = 4;
inline constexpr int kPictureSurfaceCount = 6;

class CompositeCache {
public:
    CompositeCache();
    ~CompositeCache();
    CompositeCache(const CompositeCache&) = delete;
    CompositeCache& operator=(const CompositeCache&) = delete;

    // Makes the arrangement's pictures at its output size (frame_rect) when
    // they are missing or of another size. False when the arrangement has no
    // output size, or when a picture cannot be made: then the surfaces it had
    // stay as they were.
    bool EnsurePictures(const Clip& arrangement);
    // One of the arrangement's pictures; none before EnsurePictures made them.
    Surface* picture(const Clip& arrangement, int role) const;

    // Where the clip was drawn last frame, in its arrangement's composition
    // (the selection handles follow it); empty when it was not drawn.
    Rect clip_rect(const Clip& clip) const;
    void set_clip_rect(const Clip& clip, const Rect& rect);

    // Forgets every clip that is not in the tree below `root`.
    void Prune(const Clip& root);

private:
    using Pictures = std::array<std::unique_ptr<Surface>, kPictureSurfaceCount>;
    std::unordered_map<const Clip*, Pictures> pictures_;
    std::unordered_map<const Clip*, Rect> clip_rects_;
};

} // namespace vellum
