// The root clip's side of the worker: waiting, holding, waking, and the
// handler that runs on the worker thread.

#include "app/clip.h"
#include "make/worker_thread.h"

namespace vellum {

namespace {

constexpr int kIdsDone = 220;

} // namespace

int WorkerCallback(int command, Clip* root) {
    return root ? root->HandleWorkerCommand(command) : 0;
}

bool Clip::WaitWorkerIdle() {
    return worker_ ? worker_->WaitIdle() : false;
}

void Clip::HoldWorker() {
    WaitWorkerIdle();
    hold_count_.fetch_add(1);
}

void Clip::ReleaseWorker() {
    // A release without a hold would leave the count negative, and the worker
    // would then never be woken again.
    int held = hold_count_.load();
    while (held > 0 && !hold_count_.compare_exchange_weak(held, held - 1)) {
    }
}

void Clip::WakeWorker() {
    if (!worker_ || making() || hold_count_.load() != 0)
        return;
    worker_->Post(kWorkerPreview);
}

void Clip::SetWorkerJobs(const WorkerJobs& jobs) {
    WaitWorkerIdle();
    jobs_ = jobs;
}

int Clip::HandleWorkerCommand(int command) {
    switch (command) {
    case kWorkerPreview:
        if (jobs_.preview)
            jobs_.preview(*this);
        worker_status_id_.store(kIdsDone);
        return 1;
    case kWorkerMake:
        if (jobs_.make)
            jobs_.make(*this);
        // The make clears its bit on every path; without one nothing runs.
        ClearRunBits(kRunMaking);
        return 1;
    case kWorkerPlay:
        if (jobs_.play)
            jobs_.play(*this);
        ClearRunBits(kRunPlaying);
        return 1;
    default:
        return 1;
    }
}

} // namespace vellum
