#pragma once
// Finding and reading macro files. A macro is named by a ".vlm" name,
// possibly with a folder part, relative to the macro folder; its cache copy
// has the extension ".vls" and is taken first. Names come from macros, links
// and the network, so they are kept inside their folder: absolute names,
// ".." and empty parts are refused, and only plain files are read.

#include <optional>
#include <string>
#include <string_view>

namespace vellum {

class InternetSession;

// Longer than ".vlm" and ending in it (any letter case).
bool IsMacroName(std::string_view name);

// The name with "/" separators when it stays inside its folder; none when
// it is empty, absolute, too long, holds a zero byte, or has an empty, "."
// or ".." part.
std::optional<std::string> ConfineMacroName(std::string_view name);

// The path with its extension (from the last "." after the last "/")
// replaced by ".vls", or ".vls" appended when there is none.
std::string MacroCachePath(const std::string& path);

// The whole file when it is a plain file no larger than the macro limit.
std::optional<std::string> ReadMacroFile(const std::string& path);

// Where a named macro is looked for and how it arrived.
struct MacroFileText {
    std::string text;        // empty when nothing usable was found
    bool from_cache = false; // the ".vls" copy was taken
};

// The text of a named macro: the cache copy when it is a macro, else (with a
// session) a fresh download into the local path, then the local file, which
// then replaces the cache copy. `folder` ends with "/" (or is empty).
MacroFileText LoadNamedMacro(const std::string& folder, const std::string& confined_name,
                             InternetSession* session);
// The same for a file given as a path: its cache beside it, else the file.
MacroFileText LoadMacroPath(const std::string& path);

} // namespace vellum
