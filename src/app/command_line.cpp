/*
 * Shared helpers for the headless commands, together with the --macro command. They cover parsing
 * a seconds value, loading a project into the root with a one-line reason on failure, refusing an
 * output path that would overwrite an input, and finding out why a file cannot be written in a
 * folder. RunMacroCommand parses its options, installs an internet session that lives on its
 * stack, and builds a workspace with no window. It then loads the project, if one is given, while
 * jobs are held, runs the macro and prints the result. The session is unset before each return
 * that follows its installation.
 */
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/workspace.h"
#include "macro/macro_context.h"
#include "make/make_job.h"
#include "platform/internet_session.h"
#include "vellum/version.h"
#include "project/clip.h"
#include "project/project_file.h"
#include "render/output_sizes.h"

namespace vellum {

std::string Quoted(const std::string& s) {
    // Quotes are added around the text as it is; nothing inside is escaped.
    return "'" + s + "'";
}

bool ParseSeconds(const std::string& text, double* seconds) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno only on failure, so it is zeroed first.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "1.5" passes, "1.5s" stops short of the end, "1e999" and
    // "1e-400" set ERANGE, and "inf" or "nan" parse but are not finite. On failure *seconds is
    // left untouched.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *seconds = v;
    return true;
}

bool LoadCommandLineProject(const std::string& path, Clip& root, std::string* error) {
    struct stat info {};
    // A folder gets its own reason instead of the generic one from the read below.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "cannot open project " + Quoted(path) + ": it is a folder, not a project file";
        return false;
    }
    ProjectReadReport report;
    const ProjectRead read = ReadProjectFile(path, root, &report);
    if (read == ProjectRead::kCannotOpen) {
        *error = "cannot open project " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    if (read != ProjectRead::kWhole) {
        *error = "cannot read project " + Quoted(path) + ": " +
                 (report.problem.empty()
                      ? "the file is damaged or one of its media files cannot be opened"
                      : report.problem);
        return false;
    }
    return true;
}

void NoteUnknownOutputSize(const Clip& root, const std::string& project_path,
                           const std::string& doing) {
    const int id = root.header().video_format;
    // A known id returns silently; only an id outside kOutputSizes produces the line.
    for (const OutputSize& size : kOutputSizes)
        if (size.id == id)
            return;
    // The fallback the model itself takes for an unknown id.
    const OutputSize& used = OutputSizeById(id);
    std::fprintf(stderr, "vellum: %s: output size id %d is unknown; %s at %d x %d\n",
                 project_path.c_str(), id, doing.c_str(), used.width, used.height);
}

bool OutputSparesTheInputs(const Clip& root, const std::string& project_path,
                           const std::string& output, std::string* error) {
    const std::string input = InputAtOutput(root, project_path, output);
    // An empty result means no input sits at the output path; otherwise the result tells the
    // project file apart from a media file.
    if (input.empty())
        return true;
    *error = "the output " + Quoted(output) +
             (input == project_path ? " is the project file itself"
                                    : " is the media file " + Quoted(input) + " the project uses") +
             "; choose another name";
    return false;
}

std::string WhyCannotWriteBeside(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > NAME_MAX || path.size() >= PATH_MAX)
        return std::strerror(ENAMETOOLONG);
    // A file made and removed at once in the same folder meets what the
    // plug-in met: a missing or read-only folder, a full or read-only disk.
    std::string probe = folder + "/.vellum-probe-XXXXXX";
    // mkstemp fills in the trailing XXXXXX in place, which is why the writable data() buffer is
    // passed.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return std::strerror(errno);
    // Writing one byte catches a full disk, which creating the file alone may not.
    const bool wrote = ::write(fd, "", 1) == 1;
    // errno is kept before close and unlink can change it.
    const int failure = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return wrote ? std::string() : std::strerror(failure);
}

// The first argument that is not --project becomes the file; later ones are joined with single
// spaces. Example: {"a.vlm", "x", "--project", "p.vpr", "y"} gives file a.vlm, arguments "x y" and
// project p.vpr. The twice check reads request->project, so the request must arrive with it empty.
bool ParseMacroArguments(const std::vector<std::string>& arguments, MacroRequest* request,
                         std::string* error) {
    constexpr char kUsage[] = "vellum --macro FILE.vlm [ARGS...] [--project P.vpr]";
    bool have_file = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--project") {
            if (!request->project.empty()) {
                *error = "--project is given twice";
                return false;
            }
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                *error = std::string("--project needs a project file: ") + kUsage;
                return false;
            }
            request->project = arguments[++i];
        } else if (!have_file) {
            if (a.empty()) {
                *error = std::string("--macro needs a macro file: ") + kUsage;
                return false;
            }
            request->file = a;
            have_file = true;
        } else {
            if (!request->arguments.empty())
                request->arguments += ' ';
            request->arguments += a;
        }
    }
    if (!have_file) {
        *error = std::string("--macro needs a macro file: ") + kUsage;
        return false;
    }
    return true;
}

int RunMacroCommand(const std::vector<std::string>& arguments) {
    MacroRequest request;
    std::string error;
    if (!ParseMacroArguments(arguments, &request, &error)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        // Exit code 2 is kept for mistakes in the options.
        return 2;
    }
    InternetSession session(kProductCaption);
    SetCurrentInternetSession(&session);
    int code = 1;
    {
        Workspace workspace(nullptr, nullptr, nullptr);
        if (!request.project.empty()) {
            // Jobs stay held while the project loads into the root.
            EditScope edit(workspace.root(), EditScope::kHoldJobs);
            if (!LoadCommandLineProject(request.project, workspace.root(), &error)) {
                std::fprintf(stderr, "vellum: %s\n", error.c_str());
                SetCurrentInternetSession(nullptr);
                return 1;
            }
        }
        MacroEnvironment environment;
        environment.session = &session;
        std::string result;
        if (RunMacroFile(workspace.root(), request.file, request.arguments, environment, &result,
                         &error)) {
            std::printf("%s\n", result.c_str());
            code = 0;
        } else {
            std::fprintf(stderr, "vellum: %s: %s\n", Quoted(request.file).c_str(), error.c_str());
        }
    }
    SetCurrentInternetSession(nullptr);
    // The result is flushed before the caller exits with the code.
    std::fflush(stdout);
    return code;
}

} // namespace vellum
