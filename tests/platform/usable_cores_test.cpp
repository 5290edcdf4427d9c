// Thread counts follow the cores the process may use, not the machine's: a
// cluster job or `taskset` that grants one core must not get a decoder,
// encoder and pool thread for every core of the machine.

#include "platform/usable_cores.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace vellum {
namespace {

TEST(UsableCores, FollowTheAffinityOfTheProcess) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&all));
    EXPECT_EQ(UsableCoresUpTo(1), 1);

    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int narrowed = UsableCores();
    const int capped = UsableCoresUpTo(4);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, 1);
    EXPECT_EQ(capped, 1);
}

} // namespace
} // namespace vellum
