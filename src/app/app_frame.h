#pragma once
// The object the main window carries: it owns the media engine and the
// workspace (with the root clip), turns window messages into item messages
// and redraws, and holds the drawing resources every view shares.

#include <memory>
#include <optional>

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
    int language_;
    MainWindow* main_window_;
    std::unique_ptr<MediaEngine> engine_;
    std::unique_ptr<Workspace> workspace_;
};

} // namespace vellum
