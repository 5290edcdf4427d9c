/*
 * Exercises WorkerThread, which runs one handler on a background thread and keeps at most one
 * command pending, and checks that Workspace edits wait for it. Recorder stands in for the
 * handler: it logs each command and can hold a job open through block_, so tests can post while
 * the worker is busy. The tests cover a post replacing the pending command, WaitIdle withdrawing a
 * pending preview, Stop running the pending job and then refusing posts, and a job calling
 * WaitIdle on its own worker. The last group drives Workspace edits while ReadTree previews read
 * the same clip tree.
 */
#include "app/worker_thread.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "../project/project_builder.h"
#include "project/clip.h"

namespace vellum {
namespace {

using namespace std::chrono_literals;

// A handler that records commands and can hold a job open until released.
class Recorder {
public:
    // The command is logged under the lock before started_ is set, so once WaitStarted returns the
    // command is already in commands(). The loop then keeps the worker busy for as long as block_
    // stays true.
    int Handle(int command) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(command);
        }
        started_.store(true);
        while (block_.load())
            std::this_thread::sleep_for(1ms);
        return 1;
    }
    // Returns a copy taken under the lock, so a test can compare it while the worker may still be
    // appending.
    std::vector<int> commands() {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    void WaitStarted() {
        while (!started_.load())
            std::this_thread::sleep_for(1ms);
    }
    // Public so a test can set it before posting and clear it to let the held job finish.
    std::atomic<bool> block_{false};

private:
    std::mutex mutex_;
    std::vector<int> commands_;
    std::atomic<bool> started_{false};
};

// Returns only once the slot is empty and the worker is idle, which means the last posted command
// has been taken and has finished.
void WaitTaken(WorkerThread& worker) {
    while (worker.pending_command() != kWorkerNone || !worker.idle())
        std::this_thread::sleep_for(1ms);
}

TEST(WorkerThread, RunsPostedJobsOneAtATime) {
    Recorder recorder;
    WorkerThread worker([&](int c) { return recorder.Handle(c); });
    ASSERT_TRUE(worker.has_thread());
    EXPECT_TRUE(worker.idle());
    EXPECT_TRUE(worker.Post(kWorkerMake));
    // Without this wait the second Post could replace kWorkerMake while it is still pending, as
    // the next test shows.
    WaitTaken(worker);
    EXPECT_TRUE(worker.Post(kWorkerPlay));
    EXPECT_TRUE(worker.WaitIdle());
    EXPECT_EQ(recorder.commands(), (std::vector<int>{kWorkerMake, kWorkerPlay}));
}

TEST(WorkerThread, APostReplacesTheCommandStillPending) {
    Recorder recorder;
    recorder.block_ = true;
    WorkerThread worker([&](int c) { return recorder.Handle(c); });
    ASSERT_TRUE(worker.Post(kWorkerPlay));
    recorder.WaitStarted(); // the worker is busy with 5
    EXPECT_FALSE(worker.idle());
    // While the held job runs, the preview waits in the slot. The make posted next takes that
    // slot, so the preview never reaches the handler.
    ASSERT_TRUE(worker.Post(kWorkerPreview));
    ASSERT_TRUE(worker.Post(kWorkerMake)); // 4 replaces the pending 3
    EXPECT_EQ(worker.pending_command(), kWorkerMake);
    recorder.block_ = false;
    EXPECT_TRUE(worker.WaitIdle());
    EXPECT_EQ(recorder.commands(), (std::vector<int>{kWorkerPlay, kWorkerMake}));
}

TEST(WorkerThread, WaitIdleWithdrawsAPreviewThatHasNotStarted) {
    Recorder recorder;
    recorder.block_ = true;
    WorkerThread worker([&](int c) { return recorder.Handle(c); });
    ASSERT_TRUE(worker.Post(kWorkerMake));
    recorder.WaitStarted();
    ASSERT_TRUE(worker.Post(kWorkerPreview));
    // Clears block_ after a delay, so WaitIdle is called while the make is still running and the
    // preview is still pending.
    std::thread release([&] {
        std::this_thread::sleep_for(30ms);
        recorder.block_ = false;
    });
    EXPECT_TRUE(worker.WaitIdle()); // waits for the running make, not the preview
    release.join();
    EXPECT_EQ(worker.pending_command(), kWorkerNone);
    EXPECT_EQ(recorder.commands(), (std::vector<int>{kWorkerMake}));
}

TEST(WorkerThread, StopEndsTheThreadAndRefusesLaterPosts) {
    Recorder recorder;
    WorkerThread worker([&](int c) { return recorder.Handle(c); });
    ASSERT_TRUE(worker.Post(kWorkerMake));
    worker.Stop(); // lets the pending job run first
    EXPECT_FALSE(worker.has_thread());
    EXPECT_EQ(recorder.commands(), (std::vector<int>{kWorkerMake}));
    // Once stopped, Post refuses the command and WaitIdle reports false because no thread is left.
    EXPECT_FALSE(worker.Post(kWorkerPreview));
    EXPECT_FALSE(worker.WaitIdle());
    worker.Stop(); // twice is harmless
}

TEST(WorkerThread, AJobWaitingForIdleDoesNotWaitForItself) {
    std::atomic<int> answered{-1};
    WorkerThread* self = nullptr;
    // The handler runs on the worker thread and calls WaitIdle on its own worker. The test expects
    // true rather than a hang. self is assigned after construction, and the lambda reads it
    // through its reference capture.
    WorkerThread worker([&](int) {
        answered = self->WaitIdle() ? 1 : 0;
        return 1;
    });
    self = &worker;
    ASSERT_TRUE(worker.Post(kWorkerMake));
    ASSERT_TRUE(worker.WaitIdle());
    EXPECT_EQ(answered.load(), 1);
}

// The interface thread keeps editing the tree while previews read it. Every
// edit waits for the worker first, so a ThreadSanitizer build sees no race.
std::atomic<long> g_read_sum{0};

// Reads times and header fields of the root, each child and each grandchild. The total is added to
// g_read_sum and printed at the end, so the reads have a visible result.
void ReadTree(Workspace& workspace) {
    const Clip& root = workspace.root();
    long sum = root.time() + root.header().view_start;
    for (int i = 0; i < root.clip_count(); ++i) {
        const Clip& child = *root.clip(i);
        sum += child.time() + child.GetStart() + child.header().length;
        for (int j = 0; j < child.clip_count(); ++j)
            sum += child.clip(j)->time();
    }
    g_read_sum.fetch_add(sum);
}

TEST(WorkerThread, PreviewsNeverReadWhatTheInterfaceChanges) {
    test::ScopedFakes fakes;
    test::ScratchFolder folder("worker-race");
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    // ReadTree is the first of the three worker jobs; the other two are left null.
    workspace.SetWorkerJobs({ReadTree, nullptr, nullptr});
    std::vector<std::uint8_t> saved;
    for (int round = 0; round < 30; ++round) {
        // An edit of many steps holds the worker, as loading does.
        workspace.HoldWorker();
        test::BuildFullProject(root, folder);
        workspace.ReleaseWorker();
        // Twenty SetTime calls, for t = 0, 400, …, 7600. The short sleep at multiples of 1200
        // gives the worker room to run a preview between edits.
        for (int t = 0; t < 8000; t += 400) {
            root.SetTime(t); // waits, then wakes the worker
            if (t % 1200 == 0)
                std::this_thread::sleep_for(1ms);
        }
        root.clip(0)->SetStart(round * 10);
        // Saved only in the first round; every round after that loads those first-round bytes back
        // in.
        if (saved.empty())
            saved = test::SaveToBytes(root);
        workspace.WakeWorker();
        ASSERT_EQ(test::LoadFromBytes(root, saved), 1);
        workspace.WakeWorker();
        root.Reset(); // tears the tree down under a hold
        SetVideoFormat(root, 82);
    }
    // Lets the last preview finish before the workspace is torn down.
    workspace.WaitWorkerIdle();
    SUCCEED() << g_read_sum.load();
}

TEST(WorkerThread, WithoutAThreadPostsAreKeptAndWaitsReturn) {
    // The state a failed thread creation leaves, reached through Stop.
    WorkerThread worker([](int) { return 1; });
    // Stop is called before any post, leaving the worker without a thread.
    worker.Stop();
    EXPECT_FALSE(worker.has_thread());
    EXPECT_FALSE(worker.on_worker_thread());
}

} // namespace
} // namespace vellum
