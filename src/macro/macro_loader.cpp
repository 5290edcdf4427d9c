/*
 * Finds and reads macro text for the interpreter, preferring a cached copy beside the macro file.
 * A named macro is confined to the macro folder and refreshed from the network when a session is
 * given. Whenever the local file is usable, its text becomes the new cache. A macro given as a
 * path is never downloaded, and its cache is dropped when the file itself is newer. Files are read
 * only when they are regular and no larger than kMaxMacroFileBytes.
 */
#include "macro/macro_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "macro/macro_text.h"
#include "platform/internet_session.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace vellum {

namespace {

// Enough tokens for a header and one clause.
bool UsableMacro(const std::string& text) {
    if (!HasMacroHeader(text))
        return false;
    const auto tokens = TokenizeMacro(text);
    // The file needs both the header and at least three tokens, the same count MacroContext
    // requires for validity.
    return tokens && tokens->size() >= 3;
}

MacroFileText TakeCacheOr(const std::string& local, const std::string& cache,
                          InternetSession* session, const std::string& url) {
    MacroFileText found;
    // A cache needs only the header to be taken, and then it wins over the local file and any
    // download.
    if (std::optional<std::string> cached = ReadMacroFile(cache); cached && HasMacroHeader(*cached)) {
        found.text = std::move(*cached);
        found.from_cache = true;
        return found;
    }
    if (session)
        session->Fetch(url, local, nullptr, kSmallFetchMs); // a failure keeps the local file
    std::optional<std::string> text = ReadMacroFile(local);
    // An unusable local file gives empty text and leaves the cache as it was.
    if (!text || !UsableMacro(*text))
        return found;
    ReplaceFileContents(cache, *text);
    found.text = std::move(*text);
    return found;
}

} // namespace

bool IsMacroName(std::string_view name) {
    // The name must be longer than the suffix, so the bare suffix is refused; the match ignores
    // case.
    return name.size() > sizeof kMacroSuffix - 1 && EndsWithNoCase(name, kMacroSuffix);
}

std::optional<std::string> ConfineMacroName(std::string_view name) {
    if (name.empty() || name.size() > kMaxMacroFileName || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string normal = NormalizeSlashes(name);
    if (normal.front() == '/')
        return std::nullopt;
    std::size_t start = 0;
    // Each slash-separated part is checked. A trailing or doubled slash yields an empty part and
    // is refused, as is "../x.vlm".
    while (start <= normal.size()) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos)
            end = normal.size();
        const std::string_view part(normal.data() + start, end - start);
        // "c:" would name a drive where the name came from; no part may.
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos)
            return std::nullopt;
        start = end + 1;
    }
    return normal;
}

std::string MacroCachePath(const std::string& path) {
    // Example: "dir/a.vlm" becomes "dir/a" plus the cache suffix. For "dir.d/a", the only dot
    // comes before the last separator, so the suffix is appended to the whole path.
    const std::size_t slash = path.find_last_of("/\\:");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + kMacroCacheSuffix;
    return path.substr(0, dot) + kMacroCacheSuffix;
}

std::optional<std::string> ReadMacroFile(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    // O_NONBLOCK keeps the open from blocking on a FIFO, which the regular-file check then
    // refuses.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) <= kMaxMacroFileBytes) {
        std::string data;
        char buffer[8192];
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            data.append(buffer, static_cast<std::size_t>(n));
            if (data.size() > kMaxMacroFileBytes) {
                ok = false; // grew while read
                break;
            }
        }
        if (ok)
            text = std::move(data);
    }
    ::close(fd);
    return text;
}

MacroFileText LoadNamedMacro(const std::string& folder, const std::string& confined_name,
                             InternetSession* session) {
    // The folder is joined to the name with nothing between, so it must end in a separator.
    const std::string local = folder + confined_name;
    return TakeCacheOr(local, MacroCachePath(local), session, MemberUrl(confined_name));
}

MacroFileText LoadMacroPath(const std::string& path) {
    // A file named on the command line is the user's own: once edited it is
    // newer than its cache copy, and the edit is what runs (the copy is then
    // written again from it).
    const std::string cache = MacroCachePath(path);
    std::error_code local_error, cache_error;
    const auto local_time = std::filesystem::last_write_time(path, local_error);
    const auto cache_time = std::filesystem::last_write_time(cache, cache_error);
    // If either time cannot be read, the cache is kept.
    if (!local_error && !cache_error && local_time > cache_time) {
        std::error_code ignored;
        std::filesystem::remove(cache, ignored);
    }
    return TakeCacheOr(path, cache, nullptr, {});
}

} // namespace vellum
