#pragma once
// A request to stop long work between its steps (a make, playback). One
// thread asks (the interface, a signal handler), the one doing the work reads
// it between frames; the flag is lock-free, so a signal handler may set it.

#include <atomic>

namespace vellum {

class StopToken {
public:
    void Request() { requested_.store(true); }
    void Clear() { requested_.store(false); }
    bool requested() const { return requested_.load(); }

private:
    std::atomic<bool> requested_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

} // namespace vellum
