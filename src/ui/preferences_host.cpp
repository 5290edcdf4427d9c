/*
 * Adapts the process-wide PreferenceStore to the desktop's preferences window. Tree copies the
 * store's option lists into item trees, and the window then names options by index paths that
 * Resolve walks back into the store. Changed writes each edit straight into its option and tells
 * the store. Action runs the skin buttons through AskFileName, and Accept saves the user skin.
 * Picture changes go out through on_picture_changed, and problems go to ReportOnce.
 */
#include "ui/preferences_host.h"

#include <filesystem>

#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "ui/file_dialog.h"
#include "ui/skin_pictures.h"
#include "ui/status_line.h"

namespace vellum {

namespace {

// Copies an option into the window's item, recursing into List options in order. A label missing
// from the string table shows as # and the id, so id 1234 gives #1234. The kind is cast between
// the two enums, so both must number their kinds alike.
PreferenceItem ItemOf(const Option& option) {
    PreferenceItem item;
    item.id = option.id;
    item.label = StringById(option.id);
    if (item.label.empty())
        item.label = "#" + std::to_string(option.id);
    item.kind = static_cast<PreferenceItem::Kind>(option.kind);
    item.filter = option.filter;
    item.number = option.number;
    item.real = option.real;
    item.text = option.text;
    if (option.kind == OptionKind::List && option.list)
        for (const Option& child : option.list->options())
            item.children.push_back(ItemOf(child));
    return item;
}

// Replaces any extension or adds one: a/b.txt and a/b both become a/b.skn.
std::string WithSkinExtension(const std::string& path) {
    std::filesystem::path p(path);
    p.replace_extension(".skn");
    return p.string();
}

} // namespace

PreferencesController::PreferencesController(PreferenceStore& store, Desktop& desktop,
                                             MediaEngine* engine)
    : store_(store), desktop_(desktop), engine_(engine) {}

std::string PreferencesController::Title() { return StringById(kIdsPreferences); }
std::string PreferencesController::Caption(int id) { return StringById(id); }

std::vector<PreferenceItem> PreferencesController::Tree() {
    std::vector<PreferenceItem> tree;
    for (const Option& option : store_.root().options())
        tree.push_back(ItemOf(option));
    return tree;
}

// The skin elements stand in one list in creation order; each names the
// element it takes its picture and colours from, so the window shows it
// there and the tree reads as the look is inherited.
int PreferencesController::ListUnder(int list_id) const {
    // An element that is its own parent, or whose parent is not an element, gives 0 and stays at
    // the top of the tree.
    const SkinElement* element = store_.FindElement(list_id);
    if (!element || element->parent == element->id || !store_.FindElement(element->parent))
        return 0;
    return element->parent;
}

// Each path entry indexes the current list, and every entry but the last must select a List option
// to descend into; a negative or out-of-range index gives null. Path {2, 0} takes the root's third
// option, which must be a List, then that list's first option, and the holder is the inner list.
// An empty path gives null with the root as holder.
Option* PreferencesController::Resolve(const PreferencePath& path, OptionList** holder) {
    OptionList* list = &store_.root();
    Option* option = nullptr;
    for (size_t depth = 0; depth < path.size(); ++depth) {
        if (!list || path[depth] < 0 || static_cast<size_t>(path[depth]) >= list->size())
            return nullptr;
        option = &list->at(static_cast<size_t>(path[depth]));
        if (depth + 1 < path.size())
            list = option->kind == OptionKind::List ? option->list : nullptr;
    }
    if (holder)
        *holder = list;
    return option;
}

void PreferencesController::Changed(const PreferencePath& path, const PreferenceItem& item) {
    OptionList* list = nullptr;
    Option* option = Resolve(path, &list);
    // An item whose path no longer reaches a value option of its own kind is ignored, so it cannot
    // write into another option.
    if (!option || !list || option->kind == OptionKind::List ||
        static_cast<int>(option->kind) != static_cast<int>(item.kind))
        return;
    switch (option->kind) {
    case OptionKind::Bool:
        option->number = item.number ? 1 : 0;
        break;
    case OptionKind::Integer:
    case OptionKind::Color:
        option->number = static_cast<int32_t>(item.number);
        break;
    case OptionKind::Double:
        option->real = item.real;
        break;
    case OptionKind::Text:
    case OptionKind::ImageFile:
        option->text = item.text.substr(0, kMaxPreferenceText);
        break;
    case OptionKind::List:
        break;
    }
    store_.OptionChanged(*list, *option);
    // Only picture files are announced, with the id of the list holding the option standing for
    // the element.
    if (option->kind == OptionKind::ImageFile && on_picture_changed_)
        on_picture_changed_(list->id());
}

bool PreferencesController::ChangePicture(const PreferencePath& selected) {
    OptionList* list = nullptr;
    Option* option = Resolve(selected, &list);
    // A whole element chosen: its picture entry.
    if (option && option->kind == OptionKind::List && option->list) {
        list = option->list;
        option = list->Find(kIdsSkinImage);
    }
    if (!option || !list || option->kind != OptionKind::ImageFile)
        return false;
    // The dialog starts at the current picture's resolved path, with the option's own filter,
    // under the change-picture key.
    const std::string path =
        AskFileName(StringById(kPreferencesChangePicture), option->filter,
                    ResolveSkinPicture(option->text), FileDialogMode::Open,
                    kPreferencesChangePicture, desktop_);
    if (path.empty())
        return false;
    option->text = NormalizeSlashes(path).substr(0, kMaxPreferenceText);
    store_.OptionChanged(*list, *option);
    if (on_picture_changed_)
        on_picture_changed_(list->id());
    return true;
}

bool PreferencesController::SaveImage(const PreferencePath& selected) {
    OptionList* list = nullptr;
    Option* option = Resolve(selected, &list);
    int element_id = 0;
    // The element is the selected one, or else the one whose list holds the selected option.
    if (option && option->kind == OptionKind::List && store_.FindElement(option->id))
        element_id = option->id;
    else if (list && store_.FindElement(list->id()))
        element_id = list->id();
    const SkinElement* element = store_.FindElement(element_id);
    const auto save = GetSkinPictureAccess().save_bitmap;
    if (!element || !save)
        return false;
    const std::string source = ResolveSkinPicture(store_.PictureFor(element_id));
    Surface* picture = FindSkinPicture(engine_, element_id);
    // A picture not yet registered with the engine is first loaded from the element's picture
    // file.
    if (!picture && !source.empty() && LoadSkinPicture(engine_, element_id, source))
        picture = FindSkinPicture(engine_, element_id);
    if (!picture)
        return false;
    std::string name = FileNamePart(NormalizeSlashes(element->image()));
    const std::string path = AskFileName(StringById(kPreferencesSaveImage), "*.bmp", name,
                                         FileDialogMode::Save, kPreferencesSaveImage, desktop_);
    if (path.empty())
        return false;
    // False in every case; a failed write is reported once with the path.
    if (!save(*picture, path))
        ReportOnce(StringById(kPreferencesSaveImage) + ": " + path + " ?");
    return false;
}

bool PreferencesController::Action(int action, const PreferencePath& selected) {
    switch (action) {
    case kPreferencesLoadSkin: {
        // Starts at default.skn in the program folder's subfolder named by the language number, so
        // language 7 gives ProgramFolder() followed by 7/default.skn.
        const std::string start =
            ProgramFolder() + std::to_string(store_.language()) + "/default.skn";
        const std::string path = AskFileName(StringById(kPreferencesLoadSkin), "*.skn", start,
                                             FileDialogMode::Open, kPreferencesLoadSkin, desktop_);
        if (path.empty())
            return false;
        SkinReadResult read = store_.ReadSkin(path);
        // A skin read with a problem still counts as loaded: the problem is reported, the
        // application background is announced, and true is given.
        if (!read.problem.empty())
            ReportOnce(FileNamePart(NormalizeSlashes(path)) + ": " + read.problem);
        if (on_picture_changed_)
            on_picture_changed_(kSkinApplicationBackground);
        return true;
    }
    case kPreferencesSaveSkinAs: {
        const std::string path =
            AskFileName(StringById(kPreferencesSaveSkinAs), "*.skn",
                        UserSkinPath(store_.language()), FileDialogMode::Save,
                        kPreferencesSaveSkinAs, desktop_);
        if (path.empty())
            return false;
        std::string written, error;
        // The extension is forced to .skn; a failure is reported with the name SaveSkinTo gave
        // back as written.
        if (!SaveSkinTo(store_, WithSkinExtension(path), &written, &error))
            ReportOnce(FileNamePart(written) + ": " + error);
        return false;
    }
    case kPreferencesChangePicture:
        return ChangePicture(selected);
    case kPreferencesSaveImage:
        return SaveImage(selected);
    default:
        return false;
    }
}

void PreferencesController::Accept() {
    // The wait cursor covers the save, and the arrow comes back whether the save failed or not.
    desktop_.SetCursor(CursorShape::Wait);
    std::string error;
    if (!SaveUserSkin(store_, &error))
        ReportOnce(UserSkinPath(store_.language()) + ": " + error);
    desktop_.SetCursor(CursorShape::Arrow);
}

bool ShowPreferencesWindow(MediaEngine* engine, std::function<void(int)> on_picture_changed) {
    // The controller lives on the stack for this call only, so the desktop must be done with it
    // when ShowPreferences returns.
    PreferencesController controller(Preferences(), CurrentDesktop(), engine);
    controller.set_on_picture_changed(std::move(on_picture_changed));
    return CurrentDesktop().ShowPreferences(controller);
}

} // namespace vellum
