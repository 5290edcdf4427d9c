#pragma once
// The preferences window: the host's tree of lists on the left, the entries
// of the chosen list on the right with an editor each, and the skin buttons
// and Ok below. Qt widgets; QtDesktop::ShowPreferences runs it modally.

#include <memory>

#include "platform/desktop.h"

class QDialog;
class QWidget;

namespace vellum {

class QtDesktop;

// Builds the window over `owner` (null: none). Colour swatches ask through
// `desktop`. The caller runs or shows it.
std::unique_ptr<QDialog> CreatePreferencesWindow(PreferencesHost& host, QtDesktop& desktop,
                                                 QWidget* owner);

} // namespace vellum
