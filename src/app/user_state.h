#pragma once
// What the desktop program remembers for the user between runs, beside the
// user's skins: the recent projects and where the main window stood. Both
// live in one profile file, "$XDG_CONFIG_HOME/Vellum/vellum.ini" (else under
// ~/.config).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/main_window.h"

namespace vellum {

class Profile;

inline constexpr size_t kMaxRecentProjects = 10;

// "<config>/Vellum" without a trailing "/"; empty when neither
// $XDG_CONFIG_HOME (an absolute path) nor $HOME is known.
std::string UserConfigFolder();
// The profile file of the remembered state; empty when there is no folder.
std::string UserStateFile();

// The projects last opened or saved, newest first, each once.
class RecentProjects {
public:
    const std::vector<std::string>& paths() const { return paths_; }
    // Puts the path (made absolute) first; an older entry of the same file
    // goes, and so does the oldest beyond kMaxRecentProjects. Empty paths
    // and paths a profile cannot hold (line breaks) are not kept.
    void Add(const std::string& path);
    bool Remove(const std::string& path);

    void Read(const Profile& profile);
    void Write(Profile& profile) const;
    // The one-call forms on a profile file; a missing file reads as empty.
    void Load(const std::string& file);
    bool Save(const std::string& file) const;

private:
    std::vector<std::string> paths_;
};

// The placement kept in the profile; none when it holds no whole one.
std::optional<WindowPlacement> ReadWindowPlacement(const Profile& profile);
void WriteWindowPlacement(Profile& profile, const WindowPlacement& placement);
std::optional<WindowPlacement> LoadWindowPlacement(const std::string& file);
bool SaveWindowPlacement(const std::string& file, const WindowPlacement& placement);

// Where the window opens, given the saved placement and the screens' work
// areas (primary first). A first run fills the primary screen, maximised. A
// saved window keeps its size and place while enough of it shows on one of
// the screens; one that would open off every screen (a monitor that is gone)
// moves to the middle of the primary screen, and a size larger than the
// screen shrinks to it.
WindowPlacement FitWindowPlacement(const std::optional<WindowPlacement>& saved,
                                   const std::vector<Rect>& screens);

// "film.vpr - Vellum V2.28", with a "*" after the name when the project has
// changes not saved; "Vellum V2.28" for an unsaved project without changes.
std::string WindowTitle(const std::string& project_path, bool changed);

} // namespace vellum
