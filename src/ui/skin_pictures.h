#pragma once
// How controls reach the pictures of the media engine, which lives above
// them: the engine installs these when it is built. Without them a control
// has no pictures and paints with its colours.

#include <string>

namespace vellum {

class MediaEngine;
class Surface;

struct SkinPictureAccess {
    // The picture registered under id, or none.
    Surface* (*find)(MediaEngine* engine, int id) = nullptr;
    // Loads the file and registers it under id; false when it did not load.
    bool (*load)(MediaEngine* engine, int id, const std::string& path) = nullptr;
    // Told after a new picture was loaded under id (the application
    // background has pictures made from it).
    void (*changed)(MediaEngine* engine, int id) = nullptr;
    // Writes a picture as a 24-bit bitmap file; false on failure.
    bool (*save_bitmap)(Surface& picture, const std::string& path) = nullptr;
};

void SetSkinPictureAccess(const SkinPictureAccess& access);
const SkinPictureAccess& GetSkinPictureAccess();

inline Surface* FindSkinPicture(MediaEngine* engine, int id) {
    const SkinPictureAccess& a = GetSkinPictureAccess();
    return engine && a.find ? a.find(engine, id) : nullptr;
}

inline bool LoadSkinPicture(MediaEngine* engine, int id, const std::string& path) {
    const SkinPictureAccess& a = GetSkinPictureAccess();
    return engine && a.load && a.load(engine, id, path);
}

} // namespace vellum
