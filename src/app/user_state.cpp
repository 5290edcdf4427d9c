/*
 * Remembers the recent projects and the main window's placement in one profile file under the
 * user's config folder. Each save first loads the file as it is, rewrites only its own section,
 * creates the folder and saves, so the other section survives. A load that answers Unreadable
 * stops the save, so that file is never replaced by one section alone. A saved placement is read
 * only when whole, then fitted to the current screens by FitWindowPlacement before use.
 */
#include "app/user_state.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/workspace.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/string_table.h"

namespace vellum {

namespace {

constexpr char kRecentSection[] = "Recent Projects";
constexpr char kWindowSection[] = "Main Window";
constexpr int kIdsUntitled = 744;
// A saved window must show this much of itself on a screen to stay there.
constexpr int kMinVisible = 64;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;

// When absolute() fails, the path is kept as given. lexically_normal drops "." and ".." steps, so
// from /home/u the path "a/../b.vpr" becomes "/home/u/b.vpr" and compares equal to an earlier
// entry of the same file.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return absolute.lexically_normal().string();
}

} // namespace

std::string UserConfigFolder() {
    std::string base;
    // A relative $XDG_CONFIG_HOME is passed over for $HOME, as is a relative $HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    // Only trailing slashes of the whole base go, e.g. "/cfg/" gives "/cfg/Vellum"; a lone "/" is
    // kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Vellum";
}

std::string UserStateFile() {
    const std::string folder = UserConfigFolder();
    return folder.empty() ? folder : folder + "/vellum.ini";
}

// --- Recent projects -------------------------------------------------------------------

void RecentProjects::Add(const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
        return;
    const std::string absolute = Absolute(path);
    // Remove compares whole strings, so only the absolute form removes the earlier entry.
    Remove(absolute);
    paths_.insert(paths_.begin(), absolute);
    if (paths_.size() > kMaxRecentProjects)
        paths_.resize(kMaxRecentProjects);
}

bool RecentProjects::Remove(const std::string& path) {
    const size_t before = paths_.size();
    std::erase(paths_, path);
    return paths_.size() != before;
}

void RecentProjects::Read(const Profile& profile) {
    paths_.clear();
    // Keys File1 to File10, newest first. Missing keys are skipped and repeats dropped, so the
    // list can be shorter than the keys.
    for (size_t i = 1; i <= kMaxRecentProjects; ++i) {
        const std::string path = profile.GetString(kRecentSection, "File" + std::to_string(i));
        if (!path.empty() && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
}

void RecentProjects::Write(Profile& profile) const {
    // Clearing the section first keeps entries of an earlier, longer list from outliving it.
    profile.DeleteSection(kRecentSection);
    for (size_t i = 0; i < paths_.size(); ++i)
        profile.SetString(kRecentSection, "File" + std::to_string(i + 1), paths_[i]);
}

void RecentProjects::Load(const std::string& file) {
    Profile profile;
    if (!file.empty())
        profile.Load(file);
    Read(profile);
}

bool RecentProjects::Save(const std::string& file) const {
    if (file.empty())
        return false;
    Profile profile;
    if (profile.Load(file) == ProfileLoad::Unreadable)
        return false;
    Write(profile);
    std::error_code ec;
    // A failure here is ignored: it surfaces as a false answer from profile.Save.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return profile.Save(file);
}

// --- Window placement ------------------------------------------------------------------

std::optional<WindowPlacement> ReadWindowPlacement(const Profile& profile) {
    // The four size keys are required; Maximized may be missing and then reads as 0.
    for (const char* key : {"Left", "Top", "Width", "Height"})
        if (!profile.HasKey(kWindowSection, key))
            return std::nullopt;
    WindowPlacement placement;
    const int left = profile.GetInt(kWindowSection, "Left", 0);
    const int top = profile.GetInt(kWindowSection, "Top", 0);
    const int width = profile.GetInt(kWindowSection, "Width", 0);
    const int height = profile.GetInt(kWindowSection, "Height", 0);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    placement.normal = Rect{left, top, left + width, top + height};
    placement.maximized = profile.GetInt(kWindowSection, "Maximized", 0) != 0;
    return placement;
}

void WriteWindowPlacement(Profile& profile, const WindowPlacement& placement) {
    profile.SetString(kWindowSection, "Left", std::to_string(placement.normal.left));
    profile.SetString(kWindowSection, "Top", std::to_string(placement.normal.top));
    profile.SetString(kWindowSection, "Width", std::to_string(placement.normal.width()));
    profile.SetString(kWindowSection, "Height", std::to_string(placement.normal.height()));
    profile.SetString(kWindowSection, "Maximized", placement.maximized ? "1" : "0");
}

std::optional<WindowPlacement> LoadWindowPlacement(const std::string& file) {
    Profile profile;
    if (file.empty() || profile.Load(file) != ProfileLoad::Loaded)
        return std::nullopt;
    return ReadWindowPlacement(profile);
}

bool SaveWindowPlacement(const std::string& file, const WindowPlacement& placement) {
    if (file.empty() || placement.normal.empty())
        return false;
    Profile profile;
    if (profile.Load(file) == ProfileLoad::Unreadable)
        return false;
    WriteWindowPlacement(profile, placement);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return profile.Save(file);
}

WindowPlacement FitWindowPlacement(const std::optional<WindowPlacement>& saved,
                                   const std::vector<Rect>& screens) {
    // Without screens, the saved placement is used unchanged, else 1280 by 800 maximised.
    if (screens.empty())
        return saved.value_or(WindowPlacement{Rect{0, 0, 1280, 800}, true});
    const Rect& primary = screens.front();
    if (!saved || saved->normal.empty())
        return WindowPlacement{primary, true};
    WindowPlacement placement = *saved;
    Rect r = placement.normal;
    const Rect* home = nullptr;
    // Home is the first screen that shows at least kMinVisible pixels each way, or the whole
    // window when it is smaller. A window 800 wide at left 1900 on a screen spanning 0 to 1920
    // shows 20 pixels, so that screen is not home.
    for (const Rect& screen : screens) {
        const Rect shown = Intersect(r, screen);
        if (shown.width() >= std::min(kMinVisible, r.width()) &&
            shown.height() >= std::min(kMinVisible, r.height())) {
            home = &screen;
            break;
        }
    }
    const Rect& screen = home ? *home : primary;
    // The lower bound is capped at the screen's size so it never exceeds the upper bound: on a
    // screen 200 wide the width becomes 200.
    const int width = std::clamp(r.width(), std::min(kMinWidth, screen.width()), screen.width());
    const int height =
        std::clamp(r.height(), std::min(kMinHeight, screen.height()), screen.height());
    int left = r.left;
    // The title bar stays reachable: never above the work area.
    int top = std::max(r.top, screen.top);
    // Centred on the primary screen: width 800 on a screen 1920 wide starting at 0 gives left 560.
    if (!home) {
        left = screen.left + (screen.width() - width) / 2;
        top = screen.top + (screen.height() - height) / 2;
    }
    placement.normal = Rect{left, top, left + width, top + height};
    return placement;
}

std::string WindowTitle(const std::string& project_path, bool changed) {
    std::string name = FileNamePart(project_path);
    if (name.empty()) {
        // An unnamed project without changes shows only the product caption; with changes it takes
        // the untitled name.
        if (!changed)
            return ProductCaption();
        name = StringById(kIdsUntitled);
    }
    return name + (changed ? "*" : "") + " - " + ProductCaption();
}

} // namespace vellum
