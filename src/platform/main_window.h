#pragma once
// The one main window. Qt's events are turned into the window messages the
// item tree understands (pointer messages with sign-extended coordinates, key
// release, dropped files, size, activation, timers, destruction) and handed to
// a handler; until a handler is attached every message is left to the default
// handling, the way a window behaves before its frame object exists.
//
// Everything the program shows is drawn into the window's back buffer, a
// Surface the size of the client area; Present() puts it on the screen.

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
};

class MainWindow {
public:
    // The window is created visible at half the desktop's size with the given
    // caption; null when no window can be made (no application object).
    static std::unique_ptr<MainWindow> Create(const std::string& caption);
    ~MainWindow();

    void SetHandler(WindowHandler* handler);
    WindowHandler* handler() const;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void ShowMaximized();
    bool IsMinimized() const;
    void SetAcceptDrops(bool accept);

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

    QWidget* widget() const;

    // Delivers a message as if the window system had sent it (tests and the
    // macro layer use this).
    intptr_t Send(uint32_t message, WParam wparam, intptr_t lparam);

    class Impl;

private:
    explicit MainWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The list handed over in wParam of kMsgDropFiles.
struct DroppedFiles {
    std::vector<std::string> paths;
};

// Ends the message loop with the given code once control returns to it.
void PostQuitMessage(int code);

// Maps a Qt key code to the program's virtual key code (0 when it has none).
int VirtualKeyFromQtKey(int qt_key);

} // namespace vellum
