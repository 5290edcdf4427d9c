#pragma once
// What the libraries underneath (FFmpeg, libjpeg) would print on standard
// error about damaged input. The program reports failures by its own answers
// and one-line errors, so the libraries' own lines go here instead: kept
// quiet unless the user asks for them with VELLUM_VERBOSE=1 in the
// environment, and then written to standard error after a "vellum: " and the
// library's name, one line each.

#include <string_view>

namespace vellum {

// One message of `library`; a trailing newline is dropped.
void LibraryMessage(std::string_view library, std::string_view text);

// Whether library messages reach standard error; read from VELLUM_VERBOSE
// once, changed only by tests.
bool LibraryMessagesShown();
void SetLibraryMessagesShown(bool shown);

} // namespace vellum
