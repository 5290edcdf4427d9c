#pragma once
// Time for pacing and hover detection. All readings come from the steady
// clock, so a change of the wall clock never makes time run backwards.

#include <chrono>
#include <cstdint>

namespace vellum {

// Milliseconds since an arbitrary start; wraps around every 2^32 ms (about
// 49.7 days), so compare readings by unsigned difference, never by order.
uint32_t NowMs();

// Sleeps at least ms milliseconds.
void SleepMs(uint32_t ms);

// The display is paced as if it refreshed at 60 Hz, with ticks at whole
// sixtieths of a second of the steady clock.
inline constexpr int kVerticalBlankHz = 60;

// The first tick strictly after now: a caller that wakes exactly on a tick
// still waits a full period, so repeated waits never return twice in one frame.
std::chrono::steady_clock::time_point NextVerticalBlank(std::chrono::steady_clock::time_point now);

// Sleeps until the next tick.
void WaitForVerticalBlank();

} // namespace vellum
