#include "app/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace vellum {

namespace {

// Below the interface thread, as a background renderer should be. Failure to
// lower it only costs responsiveness.
constexpr int kBelowNormalNice = 5;

void LowerThisThreadsPriority() {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, kBelowNormalNice);
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

WorkerThread::WorkerThread(Handler handler) : handler_(std::move(handler)) {
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // Without a thread the workspace still works; nothing renders behind it.
    }
}

WorkerThread::~WorkerThread() {
    Stop();
}

bool WorkerThread::on_worker_thread() const {
    return thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
}

void WorkerThread::Loop() {
    LowerThisThreadsPriority();
    for (;;) {
        idle_.store(1);
        while (command_.load() == kWorkerNone)
            Sleep(kWorkerPollMs);
        idle_.store(0);
        if (command_.load() == kWorkerQuit)
            return;
        // Taken in one step: a post that lands between a read and a clear
        // would otherwise be lost.
        const int command = command_.exchange(kWorkerNone);
        if (command == kWorkerQuit) {
            command_.store(kWorkerQuit);
            return;
        }
        if (command != kWorkerNone && handler_)
            handler_(command);
    }
}

bool WorkerThread::Post(int command) {
    int pending = command_.load();
    do {
        if (pending == kWorkerQuit)
            return false;
    } while (!command_.compare_exchange_weak(pending, command));
    return true;
}

bool WorkerThread::WaitIdle() {
    if (command_.load() == kWorkerQuit)
        return false;
    if (!thread_.joinable() || on_worker_thread())
        return true;
    // A preview that has not started yet is only a request to refresh; the
    // caller is about to change what it would show and wakes the worker again
    // afterwards. Jobs of any other kind are waited for.
    int preview = kWorkerPreview;
    command_.compare_exchange_strong(preview, kWorkerNone);
    for (;;) {
        const int pending = command_.load();
        if (pending == kWorkerQuit)
            return true;
        if (idle_.load() != 0 && pending == kWorkerNone)
            return true;
        Sleep(kWorkerWaitMs);
    }
}

void WorkerThread::Stop() {
    if (!thread_.joinable())
        return;
    if (on_worker_thread())
        return; // a job cannot end its own thread
    WaitIdle();
    command_.store(kWorkerQuit);
    thread_.join();
}

} // namespace vellum
