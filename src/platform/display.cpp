/*
 * Decides from environment variables, and for a local X display from its socket file, whether a
 * window can be opened.
 */
#include "platform/display.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace vellum {

namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    // An empty value counts as unset.
    return v && *v;
}

// ":0", ":0.0" and "unix:0" are local sockets; anything with a host name is
// taken on trust.
bool XDisplayReachable(const std::string& display) {
    std::string rest = display;
    if (rest.rfind("unix:", 0) == 0)
        rest = rest.substr(4);
    if (rest.empty() || rest[0] != ':')
        return true;
    std::string number;
    for (std::size_t i = 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
        number += rest[i];
    // A colon with no digits, such as ":" or ":x", is rejected.
    if (number.empty())
        return false;
    struct stat st;
    return ::stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
}

} // namespace

bool DisplayAvailable() {
    if (Set("QT_QPA_PLATFORM") || Set("WAYLAND_DISPLAY"))
        return true;
    if (!Set("DISPLAY"))
        return false;
    return XDisplayReachable(std::getenv("DISPLAY"));
}

} // namespace vellum
