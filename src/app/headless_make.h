#pragma once
// `vellum --make PROJECT.vpr -o OUT [--plugin NAME] [--from S --to S]
// [--segment K/N | --audio-only]`: the make of a saved project through an
// export plug-in, without a window, with progress on stderr. A make split
// over machines makes its parts with --segment and its sound once with
// --audio-only; `vellum --join` (app/headless_join.h) puts them together.

#include <cstdio>
#include <string>
#include <vector>

namespace vellum {

class PluginLists;
struct ExportPlugin;

struct MakeRequest {
    std::string project;
    std::string output;
    std::string plugin; // empty: chosen by the output's extension
    std::string from;   // seconds as given; empty: the project's make strip
    std::string to;
    // "K/N": only part K of N of the range's frames, video only, tagged for
    // --join. Empty: the whole make.
    std::string segment;
    // Only the range's sound, as the whole make writes it.
    bool audio_only = false;
};

// Reads the arguments after "--make": the project first, then the options in
// any order. False, with a one-line reason, when something is missing,
// repeated or unknown, or only one end of the range is given.
bool ParseMakeArguments(const std::vector<std::string>& arguments, MakeRequest* request,
                        std::string* error);

// The extension of a file name with its dot, lower case; empty when it has
// none (a dot in a folder name does not count).
std::string LowerExtension(const std::string& path);

// The export plug-in named on the command line (its file name or display
// name), or without a name the one that writes files of `extension` (with
// its dot, lower case). Null, with a one-line reason, when none fits.
ExportPlugin* FindExportPlugin(const PluginLists& plugins, const std::string& name,
                               const std::string& extension, bool audio, bool video,
                               std::string* error);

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
