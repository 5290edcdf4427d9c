#include "app/make_start.h"

#include <cstdio>

#include "app/project_commands.h"
#include "app/workspace.h"
#include "make/export_job.h"
#include "make/make_job.h"
#include "plugin/plugin_loader.h"
#include "project/workspace_settings.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "project/clip_header.h"

namespace vellum {

namespace {

// What stops or spoils a make is told in a box the user answers, not in the
// help pane, where it could go unseen behind the running program.
void TellMakeProblem(Desktop& desktop, int topic) {
    desktop.Message(ProductCaption(), StringById(topic), MessageKind::Information);
}

constexpr int kHelpNothingToMake = 467;
constexpr int kHelpMakeFailed = 470;
constexpr std::size_t kMaxOutputName = 260;
constexpr int kIdsError = 590;

// The window's progress bar follows the make: the worker leaves the count
// with the workspace, which asks for a redraw when the shown percent changes
// (a request every frame would flood the interface thread's queue). The
// worker draws into its own pictures only; the bar is painted by the
// interface thread.
void ShowMakeProgress(void* context, int done, int total) {
    static_cast<Workspace*>(context)->SetMakeProgress(done, total);
}

void RunPendingMake(Workspace& workspace) {
    const std::optional<MakeSettings> settings = workspace.TakePendingMake();
    if (!settings)
        return;
    workspace.SetMakeProgress(0, 0);
    const MakeResult result = RunMake(workspace.root(), *settings, workspace.stop_token(),
                                      workspace.render_cache(), ShowMakeProgress, &workspace);
    workspace.set_last_make_result(result);
    if (MainWindow* window = workspace.window())
        // A file the plug-in could not complete (a full disk at the end) was
        // not made, whatever went before.
        window->PostTask(
            [&workspace, made = result.made && result.ended_well, file = result.output_file] {
                AnswerFinishedMake(workspace, made, file);
            });
}

} // namespace

std::string ReplaceMakeExtension(const std::string& name, const std::string& extension) {
    const std::size_t separator = name.find_last_of("\\/:");
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        return name.substr(0, dot) + extension;
    return name + extension;
}

bool StartMake(Workspace& workspace, const PluginLists& plugins, Desktop& desktop,
               std::string* output_folder) {
    Clip& root = workspace.root();
    if (plugins.exports().empty() || !root.window() || !workspace.worker() ||
        workspace.hold_count() != 0)
        return false;

    bool audio = false;
    bool video = false;
    FindMakeContent(root, &audio, &video);
    if (!audio && !video) {
        TellMakeProblem(desktop, kHelpNothingToMake);
        return false;
    }

    ExportPlugin* plugin = ChooseExportPlugin(desktop, plugins, audio, video);
    if (!plugin)
        return false;
    const std::string extension = ExportFileExtension(*plugin, video, audio);
    const std::string display_name = plugin->display_name ? plugin->display_name : "";

    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.title = display_name;
    request.filters = {{display_name, "*" + extension}, {"All Files (*.*)", "*.*"}};
    request.initial_folder = output_folder ? *output_folder : std::string();
    const std::string chosen = desktop.ChooseFile(request);
    if (chosen.empty() || chosen.size() > kMaxOutputName)
        return false;
    if (output_folder && !FolderPart(chosen).empty())
        *output_folder = FolderPart(chosen);

    MakeSettings settings;
    settings.plugin = plugin;
    settings.output_file = ReplaceMakeExtension(chosen, extension);
    settings.audio_present = audio;
    settings.video_present = video;
    settings.start_ms = root.header().make_start;
    settings.end_ms = root.header().make_end;
    settings.frames_per_second = FrameRateById(root.header().frame_rate).fps;
    settings.owner_window = root.window()->widget();
    if (!ExportShowOptions(*plugin, settings.owner_window))
        return false;
    // The options may have chosen another format: the name follows it, so
    // the file made is the one the finished make opens.
    const std::string chosen_extension = ExportFileExtension(*plugin, video, audio);
    if (!chosen_extension.empty() && chosen_extension != extension)
        settings.output_file = ReplaceMakeExtension(settings.output_file, chosen_extension);
    // The make replaces its output; that must never be what the project reads.
    const std::string project_path = ProjectPath(root);
    const std::string input = InputAtOutput(root, project_path, settings.output_file);
    if (!input.empty()) {
        desktop.Message(StringById(kIdsError),
                        "The make was not started: \"" + settings.output_file + "\" is " +
                            (input == project_path ? "the project file itself"
                                                   : "the media file \"" + input +
                                                         "\" the project uses") +
                            ". Choose another name.",
                        MessageKind::Error);
        return false;
    }

    workspace.WaitWorkerIdle();
    workspace.stop_token().Clear();
    workspace.SetRunBits(kRunMaking);
    workspace.SetPendingMake(settings);
    InstallMakeJob(workspace);
    if (!workspace.worker()->Post(kWorkerMake)) {
        workspace.ClearRunBits(kRunMaking);
        return false;
    }
    return true;
}

void AnswerFinishedMake(Workspace&, bool made, const std::string& output_file) {
    if (!made) {
        TellMakeProblem(CurrentDesktop(), kHelpMakeFailed);
        return;
    }
    if (CurrentWorkspaceSettings().open_output_when_made)
        CurrentDesktop().OpenExternally(output_file);
}

void InstallMakeJob(Workspace& workspace) {
    WorkerJobs jobs = workspace.worker_jobs();
    jobs.make = RunPendingMake;
    workspace.SetWorkerJobs(jobs);
}

} // namespace vellum
