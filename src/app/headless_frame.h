#pragma once
// `vellum --frame PROJECT.vpr --at SECONDS -o FILE.bmp`: one composite frame
// of a saved project, as a 24-bit bitmap, without a window.

#include <string>
#include <vector>

namespace vellum {

struct FrameRequest {
    std::string project;
    std::string seconds; // as given: "2.5"
    std::string output;
};

// Reads the arguments after "--frame": the project, then "--at SECONDS" and
// "-o FILE" in either order. False, with a one-line reason, when something is
// missing, repeated or unknown.
bool ParseFrameArguments(const std::vector<std::string>& arguments, FrameRequest* request,
                         std::string* error);

// Loads the project into a root clip of its own (questions answered by the
// current desktop, which headless runs leave at its defaults), sets the
// global time, composites and saves the output picture, replacing the file
// only once it is complete. Text clips need a Qt GUI application (the
// offscreen platform will do). False, with a one-line reason, when the
// project cannot be opened or read, the time lies outside the arrangement or
// the picture cannot be written; nothing is written then.
bool RenderProjectFrame(const FrameRequest& request, std::string* error);

// The whole command: parse, render, report on stderr. The process exit code.
int RunFrameCommand(const std::vector<std::string>& arguments);

} // namespace vellum
