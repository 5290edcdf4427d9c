#pragma once
// What the headless commands (--make, --frame, --macro) share: reading
// numbers and projects from the command line, and naming things in one-line
// errors; and the --macro command itself.

#include <string>
#include <vector>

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

// When the loaded project's output size id names no size: one line on
// stderr ("vellum: P.vpr: output size id 999 is unknown; making at 320 x
// 240", `doing` being "making" or the like) for the size used instead. A
// known id says nothing.
void NoteUnknownOutputSize(const Clip& root, const std::string& project_path,
                           const std::string& doing);

// Why a file of this name cannot be made in its folder, as the system says
// it (no such folder, permission, a read-only disk, a name too long); empty
// when a file can be made there.
std::string WhyCannotWriteBeside(const std::string& path);

// False, with a one-line reason, when writing `output` would replace the
// project file or a media file the loaded project reads.
bool OutputSparesTheInputs(const Clip& root, const std::string& project_path,
                           const std::string& output, std::string* error);

// `vellum --macro FILE.vlm [ARGS...] [--project P.vpr]`.
struct MacroRequest {
    std::string file;
    std::string arguments; // ARGS joined with single spaces
    std::string project;   // empty: none
};

// Reads the arguments after "--macro": the file first, then its arguments,
// with "--project P.vpr" allowed once anywhere among them. False, with a
// one-line reason, when the file or the project's name is missing or the
// project is given twice.
bool ParseMacroArguments(const std::vector<std::string>& arguments, MacroRequest* request,
                         std::string* error);

// Runs the macro against a fresh workspace (the project loaded first when
// one is given); questions go to the current desktop. Prints the result
// text and a line break on stdout. The exit code: 0 when the run
// succeeded, 1 when it failed or the file is no macro (one line on stderr),
// 2 for a mistake in the options.
int RunMacroCommand(const std::vector<std::string>& arguments);

} // namespace vellum
