/*
 * Keeps pictures in a vector of id and picture slots, searched one by one. RegisterPicture
 * replaces a match found from slot 1 on and otherwise falls back to Append, which alone enforces
 * the slot limit.
 */
#include "media/picture_table.h"

#include "media/picture_loader.h"

namespace vellum {

bool PictureTable::Append(int id, std::unique_ptr<Surface> picture) {
    if (!picture || slots_.size() >= kSlots)
        return false;
    slots_.push_back({id, std::move(picture)});
    return true;
}

bool PictureTable::RegisterPicture(int id, const std::string& path) {
    // Id 0 is refused before loading, so no file is read for it.
    if (id == 0)
        return false;
    return RegisterPicture(id, LoadPictureFile(path));
}

bool PictureTable::RegisterPicture(int id, std::unique_ptr<Surface> picture) {
    if (id == 0 || !picture)
        return false;
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].id == id) {
            slots_[i].picture = std::move(picture);
            return true;
        }
    }
    return Append(id, std::move(picture));
}

Surface* PictureTable::FindPicture(int id) const {
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].id == id)
            return slots_[i].picture.get();
    return nullptr;
}

} // namespace vellum
