#pragma once
// Commands that reach the maker's site or any address: opening a project
// by its address.

namespace vellum {

class Clip;

inline constexpr int kCmdOpenProjectUrl = 654;

// After the save-changes question, asks for an address (the maker's site
// filled in), downloads it into the private temporary folder under its file
// name and opens it as Open Project does. False when the question or the
// dialog was cancelled, the download failed or the project did not load.
bool OpenProjectUrl(Clip& root);

} // namespace vellum
