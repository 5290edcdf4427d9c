#pragma once
// Starting a make from the desktop program: what the arrangement holds, the
// export plug-in, the output file and the plug-in's options, then the job
// posted to the worker. Interface thread only.

#include <string>

namespace vellum {

class Clip;
class Desktop;
class PluginLists;

// The chosen name with its extension replaced by `extension` (with its dot):
// the text after the last "." that follows the last "\", "/" or ":", or
// appended when there is none.
std::string ReplaceMakeExtension(const std::string& name, const std::string& extension);

// True when the make was posted. Nothing happens without export plug-ins, a
// main window or a worker, or while the worker is held; the user is told when
// the arrangement has neither sound nor picture; a dismissed menu, dialog or
// options box ends it quietly. `output_folder` is where the save dialog
// starts and is updated to the chosen file's folder.
bool StartMake(Clip& root, const PluginLists& plugins, Desktop& desktop,
               std::string* output_folder);

} // namespace vellum
