#pragma once
// The edit gate for an editor's owner, which may be a clip, an effect of a
// clip, or an item outside any clip tree (then there is nothing to wait for).

#include <optional>

#include "project/clip.h"
#include "project/clip_host.h"

namespace vellum {

// The clip whose tree the item belongs to, or none.
inline Clip* OwningClip(UIItem* item) {
    for (UIItem* up = item; up; up = up->parent())
        if (auto* clip = dynamic_cast<Clip*>(up))
            return clip;
    return nullptr;
}

// Holds the gate of the owner's tree for its scope.
class OwnerEdit {
public:
    explicit OwnerEdit(UIItem* owner) {
        if (Clip* clip = OwningClip(owner))
            scope_.emplace(*clip);
    }

private:
    std::optional<EditScope> scope_;
};

} // namespace vellum
