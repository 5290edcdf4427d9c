#pragma once
// Pictures the program refers to by number: up to 1024 slots, each an id and
// a picture. Start-up puts the two work pictures in the first two slots with
// id 0; id 0 is never registered, and searches by id begin at the second
// slot. Registering an id that is there already replaces its picture.
//
// Threads: filled on the user-interface thread at start-up and by skins;
// FindPicture may be called from the worker while nothing registers.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace vellum {

class PictureTable {
public:
    static constexpr std::size_t kSlots = 1024;

    // Appends a slot without looking for its id, as start-up does for the
    // work pictures; false when the picture is null or the table is full.
    bool Append(int id, std::unique_ptr<Surface> picture);

    // Loads the file (LoadPictureFile) and registers it under `id`. False for
    // id 0, a file that does not load, or a full table (with nothing changed).
    bool RegisterPicture(int id, const std::string& path);
    // The same with a picture already made.
    bool RegisterPicture(int id, std::unique_ptr<Surface> picture);

    // The picture of the first slot from the second on with that id, or null.
    Surface* FindPicture(int id) const;

    std::size_t count() const { return slots_.size(); }
    Surface* at(std::size_t slot) const {
        return slot < slots_.size() ? slots_[slot].picture.get() : nullptr;
    }

private:
    struct Slot {
        int id;
        std::unique_ptr<Surface> picture;
    };
    std::vector<Slot> slots_;
};

} // namespace vellum
