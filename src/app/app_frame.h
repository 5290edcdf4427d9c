#pragma once
// The object the main window carries: it owns the media engine and the
// workspace (with the root clip), turns window messages into item messages
// and redraws, and holds the drawing resources every view shares.

#include <memory>
#include <optional>
#include <string>

#include "app/user_state.h"
#include "item/item.h"
#include "platform/main_window.h"

namespace vellum {

class Clip;
class MediaEngine;
class Workspace;

// The pens every view may ask for by colour.
inline constexpr ColorRef kSharedPenColors[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000,
                                                0xFFFFFF, 0xC0C0C0, 0x606060};

class AppFrame : public UIItem, public WindowHandler {
public:
    // Builds the engine, and when that succeeds attaches itself to the window
    // and builds the root clip.
    AppFrame(MainWindow* window, bool display_available = true);
    ~AppFrame() override;

    ResultFlags ItemMessage(MainWindow* window, uint32_t message, int x, int y,
                            WParam wparam) override;
    intptr_t WindowProc(MainWindow* window, uint32_t message, WParam wparam, intptr_t lparam,
                        bool* handled) override;
    // Menu entries are greyed by the workspace's state (MainMenuCommandEnabled).
    bool CommandEnabled(int command) override;
    // Closing asks to save a project with changes; Cancel keeps the window.
    bool MayClose() override;

    // A chosen menu command: Quit and the recent projects are the frame's,
    // every other goes to the workspace's dispatcher. `index` is the recent
    // project's for kCmdOpenRecent.
    ResultFlags RunCommand(int command, intptr_t index = 0);

    // --- What the window shows around the painted area ---
    // The title from the project's file name and changed state; also notes a
    // project file that became the workspace's as a recent project.
    void RefreshTitle();
    const RecentProjects& recent_projects() const { return recent_; }
    // Puts the project file first in the recent list, keeps the list in the
    // user's configuration and shows it in the menu.
    void NoteRecentProject(const std::string& path);
    // Opens the index-th recent project (after asking to save the current
    // one). A file that is gone leaves the list, with a message.
    ResultFlags OpenRecentProject(size_t index);

    MediaEngine* media_engine() const { return engine_.get(); }
    Workspace* workspace() const { return workspace_.get(); }
    Clip* root_clip() const;
    void DestroyRootClip();
    int locale_language() const { return language_; }

    // Paints the root clip into the whole client area.
    void Redraw();

    // The shared pen of one of the seven colours, none for any other.
    static std::optional<ColorRef> SharedPen(ColorRef color);

private:
    void RememberPlacement();

    RecentProjects recent_;
    std::string noted_path_;
    int language_;
    MainWindow* main_window_;
    std::unique_ptr<MediaEngine> engine_;
    std::unique_ptr<Workspace> workspace_;
};

// Whether the project has changes that are not saved: the title's mark and
// the question before closing follow it.
bool ProjectHasChanges(const Workspace& workspace);

// A project read from a file that carries no path of its own (an example,
// a project written by a tool) takes the path it was read from, so that the
// title names it and Save writes it there.
void AdoptProjectFile(Clip& root, const std::string& path);

} // namespace vellum
