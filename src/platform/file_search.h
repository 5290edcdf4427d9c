#pragma once
// Finding files by wildcard, as a plug-in folder or a skin folder is searched.

#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// Matches name against a wildcard pattern: "*" stands for any run of
// characters (also none), "?" for exactly one; letters A to Z match either
// case. "*.*" matches every name, also one without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The names (not paths) of the regular files in folder that match pattern,
// sorted so that every run lists them in the same order: ignoring case first,
// then by bytes. Directories are left out; a symbolic link counts when it
// leads to a regular file. A missing or unreadable folder gives no names.
std::vector<std::string> FindFiles(const std::string& folder, std::string_view pattern);

} // namespace vellum
