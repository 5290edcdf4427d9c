#pragma once
// What the headless commands (--make, --frame) share: reading numbers and
// projects from the command line, and naming things in one-line errors.

#include <string>

namespace vellum {

class Clip;

// A name as an error line shows it: in single quotes.
std::string Quoted(const std::string& s);

// The whole text as a finite number of seconds.
bool ParseSeconds(const std::string& text, double* seconds);

// Reads the project into the root. False, with a one-line reason, when the
// file cannot be opened or is not read whole (damaged, or a media file it
// names cannot be opened).
bool LoadCommandLineProject(const std::string& path, Clip& root, std::string* error);

// Why a file of this name cannot be made in its folder, as the system says
// it (no such folder, permission, a read-only disk, a name too long); empty
// when a file can be made there.
std::string WhyCannotWriteBeside(const std::string& path);

// False, with a one-line reason, when writing `output` would replace the
// project file or a media file the loaded project reads.
bool OutputSparesTheInputs(const Clip& root, const std::string& project_path,
                           const std::string& output, std::string* error);

} // namespace vellum
