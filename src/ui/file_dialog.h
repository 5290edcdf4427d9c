#pragma once
// The one way the program asks for a file name: two filters (the title with
// its pattern, and all files), and the folder last chosen in a dialog of the
// same key to start in. A key is the string id of the command that asks
// (572 Load Skin, 570 Save Skin As, 609 Change Picture, 89 Save Image, 14
// Import, ...); up to kMaxDialogKeys keys are remembered for the run.

#include <string>

#include "platform/desktop.h"

namespace vellum {

inline constexpr size_t kMaxDialogKeys = 16;

// Asks through the desktop; gives the chosen path, or "" when cancelled.
// `name` is the name or path the dialog starts with.
std::string AskFileName(const std::string& title, const std::string& pattern,
                        const std::string& name, FileDialogMode mode, int key,
                        Desktop& desktop = CurrentDesktop());

// The folder remembered for a key ("" when none).
std::string RememberedFolder(int key);
void ForgetDialogFolders();

} // namespace vellum
