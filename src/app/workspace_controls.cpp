// The clip's controls on the window: hover, press and release over the
// rectangles the window's regions gave them, the progress of a make, and the
// pictures the preview job hands over for the clip detail.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "app/splitter_input.h"
#include "app/workspace.h"
#include "browser/info_browser.h"
#include "platform/canvas.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip_header.h"
#include "view/splitters.h"
#include "view/workspace_view.h"

namespace vellum {

namespace {

constexpr int kCtlAudioEffects = 361;
constexpr int kCtlVideoEffects = 362;
constexpr int kCtlVideoFormat = 356;
constexpr int kCtlFrameRate = 358;

// A dropped file a control takes as its skin picture; any other file is left
// to the window (an import at the drop point).
bool IsPictureFile(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "bmp";
}

// The first sentence of the control's help topic in the current language
// (then in language 9), read once per program folder and control: what the
// status line says after the caption. Empty when there is no topic for it.
std::string HelpSentence(int id) {
    static std::map<std::tuple<std::string, int, int>, std::string> cache;
    const int language = Preferences().language();
    const auto key = std::make_tuple(ProgramFolder(), language, id);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::string sentence;
    char name[32];
    std::snprintf(name, sizeof name, "h%07d.txt", id);
    for (int lang : {language, 9}) {
        std::ifstream in(ProgramFolder() + "/" + std::to_string(lang) + "/" + name);
        std::string text;
        if (!in || !std::getline(in, text, '\0'))
            continue;
        // Up to the first full stop that ends a sentence, on one line.
        size_t end = 0;
        while ((end = text.find('.', end)) != std::string::npos &&
               end + 1 < text.size() && !std::isspace(static_cast<unsigned char>(text[end + 1])))
            ++end;
        sentence = text.substr(0, end == std::string::npos ? text.size() : end + 1);
        std::replace(sentence.begin(), sentence.end(), '\n', ' ');
        if (sentence.size() > 300)
            sentence.resize(300);
        break;
    }
    cache.emplace(key, sentence);
    return sentence;
}

} // namespace

int Workspace::ControlAt(int x, int y) const {
    for (const PlacedControl& placed : placed_controls_)
        if (placed.rect.contains(x, y))
            return placed.id;
    return 0;
}

std::string Workspace::ControlStatusText(int id) const {
    std::string text = StringById(id);
    switch (id) {
    case kCtlVideoFormat:
    case kCtlFrameRate:
    case kCtlScaleWorkspaceOutput:
        text += ": " + ViewControlText(*root_, id);
        // The arrow of the drop-down buttons is no part of the value.
        if (const size_t arrow = text.find("  \u25BE"); arrow != std::string::npos)
            text.erase(arrow);
        break;
    default:
        break;
    }
    if (const std::string help = HelpSentence(id); !help.empty())
        text += "  \u2014  " + help;
    return text;
}

bool Workspace::ControlMessage(MainWindow* owner, uint32_t message, int x, int y, WParam wparam) {
    if (!window_)
        return false;
    // The controls of the column the help pane covers are not there for the
    // pointer; the pane has its messages (Workspace::InterceptMessage).
    // The borders between the regions come before the controls along them,
    // and a border's drag keeps the pointer (app/splitter_input.h).
    const bool on_splitter =
        !making() && (splitters_->dragging() || SplitterAt(layout_, x, y) != Splitter::kNone);
    if ((on_splitter || (help_open_ && help_browser().rect().contains(x, y))) &&
        pressed_control_ == 0) {
        if (hover_control_ != 0) {
            hover_control_ = 0;
            root_->Layout(window_->ClientRect());
        }
        return false;
    }
    const int hit = ControlAt(x, y);
    auto repaint = [this] { root_->Layout(window_->ClientRect()); };
    auto enabled = [this](int id) {
        ViewContext view(*root_);
        view.playing = (run_state() & kRunPlaying) != 0;
        view.make_progress = making() ? 0.0 : -1.0;
        return ControlEnabled(view, id);
    };
    switch (message) {
    case kMsgMouseMove: {
        if (pressed_control_ == kCtlScaleWorkspaceOutput) {
            if (UIControl* slider = root_->controls().find(kCtlScaleWorkspaceOutput)) {
                root_->controls().set_scale_output(ScaleAtPointer(slider->rect(), x));
                hover_control_ = kCtlScaleWorkspaceOutput;
                ShowStatusMessage(ControlStatusText(kCtlScaleWorkspaceOutput));
                repaint();
            }
            return true;
        }
        if (hit != hover_control_) {
            hover_control_ = hit;
            if (hit) {
                ShowStatusMessage(ControlStatusText(hit));
                CurrentDesktop().SetCursor(CursorShape::Arrow);
            }
            repaint();
        }
        // Moves go on to the rest of the window unless a press is held.
        return pressed_control_ != 0;
    }
    case kMsgLButtonDown:
    case kMsgLButtonDblClk:
        if (message == kMsgLButtonDblClk && (wparam & kMkControl)) {
            // Ctrl + double click edits the caption in place.
            if (hit)
                if (UIControl* control = root_->controls().find(hit))
                    root_->HandleResult(control->ItemMessage(owner, message, x, y, wparam));
            return hit != 0;
        }
        if (!hit)
            return false;
        pressed_control_ = hit;
        hover_control_ = hit;
        if (hit == kCtlScaleWorkspaceOutput)
            if (UIControl* slider = root_->controls().find(hit))
                root_->controls().set_scale_output(ScaleAtPointer(slider->rect(), x));
        repaint();
        return true;
    case kMsgLButtonUp: {
        if (!pressed_control_)
            return false;
        const int pressed = pressed_control_;
        pressed_control_ = 0;
        // A press runs its command when released over the same control,
        // which can act now; dragged off, it is abandoned.
        if (hit == pressed && enabled(pressed))
            RunControl(owner, pressed);
        else
            repaint();
        return true;
    }
    case kMsgRButtonDown:
    case kMsgKeyUp:
    case kMsgDropFiles: {
        if (!hit)
            return false;
        if (message == kMsgRButtonDown && !(wparam & kMkControl))
            return false;
        if (message == kMsgKeyUp && static_cast<int>(wparam) != kVkF1)
            return false;
        if (message == kMsgDropFiles) {
            const auto* dropped = reinterpret_cast<const DroppedFiles*>(wparam);
            if (!dropped || dropped->paths.empty() || !IsPictureFile(dropped->paths.front()))
                return false;
        }
        // The skin editing every control has: Ctrl + right press, F1, a
        // dropped picture.
        if (UIControl* control = root_->controls().find(hit))
            root_->HandleResult(control->ItemMessage(owner, message, x, y, wparam));
        return true;
    }
    default:
        return false;
    }
}

ResultFlags Workspace::RunControl(MainWindow* owner, int control_id) {
    switch (control_id) {
    case kCtlStop:
        // Stopping must not wait for the job it stops: the stop request is
        // all the job needs, and no edit gate is taken.
        stop_.Request();
        root_->Layout(window_ ? window_->ClientRect() : Rect{});
        return kResultHandled;
    case kCtlAudioEffects:
        detail_shows_audio_ = true;
        break;
    case kCtlVideoEffects:
        detail_shows_audio_ = false;
        break;
    default:
        break;
    }
    const ResultFlags flags = MenuCommand(owner, control_id);
    // The window shows the press released whatever the command answered.
    if (!(flags & (kResultHandled | kResultRedraw)) && window_)
        root_->Layout(window_->ClientRect());
    return flags;
}

void Workspace::PublishCurrentClip(const Clip* clip, Surface* source, const Rect& destination) {
    // The copy is made before the clip is named, so the window never pairs a
    // new clip with the last clip's picture for more than one paint.
    const bool copied = source && source_handover_.Publish(*source, 0);
    std::lock_guard<std::mutex> lock(published_lock_);
    published_clip_ = clip;
    published_has_source_ = copied;
    published_destination_ = destination;
}

void Workspace::SetMakeProgress(int done, int total) {
    const int before = make_total_.load() > 0 ? 100 * make_done_.load() / make_total_.load() : -1;
    make_done_.store(done);
    make_total_.store(total);
    const int now = total > 0 ? static_cast<int>(100LL * done / total) : 100;
    if (now != before)
        RequestRedraw();
}

double Workspace::make_progress() const {
    if (!making())
        return -1.0;
    const int total = make_total_.load();
    return total > 0 ? std::clamp(static_cast<double>(make_done_.load()) / total, 0.0, 1.0) : 0.0;
}

void Workspace::PaintMakeProgress(const Rect& area) {
    layout_ = ComputeWorkspaceLayout(area, FitLayoutSplits(area, splits_));
    // Only the make's Stop answers the pointer while the make runs.
    placed_controls_.clear();
    const Rect stop = ProgressStopRect(layout_.progress);
    placed_controls_.push_back({kCtlStop, stop});
    if (UIControl* control = root_->controls().find(kCtlStop))
        control->set_rect(stop);
    char text[96];
    const int done = make_done_.load(), total = make_total_.load();
    std::snprintf(text, sizeof text, "%s: %d %%  (frame %d of %d)", StringById(787).c_str(),
                  total > 0 ? static_cast<int>(100LL * done / total) : 0, done, total);
    {
        Canvas canvas(window_->BackBuffer());
        ViewContext view(*root_);
        view.engine = root_->engine();
        view.status_text = text;
        view.make_progress = make_progress();
        view.placed = &placed_controls_;
        view.hover_control = hover_control_;
        view.pressed_control = pressed_control_;
        PaintStatusLine(canvas, layout_.status, layout_.progress, view);
    }
    window_->Present();
}

} // namespace vellum
