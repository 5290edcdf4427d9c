/*
 * Gives wrapping millisecond readings, sleeps and 60 Hz frame pacing, all from the steady clock;
 * WaitForVerticalBlank sleeps until the tick that NextVerticalBlank computes.
 */
#include "platform/clock.h"

#include <thread>

namespace vellum {

namespace {
using Tick = std::chrono::duration<int64_t, std::ratio<1, kVerticalBlankHz>>;
} // namespace

uint32_t NowMs() {
    auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
    // Casting through uint64_t keeps the low 32 bits, so the count wraps instead of saturating.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::chrono::steady_clock::time_point NextVerticalBlank(std::chrono::steady_clock::time_point now) {
    Tick current = std::chrono::floor<Tick>(now.time_since_epoch());
    // Flooring to whole ticks and adding one gives a time strictly after now, even when now lies
    // exactly on a tick.
    auto next = std::chrono::ceil<std::chrono::steady_clock::duration>(current + Tick(1));
    return std::chrono::steady_clock::time_point(next);
}

void WaitForVerticalBlank() {
    std::this_thread::sleep_until(NextVerticalBlank(std::chrono::steady_clock::now()));
}

} // namespace vellum
