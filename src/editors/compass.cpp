/*
 * Maps numpad keys to compass modes and modes to their captions, and turns one key release into a
 * change of CompassState plus a KeyOutcome for the root to act on. HandleCompassKey tests Esc
 * first, then the numpad and F9 through CompassForKey, then Print Screen and F1, and last the
 * arrow keys, which do something only with a mode set and an editor present. CompassState is the
 * only state it changes; the editor only shows status texts and moves edges.
 */
#include "editors/compass.h"

#include "editors/rect_editor.h"

namespace vellum {

namespace {

constexpr ResultFlags kClearAndRedraw = kResultClearMarks | kResultHandled; // 0x280
constexpr ResultFlags kHandledRedraw = kResultHandled | 0x100;             // 0x180

} // namespace

// Only the four single directions and the four corners have captions; a mode such as North |
// South, or any other combination, falls to 0.
int CompassCaption(int mode) {
    switch (mode) {
    case kCompassNorth | kCompassWest:
        return kIdsNorthWest;
    case kCompassNorth | kCompassEast:
        return kIdsNorthEast;
    case kCompassSouth | kCompassWest:
        return kIdsSouthWest;
    case kCompassSouth | kCompassEast:
        return kIdsSouthEast;
    case kCompassNorth:
        return kIdsNorth;
    case kCompassSouth:
        return kIdsSouth;
    case kCompassEast:
        return kIdsEast;
    case kCompassWest:
        return kIdsWest;
    default:
        return 0;
    }
}

// The offset from numpad 0 lays the keypad out like a map, so 7 at the top left is NW and 3 at the
// bottom right is SE. Numpad 0 itself and every key outside numpad 1 to 9 give -1.
int CompassForKey(int virtual_key) {
    switch (virtual_key - kVkNumpad0) {
    case 7:
        return kCompassNorth | kCompassWest;
    case 8:
        return kCompassNorth;
    case 9:
        return kCompassNorth | kCompassEast;
    case 4:
        return kCompassWest;
    case 5:
        return 0;
    case 6:
        return kCompassEast;
    case 1:
        return kCompassSouth | kCompassWest;
    case 2:
        return kCompassSouth;
    case 3:
        return kCompassSouth | kCompassEast;
    default:
        return -1;
    }
}

KeyOutcome HandleCompassKey(CompassState& state, int virtual_key, int x, int y,
                            RectEditor* editor) {
    KeyOutcome out;
    // Esc clears the mode and also asks the root to stop.
    if (virtual_key == kVkEscape) {
        state.mode = 0;
        out.stop_request = true;
        out.flags = kClearAndRedraw;
        out.handled = true;
        return out;
    }
    const int chosen = CompassForKey(virtual_key);
    // Numpad 5 clears the mode like Esc but does not ask for a stop.
    if (chosen == 0) {
        state.mode = 0;
        out.flags = kClearAndRedraw;
        out.handled = true;
        return out;
    }
    // Here chosen > 0 means any numpad key but 5; F9 arrives with -1 and is caught by the second
    // test.
    if (chosen > 0 || virtual_key == kVkF9) {
        // Ignored, but taken, while a direction holds.
        out.handled = true;
        if (state.mode != 0)
            return out;
        if (chosen > 0) {
            state.mode = chosen;
        } else {
            // Without a rectangle, F9 is taken but leaves the mode at 0.
            if (!editor)
                return out;
            state.mode = HandleCompass(editor->NearestHandle(x, y));
        }
        // The nearest handle may map to no mode; then no caption is shown.
        if (editor && state.mode)
            editor->ShowStatusById(CompassCaption(state.mode), editor->frame_rect());
        out.flags = kHandledRedraw;
        return out;
    }
    switch (virtual_key) {
    case kVkSnapshot:
        out.command = kCmdCopyImageToClipboard;
        out.handled = true;
        return out;
    case kVkF1:
        out.help = true;
        out.handled = true;
        return out;
    case kVkLeft:
    case kVkRight:
    case kVkUp:
    case kVkDown: {
        // Without a mode or an editor the arrows stay unhandled, so they pass on to whoever else
        // takes them.
        if (!state.mode || !editor)
            return out;
        const int dx = virtual_key == kVkLeft ? -1 : virtual_key == kVkRight ? 1 : 0;
        const int dy = virtual_key == kVkUp ? -1 : virtual_key == kVkDown ? 1 : 0;
        // Left and right move the west or east edge of the mode; up and
        // down its north or south edge.
        const int edges = dx ? state.mode & (kCompassWest | kCompassEast)
                             : state.mode & (kCompassNorth | kCompassSouth);
        out.handled = true;
        // With mode NE and Up, dx is 0, so edges = NE & (N | S) = N and MoveEdges(N, 0, -1) runs.
        // With mode N and Left, edges is 0: the key is taken but nothing moves.
        if (edges)
            out.flags = editor->MoveEdges(edges, dx, dy);
        return out;
    }
    default:
        return out;
    }
}

} // namespace vellum
