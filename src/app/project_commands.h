#pragma once
// The project file commands of the root clip. Every question goes through
// the Desktop. Saving never destroys the previous file: the project is
// written to a temporary file beside it and renamed over it only once every
// record was written; a failed save leaves the old file as it was and tells
// the user.

#include <string>
#include <string_view>

namespace vellum {

class Clip;
class MainWindow;

inline constexpr int kCmdOpenProject = 25;
inline constexpr int kCmdSaveProject = 26;
inline constexpr int kCmdSaveAs = 27;
inline constexpr int kCmdNewProject = 99;
inline constexpr int kCmdRevertToSaved = 306;
inline constexpr int kCmdLoadExampleProject = 473;

inline constexpr char kProjectExtension[] = ".vpr";
inline constexpr char kProjectFilter[] = "*.vpr";

// Replaces the extension of the path's last part by ".vpr", or appends it
// when that part has none.
std::string EnsureProjectExtension(std::string_view path);

// The path of the project file (empty: never saved).
std::string ProjectPath(const Clip& root);

// Each answers whether the command may go on.
bool ConfirmApply(Clip& root);
bool SaveChangesPrompt(Clip& root);

// Writes the whole project to path (see above). On success the path and its
// file name become the project's.
bool SaveProjectTo(Clip& root, const std::string& path);
// Reads a project file into the root clip with the wait cursor shown, then
// shows "Done!". False when the file cannot be opened or did not load whole.
bool LoadProjectFile(Clip& root, const std::string& path);

bool NewProject(Clip& root);
bool OpenProject(Clip& root);
bool LoadExampleProject(Clip& root);
bool SaveProject(Clip& root);
bool SaveProjectAs(Clip& root);
bool RevertToSaved(Clip& root);

// Runs a project command by id; false when the id is not one or nothing was
// done.
bool RunProjectCommand(Clip& root, MainWindow* owner, int command_id);

} // namespace vellum
