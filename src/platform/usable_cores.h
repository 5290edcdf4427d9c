#pragma once
// The cores this process may run on: those of its CPU affinity, which a
// cluster's job, a container or `taskset` narrows, rather than all the
// machine has. Threads beyond them only take turns. Header only, so that the
// plug-ins use the same count without linking the program's libraries.

#include <sched.h>

#include <algorithm>
#include <thread>

namespace vellum {

inline int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// UsableCores limited to `most`: a thread count for work that gains little
// from more.
inline int UsableCoresUpTo(int most) { return std::clamp(UsableCores(), 1, most); }

} // namespace vellum
