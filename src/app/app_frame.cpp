/*
 * Connects the main window to the media engine and the workspace. The constructor builds the
 * engine. Only when that engine has a display does it attach to the window, build the workspace
 * and read the splits and recent projects from the user state file. WindowProc sends pointer and
 * key-up input to the workspace's controls first and then to the root clip, and sends commands to
 * RunCommand, refreshing the title afterwards. The recent list is saved back to the state file
 * whenever it changes.
 */
#include "app/app_frame.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/main_menu.h"
#include "app/media_engine.h"
#include "app/project_commands.h"
#include "app/splitter_input.h"
#include "app/workspace.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/user.h"
#include "project/clip.h"

namespace vellum {

namespace {

constexpr int kIdsError = 590;
constexpr int kIdsRecentProjectGone = 743;
constexpr int kIdsRecentProjectUnreadable = 746;

// These are the commands after which the workspace may hold another project file, so RunCommand
// notes its path as recent.
bool IsProjectFileCommand(int command) {
    return command == kCmdOpenProject || command == kCmdSaveProject || command == kCmdSaveAs ||
           command == kCmdLoadExampleProject || command == kCmdRevertToSaved;
}

} // namespace

bool ProjectHasChanges(const Workspace& workspace) {
    // The undo history knows whether the project left its saved state; an
    // edit that is no step of it (a variable set from a macro) still marks
    // the root until it is applied.
    return workspace.project_changed() || workspace.root().dirty();
}

void AdoptProjectFile(Clip& root, const std::string& path) {
    // A path the file carries is where it was saved, and stays the
    // project's, as the Open command has it.
    if (!ProjectPath(root).empty())
        return;
    // If the absolute path cannot be formed, the given path is used; a result longer than
    // kMaxMediaPathBytes leaves the header as it was.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string file = ec ? path : absolute.lexically_normal().string();
    const std::string name = FileNamePart(file);
    if (file.size() > kMaxMediaPathBytes)
        return;
    // The header and its committed copy both get the path and name, so the two stay equal.
    SetHeaderText(root.header().media_path, file);
    SetHeaderText(root.header().name, name);
    SetHeaderText(root.committed().media_path, file);
    SetHeaderText(root.committed().name, name);
}

AppFrame::AppFrame(MainWindow* window, bool display_available)
    : language_(UserLanguage()), main_window_(window) {
    set_frame(this);
    engine_ = std::make_unique<MediaEngine>(this, window, display_available);
    // Without a display the engine is dropped and nothing else is built: no handler is set and no
    // workspace exists.
    if (!engine_->has_display()) {
        engine_.reset();
        return;
    }
    set_engine(engine_.get());
    set_window(window);
    if (window)
        window->SetHandler(this);
    workspace_ = std::make_unique<Workspace>(this, engine_.get(), window);
    // Worker command 3 composites the preview.
    InstallPreviewJob(*workspace_);
    // The regions as the user left them, with the window's placement.
    workspace_->splits() = LoadLayoutSplits(UserStateFile());
    recent_.Load(UserStateFile());
    if (window) {
        window->SetMenuBar(MainMenuItems());
        window->SetRecentProjects(recent_.paths());
    }
}

AppFrame::~AppFrame() {
    // The handler is cleared only while it is still this frame.
    if (main_window_ && main_window_->handler() == this)
        main_window_->SetHandler(nullptr);
    // The workspace goes before the engine it was built with.
    DestroyRootClip();
    engine_.reset();
}

void AppFrame::DestroyRootClip() { workspace_.reset(); }

Clip* AppFrame::root_clip() const {
    return workspace_ ? &workspace_->root() : nullptr;
}

ResultFlags AppFrame::ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                                  WParam wparam) {
    return workspace_ ? workspace_->root().ItemMessage(window, message, x, y, wparam) : 0;
}

void AppFrame::Redraw() {
    if (workspace_ && main_window_)
        workspace_->root().Layout(main_window_->ClientRect());
}

intptr_t AppFrame::WindowProc(MainWindow* window, uint32_t message, WParam wparam,
                              intptr_t lparam, bool* handled) {
    *handled = true;
    switch (message) {
    case kMsgDestroy:
        // This is saved before the workspace goes, because RememberPlacement reads its splits.
        RememberPlacement();
        DestroyRootClip();
        PostQuitMessage(0);
        return 0;
    case kMsgSize:
        if (!window->IsMinimized())
            Redraw();
        return 0;
    case kMsgTimer:
        if (!window->IsMinimized())
            Redraw();
        RefreshTitle();
        return 0;
    case kMsgActivate: {
        // The low word is the activation state, and a nonzero high word means minimised. For
        // example, kWaClickActive with a zero high word redraws; any set high word does not.
        const int state = static_cast<int>(wparam & 0xFFFF);
        const bool minimised = ((wparam >> 16) & 0xFFFF) != 0;
        if ((state == kWaActive || state == kWaClickActive) && !minimised)
            Redraw();
        return 0;
    }
    case kMsgCommand:
        RunCommand(static_cast<int>(wparam), lparam);
        RefreshTitle();
        return 0;
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDblClk:
    case kMsgRButtonDown:
    case kMsgRButtonUp: {
        const int x = SignExtend16(static_cast<uint32_t>(lparam));
        const int y = SignExtend16(static_cast<uint32_t>(lparam) >> 16);
        if (workspace_)
            workspace_->UpdateHover(message, NowMs());
        // A control that takes the message ends it here: the items never see it and the title is
        // not refreshed.
        if (workspace_ && workspace_->ControlMessage(window, message, x, y, wparam))
            return 0;
        ItemMessage(window, message, x, y, wparam);
        RefreshTitle();
        return 0;
    }
    case kMsgKeyUp: {
        int x = 0, y = 0;
        // Key messages carry no pointer position, so the window's cursor position is used instead.
        window->CursorPos(&x, &y);
        if (workspace_ && workspace_->ControlMessage(window, message, x, y, wparam))
            return 0;
        ItemMessage(window, message, x, y, wparam);
        RefreshTitle();
        return 0;
    }
    case kMsgDropFiles: {
        // The point where the files were let go, which the window sends.
        const int x = SignExtend16(static_cast<uint32_t>(lparam));
        const int y = SignExtend16(static_cast<uint32_t>(lparam) >> 16);
        ItemMessage(window, message, x, y, wparam);
        RefreshTitle();
        return 0;
    }
    default:
        *handled = false;
        return 0;
    }
}

