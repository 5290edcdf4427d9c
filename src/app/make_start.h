#pragma once
// Starting a make from the desktop program: what the arrangement holds, the
// export plug-in, the output file and the plug-in's options, then the job
// posted to the worker. Interface thread only.

#include <string>

namespace vellum {

class Desktop;
class PluginLists;
class Workspace;

// The chosen name with its extension replaced by `extension` (with its dot):
// the text after the last "." that follows the last "\", "/" or ":", or
// appended when there is none.
std::string ReplaceMakeExtension(const std::string& name, const std::string& extension);

// True when the make was posted. Nothing happens without export plug-ins, a
// main window or a worker, or while the worker is held; the user is told when
// the arrangement has neither sound nor picture; a dismissed menu, dialog or
// options box ends it quietly. `output_folder` is where the save dialog
// starts and is updated to the chosen file's folder.
bool StartMake(Workspace& workspace, const PluginLists& plugins, Desktop& desktop,
               std::string* output_folder);

// The end of a make started from the desktop, on the interface thread: help
// topic 470 when nothing was made, else the output opened with the desktop's
// program for it when the preference asks for that. The worker posts it to
// the main window when its make is over.
void AnswerFinishedMake(Workspace& workspace, bool made, const std::string& output_file);

// Makes the pending make (Workspace::SetPendingMake) the make job: the
// worker runs it, shows its progress in the status band and posts
// AnswerFinishedMake.
void InstallMakeJob(Workspace& workspace);

} // namespace vellum
