#pragma once
// The menu bar of the main window as data: which menu, which command, which
// caption (a string id, so a skin's translation reaches the menus too) and
// which shortcut. An entry added here appears in the window; what it does is
// the command dispatcher's (Workspace::MenuCommand) or, for the few commands
// that belong to the window itself, the AppFrame's.

#include <span>
#include <string>
#include <vector>

#include "platform/main_window.h"

namespace vellum {

class Workspace;

// Commands of the window's own that have no caption of their own elsewhere.
inline constexpr int kCmdPlayStop = 740;
inline constexpr int kCmdQuit = 741;
// The recent projects submenu: lParam of its kMsgCommand is the entry's index.
inline constexpr int kCmdOpenRecent = 742;
// The undo history steps (their captions are "Undo" and "Redo").
inline constexpr int kCmdUndoStep = 704;
inline constexpr int kCmdRedoStep = 705;

struct MainMenuEntry {
    int menu = 0;     // string id of the menu's title
    int command = 0;  // 0: a separator
    int caption = 0;  // string id of the caption; 0: the command's own id
    const char* shortcut = nullptr; // portable key sequence text
};

// The whole menu bar, menus in order of first appearance.
std::span<const MainMenuEntry> MainMenuTable();

// The entry's caption from the string table.
std::string MainMenuCaption(const MainMenuEntry& entry);

// The table as the window takes it (captions looked up now).
std::vector<MenuBarItem> MainMenuItems();

// Whether the command can be chosen in the workspace's present state: Stop
// only while a make or playback runs, Make only when none does, Save and
// Revert only for a project that has a file, the edits of one clip only with
// a current clip. Without a workspace only Quit can.
bool MainMenuCommandEnabled(const Workspace* workspace, int command);

} // namespace vellum
