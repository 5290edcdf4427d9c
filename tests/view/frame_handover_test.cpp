#include "view/frame_handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/surface.h"

namespace vellum {
namespace {

std::unique_ptr<Surface> Filled(int w, int h, uint32_t value) {
    auto s = Surface::Create(w, h);
    SurfaceLock lock(*s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lock.row(y)[x] = value;
    return s;
}

uint32_t FirstPixel(Surface& s) {
    SurfaceLock lock(s);
    return lock.row(0)[0];
}

TEST(FrameHandOver, NewestFrameWinsAndIsTakenOnce) {
    FrameHandOver handover;
    std::unique_ptr<Surface> shown;
    int time = -1;
    EXPECT_FALSE(handover.TakeNewest(&shown, &time));

    auto a = Filled(4, 3, 0xFF000001);
    auto b = Filled(4, 3, 0xFF000002);
    ASSERT_TRUE(handover.Publish(*a, 40));
    ASSERT_TRUE(handover.Publish(*b, 80));
    EXPECT_EQ(handover.replaced(), 1u); // a was never shown: dropped, not queued

    ASSERT_TRUE(handover.TakeNewest(&shown, &time));
    EXPECT_EQ(time, 80);
    EXPECT_EQ(FirstPixel(*shown), 0xFF000002u);
    EXPECT_FALSE(handover.TakeNewest(&shown, &time));

    // The publisher's own surface may change at once: the hand-over copied it.
    {
        SurfaceLock lock(*b);
        lock.row(0)[0] = 0;
    }
    EXPECT_EQ(FirstPixel(*shown), 0xFF000002u);
}

TEST(FrameHandOver, SizeChangeGivesAFrameOfTheNewSize) {
    FrameHandOver handover;
    std::unique_ptr<Surface> shown;
    auto small = Filled(2, 2, 1);
    auto large = Filled(8, 6, 2);
    ASSERT_TRUE(handover.Publish(*small, 0));
    ASSERT_TRUE(handover.TakeNewest(&shown, nullptr));
    ASSERT_TRUE(handover.Publish(*large, 1));
    ASSERT_TRUE(handover.TakeNewest(&shown, nullptr));
    EXPECT_EQ(shown->width(), 8);
    EXPECT_EQ(shown->height(), 6);
}

TEST(FrameHandOver, LockedSourceIsRefusedWithoutChange) {
    FrameHandOver handover;
    auto lost = Filled(2, 2, 1);
    lost->set_lost(true);
    EXPECT_FALSE(handover.Publish(*lost, 0));
    std::unique_ptr<Surface> shown;
    EXPECT_FALSE(handover.TakeNewest(&shown, nullptr));
}

// A publisher and a taker at full speed: every frame taken is whole (all its
// pixels from one publish), which the thread sanitizer build checks too.
TEST(FrameHandOver, ConcurrentPublishAndTakeNeverTear) {
    FrameHandOver handover;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        auto frame = Surface::Create(64, 48);
        for (uint32_t n = 1; n <= 2000; ++n) {
            {
                SurfaceLock lock(*frame);
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x)
                        lock.row(y)[x] = n;
            }
            handover.Publish(*frame, static_cast<int>(n));
        }
        done = true;
    });
    std::unique_ptr<Surface> shown;
    int taken = 0;
    // Every frame taken is counted and checked, the last one too (taking it
    // in the loop's condition would let a busy machine count none).
    for (;;) {
        const bool finished = done.load();
        if (!handover.TakeNewest(&shown, nullptr)) {
            if (finished)
                break;
            continue;
        }
        ++taken;
        SurfaceLock lock(*shown);
        const uint32_t first = lock.row(0)[0];
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(lock.row(y)[x], first);
    }
    worker.join();
    EXPECT_GT(taken, 0);
}

} // namespace
} // namespace vellum
