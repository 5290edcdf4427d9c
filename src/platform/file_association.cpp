/*
 * Builds the desktop entry and MIME definition for project files and writes them under the user's
 * data folder. DesktopEntryText checks the executable path and quotes it for the Exec line.
 * UserDataFolder picks the target folder from the environment or the password database.
 * WriteIfChanged creates the folders and skips a write when the file already holds the same bytes.
 */
#include "platform/file_association.h"

#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace vellum {

namespace {

// Existing files larger than this are never read for comparison; they are simply rewritten.
constexpr size_t kMaxExistingBytes = 1 << 20;

bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000;
        } else {
            return false;
        }
        // The lead byte and all its continuation bytes must lie inside the string.
        if (i + extra >= s.size())
            return false;
        // Keeps the payload bits of the lead byte: for a two-byte lead, 0x3F >> 1 keeps five bits,
        // so 0xC3 gives 3.
        unsigned code = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and UTF-16 surrogates; C0 80 decodes to 0,
        // below the two-byte minimum 0x80.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The program as one argument of an Exec line: quoted, with the characters
// that are special inside quotes escaped, then with the escapes of a desktop
// entry string applied on top (so a backslash ends up as four), and "%"
// doubled so that it is not taken for a field code.
std::string ExecArgument(const std::string& path) {
    // Two passes: a backslash in the path becomes two in the first pass, and each of those doubles
    // in the second, giving four.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

std::string HomeFolder() {
    // Only an absolute HOME is used; otherwise the password entry of the real user id is tried.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return {};
}

bool SameContent(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size != text.size() || size > kMaxExistingBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; the size checks above cap it at kMaxExistingBytes.
    std::string existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && existing == text;
}

bool WriteIfChanged(const std::filesystem::path& folder, const char* name,
                    const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return false;
    std::filesystem::path file = folder / name;
    // An identical file is left untouched, so its timestamp does not change at every start.
    if (SameContent(file, text))
        return true;
    return ReplaceFileContents(file.string(), text);
}

} // namespace

std::string DesktopEntryText(const std::string& executable) {
    // A line break would end the Exec line early.
    if (executable.empty() || executable.find_first_of("\r\n") != std::string::npos ||
        !IsUtf8(executable))
        return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vellum\n"
           "GenericName=Media Compositor\n"
           "Comment=Arrange, animate and make video and sound projects\n"
           "Exec=" +
           ExecArgument(executable) +
           " %f\n"
           "Icon=vellum\n"
           "MimeType=" +
           std::string(kProjectMimeType) +
           ";\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Video;AudioVideoEditing;\n";
}

std::string ProjectMimeTypeText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kProjectMimeType) +
           "\">\n"
           "    <comment>Vellum project</comment>\n"
           "    <glob pattern=\"*.vpr\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string UserDataFolder() {
    std::string folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        folder = data;
    else if (std::string home = HomeFolder(); !home.empty())
        folder = home + "/.local/share";
    // Trailing slashes are trimmed, but a bare "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool WriteFileAssociation(const std::string& executable) {
    std::string entry = DesktopEntryText(executable);
    std::string data = UserDataFolder();
    if (entry.empty() || data.empty())
        return false;
    std::filesystem::path base(data);
    bool ok = WriteIfChanged(base / "applications", "vellum.desktop", entry);
    // The MIME file is written even when the desktop entry failed; ok comes last so the call is
    // never skipped.
    ok = WriteIfChanged(base / "mime" / "packages", "vellum.xml", ProjectMimeTypeText()) && ok;
    return ok;
}

} // namespace vellum
