/*
 * Finds the login name of the user, from the user database with environment variables as fallback,
 * and the language they read, from the locale variables, with English when nothing decides.
 */
#include "platform/user.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vellum {

std::string UserName() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    while (true) {
        int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // A buffer that is too small gives ERANGE: it is doubled and the lookup retried up to 1
        // MiB, after which the environment is tried.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (found && found->pw_name && found->pw_name[0])
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    }
    return {};
}

int LanguageOfLocale(std::string_view locale) {
    // Only the first two bytes count: "de_AT" is German, while "" and "C" are English.
    return locale.substr(0, 2) == "de" ? kLanguageGerman : kLanguageEnglish;
}

int UserLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value)
            return LanguageOfLocale(value);
    }
    return kLanguageEnglish;
}

} // namespace vellum
