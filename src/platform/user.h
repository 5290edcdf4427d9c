#pragma once
// Who is running the program and which language they read.

#include <string>
#include <string_view>

namespace vellum {

// Language numbers; each names the program folder's subfolder of help
// pages, skins and start pages.
inline constexpr int kLanguageGerman = 7;
inline constexpr int kLanguageEnglish = 9;

// The login name of the user running the program (the default author and
// copyright of a project); $USER or $LOGNAME when the user database has no
// entry, as in some containers; empty when nothing names the user.
std::string UserName();

// The language of a locale name such as "de_DE.UTF-8": German for a name
// starting with "de", English for every other name.
int LanguageOfLocale(std::string_view locale);

// The user's language, from the first non-empty of LC_ALL, LC_MESSAGES and
// LANG (the order in which they decide the language of messages).
int UserLanguage();

} // namespace vellum
