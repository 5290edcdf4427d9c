/*
 * Brings the program up on the desktop. Program::Start writes the version file, reloads the
 * preferences and creates the main window and the AppFrame. It then checks for a media engine,
 * registers the file association, places the window, and reads a project named on the command
 * line. Run then enters the Qt message loop. Shutdown runs after the loop and again from the
 * destructor; its checks make the second call do nothing.
 */
#include "app/startup.h"

#include <sys/stat.h>

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app_frame.h"
#include "project/clip.h"
#include "app/media_engine.h"
#include "app/status_band.h"
#include "app/user_state.h"
#include "platform/desktop.h"
#include "platform/file_association.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "project/project_file.h"
#include "vellum/version.h"
#include "app/workspace.h"
#include "prefs/preferences.h"
#include "ui/status_line.h"

namespace vellum {

namespace {
constexpr char kProjectSuffix[] = ".vpr";

// Why the project could not be read, or could be read only in part; empty
// when it was read whole.
std::string ReadCommandLineProject(const std::string& path, Clip& root) {
    // A folder is reported with its own message before ReadProjectFile is tried.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "The project could not be opened.\n\n\"" + path +
               "\"\n\nIt is a folder, not a project file.";
    ProjectReadReport report;
    const ProjectRead read = ReadProjectFile(path, root, &report);
    // The reason is taken from errno as the failed read left it.
    if (read == ProjectRead::kCannotOpen)
        return "The project could not be opened.\n\n\"" + path + "\"\n\n" +
               std::strerror(errno) + ".";
    if (read == ProjectRead::kPartly)
        return "The project was opened only in part.\n\n\"" + path + "\"\n\n" +
               (report.problem.empty() ? "The file is damaged." : report.problem);
    return {};
}

} // namespace

std::string LoadingCaption() {
    return std::string(kProductCaption) + " Pro Loading....";
}

bool IsProjectCommandLine(std::string_view command_line) {
    // The length check keeps ".vpr" alone from counting, since a project needs at least one
    // character before the suffix.
    return command_line.size() > 4 && EndsWithNoCase(command_line, kProjectSuffix);
}

void WriteStartupVersionFile(const std::string& program_folder) {
    // vellib.lib is only opened for reading to see whether it is there, then closed again.
    std::FILE* library = std::fopen((program_folder + "vellib.lib").c_str(), "r");
    if (!library)
        return;
    std::fclose(library);
    std::FILE* version = std::fopen((program_folder + "version.ini").c_str(), "w");
    if (!version)
        return;
    // The section holds the major and minor version as two integer keys.
    std::fprintf(version, "[Version]\nbig=%d\nsmall=%d\n", kVersionMajor, kVersionMinor);
    std::fclose(version);
}

// Only the low 8 bits are kept, so -411 becomes 101 and -1 becomes 255.
int ProcessExitCode(int result) { return result & 0xFF; }

Program::Program(std::string command_line) : command_line_(std::move(command_line)) {}

Program::~Program() { Shutdown(); }

int Program::Start(bool display_available) {
    WriteStartupVersionFile(ProgramFolder());
    // The store first: every text and picture of the window comes from it.
    const SkinReadResult skin = Preferences().Reload();
    ApplyPreferencesToWorkspaceSettings();
    // The window is created with the loading caption, and a null window ends the start here.
    window_ = MainWindow::Create(LoadingCaption());
    if (!window_)
        return kExitNoWindow;
    window_->SetAcceptDrops(true);
    frame_ = std::make_unique<AppFrame>(window_.get(), display_available);
    // Without a media engine the program cannot run: the message is shown, and the frame is freed
    // before the window it was built on.
    if (!frame_->media_engine()) {
        CurrentDesktop().Message(StringById(kIdsCaptionError), StringById(kIdsCannotRun));
        frame_.reset();
        window_.reset();
        return kExitNoDisplay;
    }
    // The skin problem is reported only once the window and frame exist.
    if (!skin.problem.empty())
        ReportOnce(skin.problem);
    WriteFileAssociation(ProgramFolder() + "vellum");
    // Where the user left it, or filling the screen the first time.
    window_->Place(
        FitWindowPlacement(LoadWindowPlacement(UserStateFile()), window_->ScreenAreas()));
    if (frame_->root_clip() && IsProjectCommandLine(command_line_)) {
        // An empty workspace in place of the project must not look like it.
        const std::string problem = ReadCommandLineProject(command_line_, *frame_->root_clip());
        if (!problem.empty()) {
            // Only the first line of the problem goes in the status band; the error box shows the
            // whole text.
            PaintStatusText(*window_, problem.substr(0, problem.find('\n')));
            CurrentDesktop().Message(StringById(kIdsCaptionError), problem, MessageKind::Error);
        } else {
            // Only a project read whole is adopted as the open file.
            AdoptProjectFile(*frame_->root_clip(), command_line_);
        }
    }
    frame_->RefreshTitle();
    return 0;
}

int Program::Run() {
    const int code = QApplication::exec();
    Shutdown();
    return code;
}

// Destroy is skipped for a window that is already destroyed, and the frame is freed before the
// window it refers to.
void Program::Shutdown() {
    if (window_ && !window_->destroyed())
        window_->Destroy();
    frame_.reset();
    window_.reset();
}

} // namespace vellum
