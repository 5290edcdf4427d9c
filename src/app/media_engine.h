#pragma once
// The one object that holds the display services, the picture list and the
// plug-in lists. Built once at start-up by the AppFrame; it paints start-up
// progress into the main window's status band as it goes.

#include <memory>
#include <utility>
#include <vector>

#include "item/item.h"
#include "plugin/plugin_loader.h"
#include "media/picture_table.h"
#include "platform/internet_session.h"
#include "platform/surface.h"

namespace vellum {

class MainWindow;

inline constexpr int kWorkSurfaceWidth = 1024;
inline constexpr int kWorkSurfaceHeight = 768;
inline constexpr int kSplashPictureId1 = -2;
inline constexpr int kSplashPictureId2 = -3;

class MediaEngine : public UIItem {
public:
    // Runs the engine's start-up against the window (which may be null: then
    // nothing is painted). `display_available` false is the state in which
    // no display could be opened: the engine reports it and stays unusable.
    MediaEngine(AppFrame* frame, MainWindow* window, bool display_available = true);
    ~MediaEngine() override;

    // Whether the display services came up; without them the program cannot run.
    bool has_display() const { return display_available_; }

    // Pictures known by an integer id (PictureTable's rules: the same id
    // replaces its picture, id 0 is refused, at most 1024); the first two
    // slots hold the work surfaces.
    bool RegisterPicture(int id, std::unique_ptr<Surface> surface);
    Surface* FindPicture(int id) const;
    std::size_t picture_count() const { return pictures_.count(); }
    Surface* work_surface(int index) const;

    // The export, video and audio plug-ins of the program folder, loaded at
    // start-up and unloaded first at shutdown.
    PluginLists& plugins() { return plugins_; }
    const PluginLists& plugins() const { return plugins_; }

    // The program's downloads (also installed as the current session while
    // the engine lives); none when the display did not come up.
    InternetSession* internet() const { return internet_.get(); }

    // Status texts shown during start-up, in order (kept for the caption line).
    const std::vector<int>& startup_statuses() const { return startup_statuses_; }

private:
    void ShowStartupStatus(int id);
    void CreateWorkSurfaces();
    void LoadSplashPictures();

    MainWindow* main_window_;
    bool display_available_;
    PluginLists plugins_;
    PictureTable pictures_;
    std::vector<Surface*> work_surfaces_;
    std::vector<int> startup_statuses_;
    std::unique_ptr<InternetSession> internet_;
};

} // namespace vellum