bool AppFrame::CommandEnabled(int command) {
    // Open Recent needs a workspace to load into and at least one remembered path.
    if (command == kCmdOpenRecent)
        return workspace_ != nullptr && !recent_.paths().empty();
    return MainMenuCommandEnabled(workspace_.get(), command);
}

bool AppFrame::MayClose() {
    // With no workspace or no unsaved changes the window closes at once; otherwise the answer to
    // the save question decides.
    if (!workspace_ || !ProjectHasChanges(*workspace_))
        return true;
    EditScope edit(workspace_->root());
    return SaveChangesPrompt(workspace_->root());
}

ResultFlags AppFrame::RunCommand(int command, intptr_t index) {
    if (command == kCmdQuit) {
        // Destroying the window leads to kMsgDestroy, which saves the placement and posts the quit
        // message.
        if (main_window_ && MayClose())
            main_window_->Destroy();
        return 0;
    }
    if (command == kCmdOpenRecent)
        return index < 0 ? 0 : OpenRecentProject(static_cast<size_t>(index));
    if (!workspace_)
        return 0;
    // Saving a project that has no file yet asks where, as Save As does.
    if (command == kCmdSaveProject && ProjectPath(workspace_->root()).empty())
        command = kCmdSaveAs;
    const ResultFlags flags = workspace_->MenuCommand(main_window_, command);
    // Zero flags mean nothing happened, so the recent list is left alone.
    if (flags != 0 && IsProjectFileCommand(command))
        NoteRecentProject(ProjectPath(workspace_->root()));
    return flags;
}

void AppFrame::RefreshTitle() {
    if (!workspace_ || !main_window_ || main_window_->destroyed())
        return;
    const std::string path = ProjectPath(workspace_->root());
    // noted_path_ holds the last path seen, so the state file is written only when the path
    // changes and not on every timer tick.
    if (path != noted_path_) {
        noted_path_ = path;
        NoteRecentProject(path);
    }
    const std::string title = WindowTitle(path, ProjectHasChanges(*workspace_));
    // The caption is set only when it differs, so an idle timer tick makes no window call.
    if (title != main_window_->Caption())
        main_window_->SetCaption(title);
}

void AppFrame::NoteRecentProject(const std::string& path) {
    // A project without a file path is not listed.
    if (path.empty())
        return;
    recent_.Add(path);
    recent_.Save(UserStateFile());
    if (main_window_)
        main_window_->SetRecentProjects(recent_.paths());
}

ResultFlags AppFrame::OpenRecentProject(size_t index) {
    if (!workspace_ || index >= recent_.paths().size())
        return 0;
    // The path is copied because Remove changes the list this element lives in.
    const std::string path = recent_.paths()[index];
    std::error_code ec;
    // A path that is no longer a regular file is dropped from the list, the list is saved and the
    // menu is updated before the warning.
    if (!std::filesystem::is_regular_file(path, ec)) {
        recent_.Remove(path);
        recent_.Save(UserStateFile());
        if (main_window_)
            main_window_->SetRecentProjects(recent_.paths());
        CurrentDesktop().Message(StringById(kIdsError),
                                 StringById(kIdsRecentProjectGone) + "\n\n\"" + path + "\"",
                                 MessageKind::Warning);
        return 0;
    }
    // A file that exists but cannot be opened stays listed; only an error is shown.
    if (!std::ifstream(path, std::ios::binary)) {
        CurrentDesktop().Message(StringById(kIdsError),
                                 StringById(kIdsRecentProjectUnreadable) + "\n\n\"" + path + "\"",
                                 MessageKind::Error);
        return 0;
    }
    Clip& root = workspace_->root();
    bool loaded = false;
    {
        EditScope edit(root);
        // A damaged file says so itself (LoadProjectFile).
        if (SaveChangesPrompt(root)) {
            loaded = LoadProjectFile(root, path);
            if (loaded)
                AdoptProjectFile(root, path);
        }
    }
    if (loaded)
        NoteRecentProject(ProjectPath(root));
    return root.HandleResult(loaded ? kResultHandled : 0);
}

void AppFrame::RememberPlacement() {
    // A minimised window's placement is not saved, so the file keeps what was saved before.
    if (main_window_ && !main_window_->IsMinimized())
        SaveWindowPlacement(UserStateFile(), main_window_->Placement());
    if (workspace_)
        SaveLayoutSplits(UserStateFile(), workspace_->splits());
}

std::optional<ColorRef> AppFrame::SharedPen(ColorRef color) {
    // For example, 0x0000FF is among kSharedPenColors and comes back; 0x123456 gives no pen.
    if (std::find(std::begin(kSharedPenColors), std::end(kSharedPenColors), color) ==
        std::end(kSharedPenColors))
        return std::nullopt;
    return color;
}

} // namespace vellum
