#pragma once
// The one main window. Qt's events are turned into the window messages the
// item tree understands (pointer messages with sign-extended coordinates, key
// release, dropped files, size, activation, timers, destruction) and handed to
// a handler; until a handler is attached every message is left to the default
// handling, the way a window behaves before its frame object exists.
//
// Everything the program shows is drawn into the window's back buffer, a
// Surface the size of the client area; Present() puts it on the screen. The
// client area is what lies below the menu bar: client coordinates start at
// its top left corner.
//
// A chosen menu entry (by the pointer or by its shortcut) arrives as
// kMsgCommand with the entry's command id in wParam (and, for an entry of
// the recent projects list, the entry's index in lParam).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/surface.h"
#include "platform/window_messages.h"

class QWidget;

namespace vellum {

class MainWindow;

// lParam of pointer messages: x in the low word, y in the high word.
inline intptr_t PackPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) |
                                 ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// wParam of kMsgSize when the window was minimised.
inline constexpr WParam kSizeMinimized = 1;

class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    // Answers the message's result; `handled` false means "default handling".
    virtual intptr_t WindowProc(MainWindow* window, uint32_t message, WParam wparam,
                                intptr_t lparam, bool* handled) = 0;
    // Whether a menu entry can be chosen now; asked when its menu opens and
    // again when it is chosen, so a stale answer never runs a command.
    virtual bool CommandEnabled(int /*command*/) { return true; }
    // Whether the user may close the window now (asked before the close
    // button or the window manager closes it; false keeps it open).
    virtual bool MayClose() { return true; }
};

// One entry of the menu bar. Menus appear in the order their titles first
// occur; entries in table order.
struct MenuBarItem {
    std::string menu;        // the title of the menu the entry is in
    int command = 0;         // 0: a separator
    std::string caption;
    std::string shortcut;    // portable key sequence text ("Ctrl+Shift+S"); empty: none
    bool recent_list = false; // the submenu that lists the recent projects
};

// Where the window stands on the desktop, without its frame.
struct WindowPlacement {
    Rect normal;            // the window's rectangle when it is not maximised
    bool maximized = false;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

class MainWindow {
public:
    // The window is created visible with the given caption, filling the
    // primary screen's work area until Place() puts it elsewhere; null when
    // no window can be made (no application object).
    static std::unique_ptr<MainWindow> Create(const std::string& caption);
    ~MainWindow();

    void SetHandler(WindowHandler* handler);
    WindowHandler* handler() const;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void ShowMaximized();
    bool IsMinimized() const;
    void SetAcceptDrops(bool accept);

    // --- Menu bar ---
    // Replaces the menu bar by the items (with their shortcuts).
    void SetMenuBar(const std::vector<MenuBarItem>& items);
    // The paths the recent projects submenu lists, newest first.
    void SetRecentProjects(const std::vector<std::string>& paths);
    std::vector<std::string> MenuTitles() const;
    // The shortcut of the command's entry in portable text; empty when none.
    std::string MenuShortcut(int command) const;
    // What the recent projects submenu shows, in order.
    std::vector<std::string> RecentMenuEntries() const;
    // Refreshes every entry's enabled state from the handler, as opening
    // its menu does; answers the command's state (false when not in a menu).
    bool RefreshMenuCommand(int command);
    // Chooses the command's entry as a user would (through its action);
    // false when there is no such entry.
    bool TriggerMenuCommand(int command);
    // Chooses the index-th entry of the recent projects submenu.
    bool TriggerRecentProject(int index);
    // Height of the menu bar above the client area (0 without one).
    int MenuBarHeight() const;
    // Opens the menu with the given title under its title in the bar (for
    // pictures of the window); false when there is none.
    bool PopUpMenu(const std::string& title);

    // --- Placement ---
    WindowPlacement Placement() const;
    // Puts the window at the placement (maximising it when asked) and shows it.
    void Place(const WindowPlacement& placement);
    // The work area of each screen (without panels), the primary first.
    std::vector<Rect> ScreenAreas() const;

    // Client rectangle (0, 0, width, height).
    Rect ClientRect() const;
    // The pointer position in client coordinates, each sign-extended from 16 bits.
    void CursorPos(int* x, int* y) const;

    // The back buffer sized to the client area (at least 1 x 1).
    Surface& BackBuffer();
    // Shows the back buffer now.
    void Present();
    // Runs `task` on the window's thread once it is back in its event loop
    // (always queued, so never inside the caller); dropped when the window
    // is destroyed first. For work that ends on another thread and
    // must answer the user.
    void PostTask(std::function<void()> task);

    // Window timers: kMsgTimer with wParam = id every `ms` milliseconds.
    void SetTimer(int id, int ms);
    void KillTimer(int id);

    // Closes the window: kMsgDestroy reaches the handler once.
    void Destroy();
    bool destroyed() const;

    // The top-level window (the owner of dialogs).
    QWidget* widget() const;
    // The widget of the client area (pointer and key events go to it).
    QWidget* client_widget() const;

    // Delivers a message as if the window system had sent it (tests and the
    // macro layer use this).
    intptr_t Send(uint32_t message, WParam wparam, intptr_t lparam);

    class Impl;

private:
    explicit MainWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The list handed over in wParam of kMsgDropFiles; lParam holds the point
// of the drop in client coordinates.
struct DroppedFiles {
    std::vector<std::string> paths;
};

// Ends the message loop with the given code once control returns to it.
void PostQuitMessage(int code);

// Maps a Qt key code to the program's virtual key code (0 when it has none).
int VirtualKeyFromQtKey(int qt_key);

} // namespace vellum
