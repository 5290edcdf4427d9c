#include "platform/clock.h"

#include <gtest/gtest.h>

#include <random>

namespace vellum {
namespace {

using std::chrono::nanoseconds;
using std::chrono::steady_clock;
using Tick = std::chrono::duration<int64_t, std::ratio<1, kVerticalBlankHz>>;

steady_clock::time_point At(int64_t ns) {
    return steady_clock::time_point(nanoseconds(ns));
}
int64_t Ns(steady_clock::time_point t) {
    return std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
}

TEST(VerticalBlank, NextTickIsStrictlyLater) {
    // Tick k lies at k / 60 s; 1/60 s is 16666666.67 ns, so the first
    // nanosecond on or after tick 1 is 16666667 and after tick 2 33333334.
    struct Case {
        int64_t now_ns, next_ns;
    };
    const Case cases[] = {
        {0, 16666667},        {1, 16666667},
        {16666666, 16666667}, {16666667, 33333334}, // woken exactly on a tick: wait a whole period
        {33333333, 33333334}, {60'000'000'000, 60'016'666'667},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ns(NextVerticalBlank(At(c.now_ns))), c.next_ns) << "now " << c.now_ns;
}

TEST(VerticalBlank, NeverSkipsATickAtAnyTime) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> uptime(0, int64_t{400} * 24 * 3600 * 1'000'000'000);
    for (int i = 0; i < 10000; ++i) {
        auto now = At(uptime(random));
        auto next = NextVerticalBlank(now);
        ASSERT_GT(next, now);
        ASSERT_EQ(std::chrono::floor<Tick>(next.time_since_epoch()),
                  std::chrono::floor<Tick>(now.time_since_epoch()) + Tick(1));
        // One nanosecond earlier is still in the current frame.
        ASSERT_EQ(std::chrono::floor<Tick>((next - nanoseconds(1)).time_since_epoch()),
                  std::chrono::floor<Tick>(now.time_since_epoch()));
    }
}

TEST(VerticalBlank, WaitReturnsInALaterFrame) {
    for (int i = 0; i < 3; ++i) {
        auto before = std::chrono::floor<Tick>(steady_clock::now().time_since_epoch());
        WaitForVerticalBlank();
        auto after = std::chrono::floor<Tick>(steady_clock::now().time_since_epoch());
        EXPECT_GT(after, before);
    }
}

TEST(Clock, SleepLastsAtLeastTheTimeAskedOnTheMillisecondClock) {
    uint32_t start = NowMs();
    SleepMs(25);
    // Unsigned difference: correct across the 32-bit wrap.
    EXPECT_GE(static_cast<uint32_t>(NowMs() - start), 25u);
}

} // namespace
} // namespace vellum
