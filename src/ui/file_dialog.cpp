/*
 * Remembers, for the run, the folder last chosen in each keyed dialog, and builds every file
 * request from it. The folders sit in a function-local vector of key and folder pairs. AskFileName
 * starts the dialog in the key's folder. After a choice it overwrites that key's entry, or appends
 * one while fewer than kMaxDialogKeys are held.
 */
#include "ui/file_dialog.h"

#include <utility>
#include <vector>

#include "platform/paths.h"

namespace vellum {

namespace {

std::vector<std::pair<int, std::string>>& Folders() {
    static std::vector<std::pair<int, std::string>> folders;
    return folders;
}

} // namespace

std::string RememberedFolder(int key) {
    for (const auto& [k, folder] : Folders())
        if (k == key)
            return folder;
    return {};
}

void ForgetDialogFolders() { Folders().clear(); }

std::string AskFileName(const std::string& title, const std::string& pattern,
                        const std::string& name, FileDialogMode mode, int key, Desktop& desktop) {
    FileDialogRequest request;
    request.mode = mode;
    request.title = title;
    request.filters = {{title, pattern}, {"All Files (*.*)", "*.*"}};
    request.initial_folder = RememberedFolder(key);
    request.initial_name = NormalizeSlashes(name);
    std::string chosen = desktop.ChooseFile(request);
    if (chosen.empty())
        return {};
    // A chosen path with no folder part leaves the remembered folder as it was.
    const std::string folder = FolderPart(NormalizeSlashes(chosen));
    if (!folder.empty()) {
        auto& folders = Folders();
        bool known = false;
        for (auto& [k, f] : folders) {
            if (k == key) {
                f = folder;
                known = true;
            }
        }
        if (!known && folders.size() < kMaxDialogKeys)
            folders.emplace_back(key, folder);
    }
    return chosen;
}

} // namespace vellum
