#include "app/startup.h"

#include <QApplication>

#include <cstdio>

#include "app/app_frame.h"
#include "project/clip.h"
#include "app/media_engine.h"
#include "platform/desktop.h"
#include "platform/file_association.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "project/project_file.h"
#include "app/workspace.h"
#include "prefs/preferences.h"
#include "ui/status_line.h"

namespace vellum {

namespace {
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 28;
constexpr char kProjectSuffix[] = ".vpr";
} // namespace

std::string LoadingCaption() {
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s V%d.%02d Pro Loading....", "Vellum",
                  kVersionMajor, kVersionMinor);
    return caption;
}

bool IsProjectCommandLine(std::string_view command_line) {
    return command_line.size() > 4 && EndsWithNoCase(command_line, kProjectSuffix);
}

void WriteStartupVersionFile(const std::string& program_folder) {
    std::FILE* library = std::fopen((program_folder + "vellib.lib").c_str(), "r");
    if (!library)
        return;
    std::fclose(library);
    std::FILE* version = std::fopen((program_folder + "version.ini").c_str(), "w");
    if (!version)
        return;
    std::fprintf(version, "[Version]\nbig=%d\nsmall=%d\n", kVersionMajor, kVersionMinor);
    std::fclose(version);
}

int ProcessExitCode(int result) { return result & 0xFF; }

Program::Program(std::string command_line) : command_line_(std::move(command_line)) {}

Program::~Program() { Shutdown(); }

int Program::Start(bool display_available) {
    WriteStartupVersionFile(ProgramFolder());
    // The store first: every text and picture of the window comes from it.
    const SkinReadResult skin = Preferences().Reload();
    ApplyPreferencesToWorkspaceSettings();
    window_ = MainWindow::Create(LoadingCaption());
    if (!window_)
        return kExitNoWindow;
    window_->SetAcceptDrops(true);
    frame_ = std::make_unique<AppFrame>(window_.get(), display_available);
    if (!frame_->media_engine()) {
        CurrentDesktop().Message(StringById(kIdsCaptionError), StringById(kIdsCannotRun));
        frame_.reset();
        window_.reset();
        return kExitNoDisplay;
    }
    if (!skin.problem.empty())
        ReportOnce(skin.problem);
    WriteFileAssociation(ProgramFolder() + "vellum");
    window_->ShowMaximized();
    if (frame_->root_clip() && IsProjectCommandLine(command_line_)) {
        ReadProjectFile(command_line_, *frame_->root_clip());
    }
    return 0;
}

int Program::Run() {
    const int code = QApplication::exec();
    Shutdown();
    return code;
}

void Program::Shutdown() {
    if (window_ && !window_->destroyed())
        window_->Destroy();
    frame_.reset();
    window_.reset();
}

} // namespace vellum
