#pragma once
// Everything where a person answers or the desktop shell acts: message boxes,
// file dialogs, entry popups, the colour chooser, popup menus, the pointer
// cursor, the clipboard picture and opening a document or address with the
// user's preferred program.
//
// The program asks through CurrentDesktop(). The desktop program installs a
// QtDesktop; tests and headless runs use a ScriptedDesktop, whose answers are
// queued in advance and which records every question it was asked. All calls
// come from the user-interface thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace vellum {

class Surface;

// --- Message boxes ---------------------------------------------------------

enum class MessageKind { Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    MessageKind kind = MessageKind::Information;
    MessageButtons buttons = MessageButtons::Ok;
    // The button that Enter presses; none means the first button of the set.
    std::optional<MessageAnswer> default_answer;
};

// The buttons of a set in the order they are offered.
std::vector<MessageAnswer> ButtonsOf(MessageButtons buttons);
// The request's default answer when it names one of its own buttons, else
// the first button.
MessageAnswer DefaultAnswer(const MessageBoxRequest& request);
// What closing the box without a button means: Cancel where offered, else No,
// else OK (a Yes/No box cannot be escaped into a Yes).
MessageAnswer DismissAnswer(MessageButtons buttons);

// --- File dialogs ----------------------------------------------------------

struct FileFilter {
    std::string label;   // "Import Video Clip/Picture", "All Files (*.*)"
    std::string pattern; // one or more patterns separated by ';': "*.png;*.jpg"
};

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    std::string title;
    std::vector<FileFilter> filters;
    std::string initial_folder;    // empty: the dialog's own choice
    std::string initial_name;      // may be a bare name or a full path
    std::string default_extension; // without the dot; appended to a save name that has none
};

// --- Entry popups and the colour chooser -----------------------------------

// A position in screen pixels where an entry popup opens (at the clicked
// point); none lets the desktop place it.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

struct TextEntryRequest {
    std::string title;
    std::string prompt;
    std::string initial;
    std::optional<ScreenPoint> at;
};

struct NumberEntryRequest {
    std::string title;
    std::string prompt;
    double initial = 0.0;
    double minimum = -1e9;
    double maximum = 1e9;
    int decimals = 3;
    std::optional<ScreenPoint> at;
};

struct ColorRequest {
    std::string title;
    ColorRef initial = 0; // kNoColor starts at black
};

// --- Popup menus -----------------------------------------------------------

struct MenuEntry {
    enum class Type { Command, Separator, Submenu };
    Type type = Type::Command;
    int id = 0; // the answer when chosen (commands only; never 0)
    std::string text;
    bool checked = false;
    bool disabled = false;
    std::vector<MenuEntry> submenu;
};

struct Menu {
    std::vector<MenuEntry> entries;

    Menu& AddCommand(int id, std::string text, bool checked = false, bool disabled = false);
    Menu& AddSeparator();
    Menu& AddSubmenu(std::string text, Menu submenu);

    // The command entry with this id anywhere in the tree, or null.
    const MenuEntry* Find(int id) const;
    // Whether a person could choose this id: an enabled command entry.
    bool CanChoose(int id) const;
    // Whether any command entry exists; a menu without one is never shown.
    bool HasCommands() const;
};

// Where a popup menu opens: at the pointer (the usual case) or at a screen
// point; centred horizontally on that point or with its left edge there.
struct MenuAnchor {
    std::optional<ScreenPoint> at;
    bool centred = true;
};

// --- Cursors, clipboard ----------------------------------------------------

enum class CursorShape {
    Arrow,
    Wait,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    // The program's own four cursors, looked up by number 1 to 4.
    Program1,
    Program2,
    Program3,
    Program4,
};

// Number 1-4 gives the program's cursors in order; any other number the arrow.
CursorShape ProgramCursor(int number);

// A picture on its way to the clipboard: rows top first, no padding, each
// pixel 0xFFRRGGBB (the alpha of the source is dropped).
struct ClipboardPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// --- The preferences window ------------------------------------------------

