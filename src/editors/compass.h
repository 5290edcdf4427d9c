#pragma once
// The keyboard of the main window, as the root clip's message handler
// hands it key releases: the compass mode that picks which edges of the
// current rectangle the arrow keys move, Esc, F9, Print Screen and F1.
//
//   numpad   7 8 9     NW  N  NE        5 (or Esc): no direction
//            4 5 6  ->  W  -  E         F9: the edge or corner of the
//            1 2 3     SW  S  SE            rectangle nearest the pointer
//
// A direction, once chosen, stays until Esc or numpad 5 clears it: the
// other numpad keys and F9 are ignored meanwhile, so a slip of the finger
// does not switch edges in the middle of an adjustment. With a direction
// chosen, the arrow keys move those edges of the rectangle by one pixel of
// its frame.

#include <cstdint>

#include "item/item.h"

namespace vellum {

class RectEditor;

// "Copy Image to Clipboard", given to Print Screen.
inline constexpr int kCmdCopyImageToClipboard = 637;
inline constexpr int kVkF9 = 0x78;
inline constexpr int kVkSnapshot = 0x2C; // Print Screen

// The captions of the directions.
inline constexpr int kIdsNorthWest = 497;
inline constexpr int kIdsNorthEast = 498;
inline constexpr int kIdsSouthWest = 499;
inline constexpr int kIdsSouthEast = 500;
inline constexpr int kIdsNorth = 510;
inline constexpr int kIdsSouth = 511;
inline constexpr int kIdsEast = 512;
inline constexpr int kIdsWest = 513;

struct CompassState {
    int mode = 0; // kCompass* bits of rect_editor.h; 0: none
};

// The caption id of a compass mode, 0 for none or a mode that is no
// direction.
int CompassCaption(int mode);
// The mode a numpad key chooses (numpad 5 gives 0); -1 for other keys.
int CompassForKey(int virtual_key);

// What the key asks of the root beyond the compass mode, which it changes
// itself.
struct KeyOutcome {
    ResultFlags flags = 0;
    bool handled = false;
    bool stop_request = false; // Esc: the root's Stop
    int command = 0;           // a command for the root to run (Print Screen: 637)
    bool help = false;         // F1: context help at the pointer
};

// One key release. `editor` is the current rectangle (none when there is
// none); (x, y) the pointer in client coordinates, for F9.
KeyOutcome HandleCompassKey(CompassState& state, int virtual_key, int x, int y,
                            RectEditor* editor);

} // namespace vellum
