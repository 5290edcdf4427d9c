/*
 * Renders one frame of a saved project from the command line. RunFrameCommand routes FFmpeg
 * messages, then has ParseFrameArguments fill a FrameRequest from the arguments after --frame.
 * RenderProjectFrame then loads the project into a root clip of its own, checks the time against
 * the arrangement's length, composites that moment and saves the output picture. Each failure
 * leaves a one-line reason, which RunFrameCommand prints on stderr.
 */
#include "app/headless_frame.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "project/clip.h"
#include "app/command_line.h"
#include "media/ffmpeg_messages.h"
#include "media/still_output.h"
#include "platform/surface.h"
#include "compose/compositor.h"

namespace vellum {

namespace {

// Exit codes: 2 for a command line that could not be read, 1 for a render that failed, 0 on
// success.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;


} // namespace

bool ParseFrameArguments(const std::vector<std::string>& arguments, FrameRequest* request,
                         std::string* error) {
    *request = FrameRequest{};
    // The project must come first, so anything starting with "-" there (even "--at" or "-o") means
    // the project was left out.
    if (arguments.empty() || arguments[0].rfind("-", 0) == 0) {
        *error = "--frame needs a project: vellum --frame PROJECT.vpr --at SECONDS -o FILE.bmp";
        return false;
    }
    request->project = arguments[0];
    bool have_time = false;
    bool have_output = false;
    // Options are read in pairs from index 1. For {"p.vpr", "--at", "2.5", "-o", "f.bmp"}, i takes
    // 1 and then 3. An option left alone at the end is caught below as needing a value.
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        const bool is_time = option == "--at";
        const bool is_output = option == "-o";
        if (!is_time && !is_output) {
            *error = "unexpected argument " + Quoted(option) + " after --frame";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            *error = option + " needs a value";
            return false;
        }
        if ((is_time && have_time) || (is_output && have_output)) {
            *error = option + " is given twice";
            return false;
        }
        (is_time ? request->seconds : request->output) = arguments[i + 1];
        (is_time ? have_time : have_output) = true;
    }
    // Both options are required. When neither was given, the message names "--at SECONDS", because
    // have_time is false.
    if (!have_time || !have_output) {
        *error = std::string(have_time ? "-o FILE.bmp" : "--at SECONDS") + " is missing";
        return false;
    }
    return true;
}

bool RenderProjectFrame(const FrameRequest& request, std::string* error) {
    double seconds = 0;
    // The time is checked before the project is loaded, so a bad number costs no load.
    if (!ParseSeconds(request.seconds, &seconds)) {
        *error = "the time " + Quoted(request.seconds) + " is not a number of seconds";
        return false;
    }
    Clip root(nullptr, nullptr, nullptr);
    // OutputSparesTheInputs runs only after the project loaded, and checks the output name against
    // the root and the project path before anything is composited.
    if (!LoadCommandLineProject(request.project, root, error) ||
        !OutputSparesTheInputs(root, request.project, request.output, error))
        return false;
    // Seconds become whole milliseconds, truncated toward zero: "2.5009" gives 2500.9 and then
    // 2500.
    const double ms = std::trunc(seconds * 1000.0);
    const int length = root.GetLength();
    // Written as a negated range test, so a NaN, which fails both comparisons, is refused as well.
    // The arrangement's very end, ms == length, is accepted.
    if (!(ms >= 0 && ms <= length)) {
        char range[96];
        std::snprintf(range, sizeof range, "the arrangement runs from 0 to %.3f s",
                      length / 1000.0);
        *error = "the time " + request.seconds + " s lies outside the project (" + range + ")";
        return false;
    }
    NoteUnknownOutputSize(root, request.project, "compositing");
    CompositeCache cache;
    Surface* output = nullptr;
    // The picture is looked up only when compositing at that time succeeded. A failed composite
    // and a cache with no output picture give the same error.
    if (CompositeRoot(root, static_cast<int>(ms), cache))
        output = cache.picture(root, kPictureOutput);
    if (!output) {
        *error = "the project has no picture to composite";
        return false;
    }
    std::string reason;
    if (!SavePicture(*output, request.output, &reason)) {
        *error = "cannot write " + Quoted(request.output) + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    return true;
}

int RunFrameCommand(const std::vector<std::string>& arguments) {
    // Media decoded for the frame must not print before the one-line error.
    RouteFfmpegMessages();
    FrameRequest request;
    std::string error;
    if (!ParseFrameArguments(arguments, &request, &error)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        return kExitUsage;
    }
    if (!RenderProjectFrame(request, &error)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        return kExitFailure;
    }
    return 0;
}

} // namespace vellum
