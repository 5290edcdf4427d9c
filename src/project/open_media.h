#pragma once
// Turning an empty clip into a media clip or a generated clip.

#include <string>
#include <string_view>

#include "platform/scoped_text.h"

namespace vellum {

class Clip;

// The import dialog's filter.
inline constexpr char kMediaFileFilter[] =
    "*.avi;*.mov;*.wav;*.png;*.jpg;*.gif;*.bmp;*.mpg;*.mpeg;*.asf;*.vpr";

// http, https and ftp addresses.
bool IsInternetLocation(std::string_view path);

// Opens the media at path into the clip. A file that is not where the path
// says is looked for in the folder last used for media, or located by the
// user (Desktop questions); the path that was finally opened is the one the
// clip keeps. The first reader that opens the file wins; the clip then
// registers its variables, reads its first picture and is applied. False when
// nothing opened, the user gave up, or the path is too long to be stored
// (the user is told).
bool OpenMedia(Clip& clip, const std::string& path);

// While a project file is read, its folder: a relative media path is taken
// from there. Outside such a scope a relative path is left as it is.
using ProjectFolderScope = ScopedText<struct ProjectFolderTag>;

// Text (172) and gradient (568) clips: creates the generator and registers
// it with the clip. False when the type has no generator or it cannot be
// made; true at once when the clip already has one.
bool CreateGenerator(Clip& clip, int type_id);

} // namespace vellum
