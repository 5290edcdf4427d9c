/*
 * Keeps one process-wide table of engine callbacks; setting it replaces all four entries at once.
 */
#include "ui/skin_pictures.h"

namespace vellum {

namespace {

SkinPictureAccess& Access() {
    static SkinPictureAccess access;
    return access;
}

} // namespace

void SetSkinPictureAccess(const SkinPictureAccess& access) { Access() = access; }
const SkinPictureAccess& GetSkinPictureAccess() { return Access(); }

} // namespace vellum
