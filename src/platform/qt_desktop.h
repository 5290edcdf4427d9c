#pragma once
// The desktop a person answers: Qt's message boxes, file dialogs, input and
// colour dialogs and popup menus, shown modally over the owner window (which
// may be null). Needs a QApplication; every call must come from its thread.

#include <string>

#include "platform/desktop.h"
#include "platform/qt_text.h"

class QUrl;
class QWidget;

namespace vellum {

class QtDesktop : public Desktop {
public:
    explicit QtDesktop(QWidget* owner = nullptr);
    ~QtDesktop() override;

    QWidget* owner() const { return owner_; }
    void set_owner(QWidget* owner) { owner_ = owner; }

    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    std::string ChooseFile(const FileDialogRequest& request) override;
    std::optional<std::string> AskText(const TextEntryRequest& request) override;
    std::optional<double> AskNumber(const NumberEntryRequest& request) override;
    std::optional<ColorRef> ChooseColor(const ColorRequest& request) override;
    int ShowPopupMenu(const Menu& menu, const MenuAnchor& anchor = {}) override;
    void SetCursor(CursorShape shape) override;
    bool SetClipboardPicture(const ClipboardPicture& picture) override;
    bool OpenExternally(const std::string& target) override;
    bool ShowPreferences(PreferencesHost& host) override;

private:
    QWidget* owner_;
    bool override_cursor_ = false;
};

// One file filter as Qt's dialogs spell it: "Label (*.png *.jpg)". Patterns
// are split at ';', empty ones dropped, "*.*" becomes "*" (it means every
// file, also names without a dot), and a label that already ends in a
// "(...)" pattern list loses it so the list is not shown twice.
QString QtNameFilter(const FileFilter& filter);

// What the shell should open: an address with a scheme of two or more
// characters ("http:", "mailto:", "file:") as it stands, anything else as a
// local file made absolute.
QUrl ShellOpenUrl(const std::string& target);

} // namespace vellum
