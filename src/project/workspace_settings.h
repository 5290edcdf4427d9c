#pragma once
// The few preferences the workspace reads: the default meta texts of a new
// clip, the pictures the root clip loads at start, the language folder of the
// example projects, the folder last used for media and whether a made file
// is opened. The preference store
// fills these in once it exists; until then they hold the store's defaults.
// User-interface thread only.

#include <string>

namespace vellum {

struct WorkspaceSettings {
    // Author and Copyright of a new clip; the store's default is the user's name.
    std::string author;
    std::string copyright;
    // Picture files loaded by the root clip at start (empty: none).
    std::string background_image;
    std::string logo_image;
    std::string help_background_image;
    // The language number whose folder holds the example projects.
    int language = 9;
    // Where relocation looks first and the import dialog starts.
    std::string media_folder;
    // "Output file opens when made." (on by default).
    bool open_output_when_made = true;
};

WorkspaceSettings& CurrentWorkspaceSettings();

} // namespace vellum
