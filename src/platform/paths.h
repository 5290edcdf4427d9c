#pragma once
// Where the program finds its own files and keeps its temporary ones, and the
// one safe way to replace a file's contents.

#include <string>
#include <string_view>

namespace vellum {

// The directory of the running executable with a trailing "/". Plug-ins,
// skins, help pages and example projects are found relative to it. Empty
// (so that paths built from it are relative) when the executable's location
// cannot be read.
std::string ProgramFolder();

// Makes ProgramFolder() answer folder (a "/" is appended when missing); an
// empty folder restores the real answer.
void SetProgramFolderForTesting(std::string folder);

// The user's private temporary folder with a trailing "/": "vellum-<uid>"
// under $TMPDIR (when it is an absolute path) or /tmp, created with mode 0700.
// The folder is used only when it is a real directory (not a symbolic link),
// owned by us, with no permissions for group or others; otherwise another
// user could read or plant the files we put there, and the answer is empty
// with the reason in *error.
std::string UserTempFolder(std::string* error = nullptr);

// Turns every "\" into "/": names read from files, links and macros may use
// either separator.
std::string NormalizeSlashes(std::string_view path);

// The text after the last "/" (all of it when there is none), and the text up
// to and with that "/" (empty when there is none). Only "/" separates: pass
// NormalizeSlashes(path) for names that may use "\".
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);

// Writes data to a temporary file in the folder of path and renames it over
// path only once it is complete and flushed, so a failure at any point leaves
// the old file as it was. An existing file keeps its permissions; a symbolic
// link is followed and its target replaced. Gives false with the reason in
// *error on failure.
bool ReplaceFileContents(const std::string& path, std::string_view data,
                         std::string* error = nullptr);

} // namespace vellum
