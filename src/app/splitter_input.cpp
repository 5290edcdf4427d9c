/*
 * Handles the pointer on the borders between the main window's regions. Hovering sets the resize
 * cursor and a status text, and a press starts a drag that moves the border with the pointer. Esc
 * puts back the splits held at the press, and a double click resets one border. Message sends each
 * main-window message either to the drag in progress or to the hover and press handling. Apply and
 * SetHover write into the workspace's shared LayoutSplits and lay out the root clip again.
 * LoadLayoutSplits and SaveLayoutSplits keep the three shares in the user's profile as integers.
 */
#include "app/splitter_input.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/timeline_input.h"
#include "app/workspace.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/profile.h"
#include "platform/string_table.h"
#include "project/clip.h"
#include "ui/status_line.h"

namespace vellum {

namespace {

constexpr int kIdsSplitterStatus = 930;

constexpr char kWindowSection[] = "Main Window";
constexpr char kUpperKey[] = "Upper Split";
constexpr char kDetailKey[] = "Detail Split";
constexpr char kParamsKey[] = "Parameters Split";
// Shares are kept as whole ten-thousandths: an integer reads back the same
// whatever the locale's decimal mark.
constexpr double kShareUnits = 10000.0;

// The coordinate a splitter moves along: x for a vertical border, y for a horizontal one.
int Along(Splitter which, int x, int y) { return SplitterIsVertical(which) ? x : y; }

} // namespace

SplitterInput::SplitterInput(Workspace& workspace) : workspace_(workspace) {}

// Returns 0, with no layout, when all three shares already match, so pointer moves that change
// nothing cause no repaint.
ResultFlags SplitterInput::Apply(const LayoutSplits& splits) {
    LayoutSplits& now = workspace_.splits();
    if (splits.upper_share == now.upper_share && splits.detail_share == now.detail_share &&
        splits.params_share == now.params_share)
        return 0;
    now = splits;
    // Only the regions move: nothing the preview job draws depends on them,
    // so the window repaints without waking it.
    if (MainWindow* window = workspace_.window())
        workspace_.root().Layout(window->ClientRect());
    return kResultRedraw;
}

// Nothing happens for the splitter already lit, so moves along one border do not set the cursor
// again. The cursor follows the border's direction: east-west for a vertical border, north-south
// for a horizontal one, and the arrow off every border.
ResultFlags SplitterInput::SetHover(Splitter which) {
    if (which == hover_)
        return 0;
    hover_ = which;
    CurrentDesktop().SetCursor(which == Splitter::kNone ? CursorShape::Arrow
                               : SplitterIsVertical(which) ? CursorShape::SizeWE
                                                           : CursorShape::SizeNS);
    // The time line set its own cursor last; it sets it again when the
    // pointer comes back to it.
    workspace_.timeline().ForgetCursor();
    // The status text is shown only on entering a border; leaving one leaves the last text in
    // place.
    if (which != Splitter::kNone)
        ShowStatusMessage(StringById(kIdsSplitterStatus));
    // The layout and redraw also run when the hover ends, so that what lit() reports and what is
    // painted stay in step.
    if (MainWindow* window = workspace_.window())
        workspace_.root().Layout(window->ClientRect());
    return kResultRedraw;
}

bool SplitterInput::Message(MainWindow*, uint32_t message, int x, int y, WParam wparam,
                            ResultFlags* result) {
    *result = 0;
    // While a make runs the window shows only its progress: no borders.
    if (workspace_.making()) {
        // Any hover or drag is dropped here without putting the splits back.
        hover_ = drag_ = Splitter::kNone;
        return false;
    }
    const WorkspaceLayout& layout = workspace_.layout();
    if (drag_ != Splitter::kNone) {
        switch (message) {
        case kMsgMouseMove:
        case kMsgLButtonUp: {
            // The border's new position is its place at the press plus how far the pointer has
            // moved along it. A border at 300, pressed at 310 and dragged to 350, goes to 340, and
            // MoveSplitter turns that position into shares of the client area.
            const int border = border_ + Along(drag_, x, y) - press_;
            *result = Apply(MoveSplitter(layout.client, workspace_.splits(), drag_, border));
            if (message == kMsgLButtonUp) {
                drag_ = Splitter::kNone;
                // The pointer may have been let go off the border.
                SetHover(SplitterAt(workspace_.layout(), x, y));
            }
            return true;
        }
        // Esc puts back the splits saved at the press; other keys go on to the rest of the window.
        case kMsgKeyUp:
            if (static_cast<int>(wparam) == kVkEscape) {
                drag_ = Splitter::kNone;
                *result = Apply(before_);
                return true;
            }
            return false;
        // During a drag, other button messages are taken here so that no region underneath acts on
        // them.
        case kMsgLButtonDown:
        case kMsgLButtonDblClk:
        case kMsgRButtonDown:
        case kMsgRButtonUp:
            return true;
        default:
            return false;
        }
    }
    // Without a drag, the border under the pointer decides whether the message is handled here.
    const Splitter which = SplitterAt(layout, x, y);
    switch (message) {
    case kMsgMouseMove:
        *result = SetHover(which);
        // Off the borders the move goes on to the regions, which set their
        // own cursors.
        return which != Splitter::kNone;
    // The press records the pointer's position, the border's position and the current splits,
    // which are what the drag and Esc need.
    case kMsgLButtonDown:
        if (which == Splitter::kNone)
            return false;
        SetHover(which);
        drag_ = which;
        press_ = Along(which, x, y);
        border_ = SplitterPosition(layout, which);
        before_ = workspace_.splits();
        return true;
    case kMsgLButtonDblClk:
        if (which == Splitter::kNone)
            return false;
        *result = Apply(ResetSplitter(workspace_.splits(), which));
        return true;
    // Button messages on a border are kept from the regions beneath it.
    case kMsgLButtonUp:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
        return which != Splitter::kNone;
    default:
        return false;
    }
}

// An empty file name or a profile that does not load gives the defaults. Each key missing from the
// section keeps its default value, and a stored 2500 reads as a share of 0.25. ClampLayoutSplits
// then keeps the result usable.
LayoutSplits LoadLayoutSplits(const std::string& file) {
    Profile profile;
    if (file.empty() || profile.Load(file) != ProfileLoad::Loaded)
        return LayoutSplits{};
    LayoutSplits splits;
    auto read = [&](const char* key, double& share) {
        if (profile.HasKey(kWindowSection, key))
            share = profile.GetInt(kWindowSection, key, 0) / kShareUnits;
    };
    read(kUpperKey, splits.upper_share);
    read(kDetailKey, splits.detail_share);
    read(kParamsKey, splits.params_share);
    return ClampLayoutSplits(splits);
}

// Only an Unreadable profile stops the save, so the other settings in a file that exists are not
// overwritten; other load outcomes go on with whatever was loaded.
bool SaveLayoutSplits(const std::string& file, const LayoutSplits& splits) {
    if (file.empty())
        return false;
    Profile profile;
    if (profile.Load(file) == ProfileLoad::Unreadable)
        return false;
    const LayoutSplits held = ClampLayoutSplits(splits);
    // Each share is rounded to the nearest ten-thousandth, so 0.33337 is written as 3334.
    auto write = [&](const char* key, double share) {
        profile.SetString(kWindowSection, key,
                          std::to_string(static_cast<long>(std::lround(share * kShareUnits))));
    };
    write(kUpperKey, held.upper_share);
    write(kDetailKey, held.detail_share);
    write(kParamsKey, held.params_share);
    std::error_code ec;
    // The profile's folder is created first; a failure here is ignored and left for Save to
    // report.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return profile.Save(file);
}

} // namespace vellum
