#pragma once
// Registering the program as the opener of project files (".vpr") for the
// desktop: a desktop entry and a MIME type in the user's data folder.

#include <string>

namespace vellum {

inline constexpr const char* kProjectMimeType = "application/x-vellum-project";

// The desktop entry that opens a project with the program at executable.
// Empty when the path cannot be written into an Exec line (a line break, or
// bytes that are not UTF-8).
std::string DesktopEntryText(const std::string& executable);

// The MIME type definition that ties "*.vpr" to kProjectMimeType.
std::string ProjectMimeTypeText();

// The user's data folder ($XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share) with no trailing "/"; empty when neither is known.
std::string UserDataFolder();

// Writes <data>/applications/vellum.desktop and
// <data>/mime/packages/vellum.xml, each only when its content differs, and
// creates the folders when missing. Quiet by design: it runs at every start,
// prints nothing, runs no other program, and a failure only makes it give
// false.
bool WriteFileAssociation(const std::string& executable);

} // namespace vellum
