/*
 * Hands each frame period to the export plug-in: FrameWriter makes the calls and keeps the counts,
 * and FrameHandover runs that writer on its own thread, fed through a ring of three slots. The
 * make's thread calls Acquire, fills that slot, then Publish; the writing thread empties the slots
 * in the same order. One mutex and condition variable guard the full flags and both indices.
 */
#include "make/frame_output.h"

#include "make/export_job.h"
#include "make/make_job.h"
#include "platform/surface.h"

namespace vellum {

bool FrameWriter::Write(const MakeFrame& frame) {
    // A stop ends the make before the next frame. The overlapped make has
    // drawn a frame or two ahead by then; they are dropped here, so that
    // both ways write the same frames.
    if (halted_ || stop_.requested()) {
        halted_ = true;
        return false;
    }
    if (frame.picture) {
        // A failed lock requests a stop, but this frame's sound is still written and the frame
        // still counted.
        if (!frame.picture->lock()) {
            stop_.Request();
            halted_ = true;
        } else {
            if (!ExportWriteVideo(plugin_, frame.t0, FrameAccessOf(*frame.picture)))
                ++result_.write_failures;
            frame.picture->unlock();
            result_.made = true;
        }
    }
    if (frame.audio) {
        if (!ExportWriteAudio(plugin_, frame.t0, reinterpret_cast<const std::uint8_t*>(frame.audio),
                              frame.audio_bytes))
            ++result_.write_failures;
        result_.made = true;
    }
    ++result_.frames_done;
    if (progress_)
        progress_(progress_context_, result_.frames_done, frames_);
    return !halted_;
}

FrameHandover::FrameHandover(FrameWriter& writer) : writer_(writer) {
    thread_ = std::thread([this] { Run(); });
}

FrameHandover::~FrameHandover() {
    Finish();
}

int FrameHandover::Acquire() {
    std::unique_lock<std::mutex> guard(lock_);
    // The make's thread blocks here when it is three frames ahead of the writer.
    changed_.wait(guard, [this] { return !full_[next_fill_]; });
    return next_fill_;
}

void FrameHandover::Publish(int slot, const MakeFrame& frame) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        frames_[slot] = frame;
        full_[slot] = true;
        next_fill_ = (slot + 1) % kSlots;
    }
    changed_.notify_all();
}

void FrameHandover::Finish() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameHandover::Run() {
    for (;;) {
        MakeFrame frame;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return full_[next_write_] || closing_; });
            // Woken by closing with no full slot; already published slots are written before this
            // point is reached.
            if (!full_[next_write_])
                return;
            frame = frames_[next_write_];
        }
        // Written outside the lock, so the next slot can be filled meanwhile.
        writer_.Write(frame);
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The slot is freed only after the write, so its picture and sound are not overwritten
            // while the plug-in reads them.
            full_[next_write_] = false;
            next_write_ = (next_write_ + 1) % kSlots;
        }
        changed_.notify_all();
    }
}

} // namespace vellum
