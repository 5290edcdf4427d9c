#pragma once
// Small copies of the clips' pictures for the time line, the interface
// thread's own. Painting never reads media: the copies are taken from a
// picture a clip already holds, at a moment when no job can be drawing into
// it (the caller makes sure the worker is idle), and kept until the clip
// holds the picture of its start, which then replaces whatever was taken.

#include <memory>
#include <unordered_map>

namespace vellum {

class Clip;
class Surface;

class TimelineThumbnails {
public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 72;

    // Takes new copies from the children of `arrangement` where a clip holds
    // a picture better than the one kept, and forgets clips that are gone.
    // Only while no job draws into the clips' pictures.
    void Refresh(const Clip& arrangement);
    // The copy for the clip, or none.
    Surface* Find(const Clip* clip) const;
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::unique_ptr<Surface> picture;
        bool at_start = false; // the picture of the clip's start
        const void* media = nullptr; // what it was taken from
    };
    std::unordered_map<const Clip*, Entry> entries_;
};

} // namespace vellum
