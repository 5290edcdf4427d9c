/*
 * Holds the main menu bar as one constant table and derives two things from it: the items the
 * window builds, each caption looked up in the string table, and whether a command may be chosen
 * now. Menus are grouped by their entries' order in the table, and separators are entries with
 * command 0. Enabling depends on the workspace's run bits, its making flag, the project's path and
 * its current clip.
 */
#include "app/main_menu.h"

#include "app/project_commands.h"
#include "app/workspace.h"
#include "platform/string_table.h"

namespace vellum {

namespace {

// Menu titles.
constexpr int kFile = 97;
constexpr int kEdit = 224;
constexpr int kClip = 229;
constexpr int kView = 230;
// The Make menu's title and its Make command share string 360, so both read the same text.
constexpr int kMake = 360;
constexpr int kHelp = 594;

// Captions that are not their command's.
constexpr int kIdsUndo = 343;
constexpr int kIdsRedo = 745;
constexpr int kIdsFullView = 23;

constexpr int kCmdImport = 1;
constexpr int kCmdUp = 2;
constexpr int kCmdDown = 3;
constexpr int kCmdTop = 4;
constexpr int kCmdBottom = 5;
constexpr int kCmdDelete = 8;
constexpr int kCmdUpdate = 120;
constexpr int kCmdStop = 139;
constexpr int kCmdOpacities = 209;
constexpr int kCmdVolumes = 210;
constexpr int kCmdDuplicate = 227;
constexpr int kCmdSplit = 228;
constexpr int kCmdVideoFormat = 356;
constexpr int kCmdFramesPerSecond = 358;
constexpr int kCmdMake = 360;
constexpr int kCmdAddAudioEffect = 365;
constexpr int kCmdAddVideoEffect = 366;
constexpr int kCmdClipInfo = 367;
constexpr int kCmdMuteAudio = 368;
constexpr int kCmdMuteVideo = 369;
constexpr int kCmdNewMediaClip = 387;
constexpr int kCmdPreferences = 477;
constexpr int kCmdZoomInHorizontal = 505;
constexpr int kCmdZoomOutHorizontal = 506;
constexpr int kCmdZoomInVertical = 507;
constexpr int kCmdZoomOutVertical = 508;
constexpr int kCmdFullView = 509;
constexpr int kCmdHelpHome = 591;
constexpr int kCmdEmailSupport = 592;

// A separator keeps its menu so it lands inside that menu, with no caption and no shortcut.
constexpr MainMenuEntry Separator(int menu) { return MainMenuEntry{menu, 0, 0, nullptr}; }

constexpr MainMenuEntry kMainMenu[] = {
    {kFile, kCmdNewProject, 0, "Ctrl+N"},
    {kFile, kCmdOpenProject, 0, "Ctrl+O"},
    {kFile, kCmdOpenRecent, 0, nullptr},
    {kFile, kCmdLoadExampleProject, 0, nullptr},
    Separator(kFile),
    {kFile, kCmdSaveProject, 0, "Ctrl+S"},
    {kFile, kCmdSaveAs, 0, "Ctrl+Shift+S"},
    {kFile, kCmdRevertToSaved, 0, nullptr},
    Separator(kFile),
    {kFile, kCmdImport, 0, "Ctrl+I"},
    Separator(kFile),
    {kFile, kCmdQuit, 0, "Ctrl+Q"},

    {kEdit, kCmdUndoStep, kIdsUndo, "Ctrl+Z"},
    {kEdit, kCmdRedoStep, kIdsRedo, "Ctrl+Shift+Z"},
    Separator(kEdit),
    {kEdit, kCmdDelete, 0, "Del"},
    {kEdit, kCmdDuplicate, 0, "Ctrl+D"},
    {kEdit, kCmdSplit, 0, "S"},
    Separator(kEdit),
    {kEdit, kCmdPreferences, 0, nullptr},

    {kClip, kCmdNewMediaClip, 0, nullptr},
    Separator(kClip),
    {kClip, kCmdTop, 0, nullptr},
    {kClip, kCmdUp, 0, nullptr},
    {kClip, kCmdDown, 0, nullptr},
    {kClip, kCmdBottom, 0, nullptr},
    Separator(kClip),
    {kClip, kCmdAddVideoEffect, 0, nullptr},
    {kClip, kCmdAddAudioEffect, 0, nullptr},
    Separator(kClip),
    {kClip, kCmdMuteVideo, 0, nullptr},
    {kClip, kCmdMuteAudio, 0, nullptr},
    {kClip, kCmdClipInfo, 0, nullptr},

    {kView, kCmdPlayStop, 0, "Space"},
    Separator(kView),
    {kView, kCmdZoomInHorizontal, 0, "Ctrl+="},
    {kView, kCmdZoomOutHorizontal, 0, "Ctrl+-"},
    {kView, kCmdZoomInVertical, 0, "Ctrl+Shift+="},
    {kView, kCmdZoomOutVertical, 0, "Ctrl+Shift+-"},
    {kView, kCmdFullView, kIdsFullView, "Ctrl+0"},
    Separator(kView),
    {kView, kCmdOpacities, 0, nullptr},
    {kView, kCmdVolumes, 0, nullptr},

    {kMake, kCmdMake, 0, "Ctrl+M"},
    {kMake, kCmdStop, 0, nullptr},
    Separator(kMake),
    {kMake, kCmdVideoFormat, 0, nullptr},
    {kMake, kCmdFramesPerSecond, 0, nullptr},

    {kHelp, kCmdHelpHome, 0, nullptr},
    {kHelp, kCmdUpdate, 0, nullptr},
    {kHelp, kCmdEmailSupport, 0, nullptr},
};

bool HasClipToEdit(const Workspace& workspace) {
    const Clip* current = workspace.root().current_clip();
    // Being current is not enough: when the root itself is current, the clip edits stay disabled.
    return current && current != &workspace.root();
}

} // namespace

std::span<const MainMenuEntry> MainMenuTable() { return kMainMenu; }

std::string MainMenuCaption(const MainMenuEntry& entry) {
    // For example, the Undo entry has caption 343, so string 343 is shown rather than the
    // command's 704, while Delete has 0, so string 8 is shown.
    return StringById(entry.caption ? entry.caption : entry.command);
}

std::vector<MenuBarItem> MainMenuItems() {
    std::vector<MenuBarItem> items;
    for (const MainMenuEntry& entry : kMainMenu) {
        MenuBarItem item;
        item.menu = StringById(entry.menu);
        item.command = entry.command;
        // Separators, with command 0, get no caption lookup.
        if (entry.command != 0)
            item.caption = MainMenuCaption(entry);
        if (entry.shortcut)
            item.shortcut = entry.shortcut;
        // Marks the Open Recent entry, whose submenu lists the recent projects.
        item.recent_list = entry.command == kCmdOpenRecent;
        items.push_back(std::move(item));
    }
    return items;
}

bool MainMenuCommandEnabled(const Workspace* workspace, int command) {
    // Checked before the null test, so Quit stays available even with no workspace.
    if (command == kCmdQuit)
        return true;
    if (!workspace)
        return false;
    // Only the making and playing bits matter to Stop; any other run bits are masked away.
    const uint32_t running = workspace->run_state() & (kRunMaking | kRunPlaying);
    switch (command) {
    case kCmdStop:
        return running != 0;
    case kCmdMake:
        // Make follows the workspace's making flag, not the run bits above.
        return !workspace->making();
    case kCmdRevertToSaved:
        // Revert needs a project file: an empty project path means there is none to go back to.
        return !ProjectPath(workspace->root()).empty();
    case kCmdDelete:
    case kCmdDuplicate:
    case kCmdSplit:
    case kCmdUp:
    case kCmdDown:
    case kCmdTop:
    case kCmdBottom:
        return HasClipToEdit(*workspace);
    default:
        // Every command not listed here is enabled whenever there is a workspace.
        return true;
    }
}

} // namespace vellum
