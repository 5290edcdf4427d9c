/*
 * Turns page names from links into file paths and reads those files. FindPageFile accepts a name
 * only after IsConfinedPageName passes it, then tries the user's folder before the program folder;
 * ReadPageFile reads the found path, capped at kMaxPageBytes.
 */
#include "browser/page_folders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file_association.h"
#include "platform/paths.h"

namespace vellum {

std::string UserPageFolder() {
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + "/Vellum/pages/";
}

PageFolders DefaultPageFolders() {
    return {UserPageFolder(), ProgramFolder()};
}

bool IsConfinedPageName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    const std::string path = NormalizeSlashes(name);
    if (path.front() == '/')
        return false;
    std::size_t start = 0;
    // Using <= also checks the part after a trailing "/". For example, "a/../b" yields the parts
    // "a", "..", "b" and is refused, while "a..b" passes because only a part that is exactly ".."
    // counts.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string TopicPageName(int topic, int language) {
    char name[48];
    std::snprintf(name, sizeof name, "%d/%c%07d%s", language, 'h', topic, ".txt");
    return name;
}

std::string FindPageFile(const PageFolders& folders, std::string_view name) {
    if (!IsConfinedPageName(name))
        return {};
    const std::string relative = NormalizeSlashes(name);
    std::error_code ec;
    // An unknown user folder is skipped, so the bare relative name is not tried before the program
    // folder.
    if (!folders.user.empty()) {
        const std::string path = folders.user + relative;
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    const std::string path = folders.program + relative;
    if (std::filesystem::is_regular_file(path, ec))
        return path;
    return {};
}

bool ReadPageFile(const std::string& path, std::string* text) {
    text->clear();
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char block[65536];
    // Reads in 64 KiB blocks, each capped so the total stops at kMaxPageBytes. A short read ends
    // the loop, and whatever arrived is kept with a true result.
    while (text->size() < kMaxPageBytes) {
        const std::size_t want = std::min(sizeof block, kMaxPageBytes - text->size());
        const std::size_t got = std::fread(block, 1, want, f);
        text->append(block, got);
        if (got < want)
            break;
    }
    std::fclose(f);
    return true;
}

} // namespace vellum
