/*
 * Passes the messages of underlying libraries to standard error only when VELLUM_VERBOSE turns
 * them on. The setting is read from the environment on first use and cached in an atomic, which
 * tests may overwrite.
 */
#include "platform/library_messages.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vellum {

namespace {

std::atomic<int>& ShownState() {
    // -1: not read from the environment yet.
    static std::atomic<int> state{-1};
    return state;
}

} // namespace

bool LibraryMessagesShown() {
    int state = ShownState().load();
    if (state < 0) {
        const char* verbose = std::getenv("VELLUM_VERBOSE");
        // Empty, unset, or starting with "0" means off; any other first character, such as in "1"
        // or "yes", means on. Two first calls on different threads may both read the environment,
        // and both store the same value.
        state = verbose && *verbose && *verbose != '0' ? 1 : 0;
        ShownState().store(state);
    }
    return state == 1;
}

void SetLibraryMessagesShown(bool shown) {
    ShownState().store(shown ? 1 : 0);
}

void LibraryMessage(std::string_view library, std::string_view text) {
    if (!LibraryMessagesShown())
        return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty())
        return;
    // The %.*s format with explicit lengths is used because string_view text need not end in a
    // zero byte.
    std::fprintf(stderr, "vellum: %.*s: %.*s\n", static_cast<int>(library.size()), library.data(),
                 static_cast<int>(text.size()), text.data());
}

} // namespace vellum
