#pragma once
// A clip: the workspace (the root clip, which alone has a window), a sub
// arrangement, or a media or generated clip. This holds the root clip's
// window-facing part: status line, hover state, redraw and the window timer.

#include <cstdint>
#include <string>

#include "app/item.h"

namespace vellum {

inline constexpr int kRootClipTimerId = 1;
inline constexpr int kRootClipTimerMs = 500;
inline constexpr char kEmptyStatusText[] = "* * * * *";

class Clip : public UIControl {
public:
    // The root clip of a window.
    Clip(AppFrame* frame, MediaEngine* engine, MainWindow* window);
    ~Clip() override;

    bool ShowStatus(std::string_view text, const Rect& where) override;
    bool ShowStatusById(int id, const Rect& where) override;
    int Load(std::FILE* stream) override;
    Rect Layout(const Rect& area) override;
    ResultFlags HandleResult(ResultFlags flags) override;

    const std::string& status_text() const { return status_text_; }
    const Rect& status_rect() const { return status_rect_; }

    // The status-message setting; when off, status texts are not kept and the
    // hover timer does not run.
    bool status_messages_on() const { return status_messages_on_; }
    void set_status_messages_on(bool on) { status_messages_on_ = on; }

    // Hover state, fed by the window's pointer messages.
    void UpdateHover(uint32_t message, uint32_t now_ms);
    bool hovering() const { return hover_; }
    uint32_t last_move_ms() const { return last_move_ms_; }

private:
    std::string status_text_ = kEmptyStatusText;
    Rect status_rect_;
    bool status_messages_on_ = true;
    uint32_t last_move_ms_ = 0;
    bool hover_ = false;
};

// "Vellum V2.28": the caption once the workspace is up.
std::string ProductCaption();

} // namespace vellum
