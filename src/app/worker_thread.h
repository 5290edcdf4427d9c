#pragma once
// The workspace's background thread: one job at a time from a single pending
// command slot, with no locks. The worker polls the slot every 20 ms; the
// user-interface thread waits for it in 10 ms steps before it changes what a
// job reads.
//
// Commands: 0 none, 1 quit (posted by Stop), anything else is handed to the
// handler. A post replaces a command that is still pending.
//
// WaitIdle answers once no job runs and none is pending. A job that was posted
// but not yet taken would otherwise start while the caller goes on to change
// what it reads; since only the user-interface thread posts, nothing can start
// between WaitIdle and that thread's next Post. A pending preview (3) is
// withdrawn rather than waited for: the caller changes what it would show and
// wakes the worker again when done.

#include <atomic>
#include <functional>
#include <thread>

namespace vellum {

inline constexpr int kWorkerNone = 0;
inline constexpr int kWorkerQuit = 1;
inline constexpr int kWorkerPreview = 3;
inline constexpr int kWorkerMake = 4;
inline constexpr int kWorkerPlay = 5;

inline constexpr int kWorkerPollMs = 20;
inline constexpr int kWorkerWaitMs = 10;

class WorkerThread {
public:
    // Runs on the worker; answers what the job's handler answers.
    using Handler = std::function<int(int command)>;

    // Starts the thread at once, at a lower priority than the interface. When
    // it cannot be started the object stays without a thread: posts are kept
    // but never run, and waits return at once.
    explicit WorkerThread(Handler handler);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when a quit is pending.
    bool Post(int command);
    // False at once when a quit is pending; true once the worker is idle with
    // nothing pending, or at once on the worker thread itself (a job that
    // waits for its own end would never end) or without a thread.
    bool WaitIdle();
    // Lets the running job finish, posts quit and waits for the thread to end.
    void Stop();

    bool has_thread() const { return thread_.joinable(); }
    bool on_worker_thread() const;
    bool idle() const { return idle_.load() != 0; }
    int pending_command() const { return command_.load(); }

private:
    void Loop();

    Handler handler_;
    std::atomic<int> command_{kWorkerNone};
    std::atomic<int> idle_{1};
    std::thread thread_;
};

} // namespace vellum
