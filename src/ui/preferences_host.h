#pragma once
// What stands behind the preferences window: the store shown as a tree of
// lists, edits applied as they are made, the skin buttons and Ok.

#include <functional>

#include "platform/desktop.h"
#include "platform/preferences_nesting.h"

namespace vellum {

class MediaEngine;
struct Option;
class OptionList;
class PreferenceStore;

class PreferencesController : public PreferencesHost, public PreferencesNesting {
public:
    // `engine` (may be null) holds the pictures that Save Image writes.
    PreferencesController(PreferenceStore& store, Desktop& desktop, MediaEngine* engine = nullptr);

    // Told the id of a skin element whose picture file changed.
    void set_on_picture_changed(std::function<void(int element_id)> f) {
        on_picture_changed_ = std::move(f);
    }

    std::string Title() override;
    std::string Caption(int id) override;
    std::vector<PreferenceItem> Tree() override;
    void Changed(const PreferencePath& path, const PreferenceItem& item) override;
    bool Action(int action, const PreferencePath& selected) override;
    void Accept() override;
    // A skin element belongs under its parent element.
    int ListUnder(int list_id) const override;

private:
    // The option at a path and the list that holds it (null when none).
    Option* Resolve(const PreferencePath& path, OptionList** holder);
    bool ChangePicture(const PreferencePath& selected);
    bool SaveImage(const PreferencePath& selected);

    PreferenceStore& store_;
    Desktop& desktop_;
    MediaEngine* engine_;
    std::function<void(int)> on_picture_changed_;
};

// Opens the window for the process-wide store through the current desktop;
// true when closed with Ok.
bool ShowPreferencesWindow(MediaEngine* engine = nullptr,
                           std::function<void(int element_id)> on_picture_changed = {});

} // namespace vellum
