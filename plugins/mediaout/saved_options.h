#pragma once
// The format and quality last chosen in the options dialog, kept in the
// user's settings ("mediaout.conf" under Vellum in the configuration folder)
// so the next session, and every headless make, starts from them.

#include "options_dialog.h"

namespace vellum::mediaout {

// The saved choice, or the defaults for whatever is missing or unreadable.
MediaOutOptions LoadSavedOptions();

void SaveOptions(const MediaOutOptions& options);

} // namespace vellum::mediaout
