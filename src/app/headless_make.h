#pragma once
// `vellum --make PROJECT.vpr -o OUT [--plugin NAME] [--from S --to S]`: the
// make of a saved project through an export plug-in, without a window, with
// progress on stderr.

#include <cstdio>
#include <string>
#include <vector>

namespace vellum {

struct MakeRequest {
    std::string project;
    std::string output;
    std::string plugin; // empty: chosen by the output's extension
    std::string from;   // seconds as given; empty: the project's make strip
    std::string to;
};

// Reads the arguments after "--make": the project first, then the options in
// any order. False, with a one-line reason, when something is missing,
// repeated or unknown, or only one end of the range is given.
bool ParseMakeArguments(const std::vector<std::string>& arguments, MakeRequest* request,
                        std::string* error);

// The extension of a file name with its dot, lower case; empty when it has
// none (a dot in a folder name does not count).
std::string LowerExtension(const std::string& path);

// Loads the project, loads the plug-ins beside the program, picks one and
// makes the range. Progress goes to `progress` (stderr in the command). False,
// with a one-line reason, on any failure; the plug-ins replace an existing
// output only when their file is complete. `written`, when given, receives
// the name of the file the plug-in wrote.
bool MakeProject(const MakeRequest& request, std::FILE* progress, std::string* error,
                 std::string* written = nullptr);

// The whole command: parse, make, report. The process exit code.
int RunMakeCommand(const std::vector<std::string>& arguments);

} // namespace vellum
