#pragma once
// Pictures made on the worker, shown on the interface thread. The worker
// publishes a finished frame by copying it into a surface of the hand-over's
// own; the interface thread takes the newest one by swapping surfaces with
// it. Neither side ever reads a surface the other writes, and neither waits
// for more than a pointer swap: a frame published before the last one was
// taken replaces it (a late frame is dropped, not queued).

#include <cstdint>
#include <memory>
#include <mutex>

namespace vellum {

class Surface;

class FrameHandOver {
public:
    FrameHandOver();
    ~FrameHandOver();
    FrameHandOver(const FrameHandOver&) = delete;
    FrameHandOver& operator=(const FrameHandOver&) = delete;

    // Worker side: copies the frame and makes it the newest, shown at `time`
    // (milliseconds on the root's line). False when the frame cannot be read
    // or no memory is left; nothing changes then.
    bool Publish(Surface& frame, int time);

    // Interface side: when a frame newer than the last taken is waiting,
    // swaps it into *shown (the surface given back is reused for a later
    // publish) and answers true with its time.
    bool TakeNewest(std::unique_ptr<Surface>* shown, int* time);

    // Frames published, and frames replaced before anyone took them.
    uint64_t published() const;
    uint64_t replaced() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Surface> newest_; // waiting to be taken
    std::unique_ptr<Surface> spare_;  // given back, or left over
    int newest_time_ = 0;
    uint64_t published_ = 0;
    uint64_t replaced_ = 0;
};

} // namespace vellum
