#pragma once
// What the preferences window asks of a host beyond PreferencesHost, when the
// host offers it: which list of a level belongs under another list of the
// same level. The skin elements stand in one list in creation order, yet
// each inherits its picture and colours from a parent element; the window
// shows it under that parent. Paths stay those of the host's own levels.

#include "platform/desktop.h"

namespace vellum {

class PreferencesNesting {
public:
    virtual ~PreferencesNesting() = default;
    // The id of the list that the list `list_id` belongs under, 0 when it
    // stands at its own level.
    virtual int ListUnder(int list_id) const = 0;
};

// Words of the window itself, by string id.
inline constexpr int kPreferencesSetting = 900;     // the first column's heading
inline constexpr int kPreferencesValue = 901;       // the second column's heading
inline constexpr int kPreferencesClose = 902;       // leaves without saving
inline constexpr int kPreferencesOk = 903;          // saves and leaves
inline constexpr int kPreferencesNoColor = 904;     // a colour entry without a colour
inline constexpr int kPreferencesRemoveColor = 905; // the button that clears one
inline constexpr int kPreferencesOpenList = 906;    // after the entry count of a list

} // namespace vellum
