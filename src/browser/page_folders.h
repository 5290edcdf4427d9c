#pragma once
// Where pages are found by name: the user's page folder first, then the
// program folder. Pages the program writes (downloads, pages opened for
// editing) go to the user's folder only; an installed program folder is
// read-only.
//
// Page names come from links on pages that came from the network, so a name
// is confined to its folder: absolute names, ".." and empty names are no
// page names.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellum {

// Pages are read at most this long; the rest of a larger file is left out.
inline constexpr std::size_t kMaxPageBytes = std::size_t{16} << 20;

struct PageFolders {
    std::string user;    // with a trailing "/"; empty when unknown
    std::string program; // with a trailing "/"; empty means the working folder
};

// "$XDG_DATA_HOME/Vellum/pages/" (an absolute $XDG_DATA_HOME), else
// "~/.local/share/Vellum/pages/"; empty when neither is known.
std::string UserPageFolder();
// The user's page folder and the program folder.
PageFolders DefaultPageFolders();

// Whether a name (with "/" or "\" separators) stays inside its folder: not
// empty, not absolute, no ".." part, no zero byte.
bool IsConfinedPageName(std::string_view name);

// The file of a help topic in a language: "9/h0000104.txt" for 104 in 9.
std::string TopicPageName(int topic, int language);

// The file a name denotes: in the user's folder when there, else in the
// program folder when there; empty when in neither or the name is not
// confined.
std::string FindPageFile(const PageFolders& folders, std::string_view name);

// Reads at most kMaxPageBytes of a file; false when it cannot be opened.
bool ReadPageFile(const std::string& path, std::string* text);

} // namespace vellum
