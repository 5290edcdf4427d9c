/*
 * Runs the interface side of starting an export. It checks that the arrangement has sound or
 * picture, then asks the user for an export plug-in, an output file and the plug-in's options.
 * After that it hands a MakeSettings to the clip and posts a make to the clip's worker. Any user
 * step can end the start with false and nothing posted. The run bit, the pending settings and the
 * make job are set only after every choice is made.
 */
#include "make/make_start.h"

#include "app/clip.h"
#include "make/export_job.h"
#include "make/make_job.h"
#include "make/plugin_loader.h"
#include "make/worker_thread.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "project/clip_header.h"

namespace vellum {

namespace {

constexpr int kHelpNothingToMake = 467;
constexpr std::size_t kMaxOutputName = 260;

} // namespace

std::string ReplaceMakeExtension(const std::string& name, const std::string& extension) {
    // Only a dot after the last "\", "/" or ":" begins an extension. "a.dir/clip" gets ".avi"
    // appended, while "movie.old" becomes "movie.avi".
    const std::size_t separator = name.find_last_of("\\/:");
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        return name.substr(0, dot) + extension;
    return name + extension;
}

bool StartMake(Clip& root, const PluginLists& plugins, Desktop& desktop,
               std::string* output_folder) {
    // The start is refused with no export plug-ins, no window, no worker, or a nonzero hold count.
    if (plugins.exports().empty() || !root.window() || !root.worker() || root.hold_count() != 0)
        return false;

    bool audio = false;
    bool video = false;
    FindMakeContent(root, &audio, &video);
    if (!audio && !video) {
        root.ShowHelp(kHelpNothingToMake);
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
    // An empty name means the dialog was dismissed. Names longer than kMaxOutputName characters
    // are refused as well.
    if (chosen.empty() || chosen.size() > kMaxOutputName)
        return false;
    // The folder is remembered as soon as a file is chosen, even if the options box is dismissed
    // afterwards.
    if (output_folder && !FolderPart(chosen).empty())
        *output_folder = FolderPart(chosen);

    MakeSettings settings;
    settings.plugin = plugin;
    settings.output_file = ReplaceMakeExtension(chosen, extension);
    settings.audio_present = audio;
    settings.video_present = video;
    // The make's time range and its frame rate come from the clip header; the rate is looked up by
    // its id.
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

    // The worker is waited on before the stop flag, the run bits and the pending settings change
    // and before the job is installed.
    root.WaitWorkerIdle();
    root.set_stop_request(false);
    root.SetRunBits(kRunMaking);
    SetPendingMake(root, settings);
    InstallMakeJob(root);
    // If the post fails, the making bit is cleared again, so the clip is not left marked as making
    // with no job posted.
    if (!root.worker()->Post(kWorkerMake)) {
        root.ClearRunBits(kRunMaking);
        return false;
    }
    return true;
}

} // namespace vellum