// One entry of the preferences tree as the window shows it: a list of
// entries, or one value with its editor (check box, spin box, line edit,
// colour swatch, picture name with its filter).
struct PreferenceItem {
    enum class Kind { List = 1, Bool, Integer, Color, Double, Text, ImageFile };
    int id = 0;
    std::string label;
    Kind kind = Kind::Bool;
    std::string filter; // ImageFile: the file patterns
    int64_t number = 0; // Bool, Integer, Color (COLORREF, -1 none)
    double real = 0.0;  // Double
    std::string text;   // Text, ImageFile
    std::vector<PreferenceItem> children; // List
};

// Where an item is: its index in the root list, then in each list below.
using PreferencePath = std::vector<int>;

// The window's buttons, by the string ids of their captions.
inline constexpr int kPreferencesLoadSkin = 572;
inline constexpr int kPreferencesSaveSkinAs = 570;
inline constexpr int kPreferencesChangePicture = 609;
inline constexpr int kPreferencesSaveImage = 89;

// What stands behind the window: the store the tree is made from. Changes
// apply as they are made; Ok keeps them.
class PreferencesHost {
public:
    virtual ~PreferencesHost() = default;
    virtual std::string Title() = 0;
    // The caption of a button or of Ok (a string id).
    virtual std::string Caption(int id) = 0;
    virtual std::vector<PreferenceItem> Tree() = 0;
    // An entry was edited; `item` holds its new value.
    virtual void Changed(const PreferencePath& path, const PreferenceItem& item) = 0;
    // A button pressed with `selected` chosen in the window (a list or one
    // entry; empty when nothing is). True when the tree must be shown anew.
    virtual bool Action(int action, const PreferencePath& selected) = 0;
    // Ok.
    virtual void Accept() = 0;
};

// The item at a path, or null when the path leads nowhere.
const PreferenceItem* FindPreference(const std::vector<PreferenceItem>& tree,
                                     const PreferencePath& path);

// --- The interface ---------------------------------------------------------

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual MessageAnswer ShowMessage(const MessageBoxRequest& request) = 0;
    // The chosen path, or empty when the dialog was cancelled.
    virtual std::string ChooseFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> AskText(const TextEntryRequest& request) = 0;
    virtual std::optional<double> AskNumber(const NumberEntryRequest& request) = 0;
    virtual std::optional<ColorRef> ChooseColor(const ColorRequest& request) = 0;
    // The chosen command id, or 0 when dismissed or when the menu has no
    // command entries (such a menu is not shown).
    virtual int ShowPopupMenu(const Menu& menu, const MenuAnchor& anchor = {}) = 0;
    virtual void SetCursor(CursorShape shape) = 0;
    // False when the clipboard could not take the picture.
    virtual bool SetClipboardPicture(const ClipboardPicture& picture) = 0;
    // Opens an address ("http://...", "mailto:...") or a local file with the
    // user's preferred program; false when nothing could be started.
    virtual bool OpenExternally(const std::string& target) = 0;
    // Shows the preferences window until it is closed; true when it was
    // closed with Ok. A desktop without one shows nothing and gives false.
    virtual bool ShowPreferences(PreferencesHost& host);

    // Shorthand for the common box.
    MessageAnswer Message(const std::string& caption, const std::string& text,
                          MessageKind kind = MessageKind::Information,
                          MessageButtons buttons = MessageButtons::Ok);
};

// Packs a region of a surface for the clipboard and hands it over. The
// region is cut to the surface; an empty region or a surface that cannot be
// locked leaves the clipboard alone and answers false. A surface that is
// already locked by the caller is read through that lock.
bool CopySurfaceToClipboard(Desktop& desktop, Surface& surface, const Rect& region);
// The same packing without the hand-over (none on failure).
std::optional<ClipboardPicture> PackClipboardPicture(Surface& surface, const Rect& region);

// The process-wide desktop. Until the program installs one this is a
// ScriptedDesktop that answers every question with its default.
Desktop& CurrentDesktop();
// Installs a desktop (not owned; it must outlive its installation). Null
// goes back to the built-in scripted one.
void SetCurrentDesktop(Desktop* desktop);

} // namespace vellum
