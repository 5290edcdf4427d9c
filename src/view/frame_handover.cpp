/*
 * The worker's Publish copies a frame outside the lock into a surface taken from the spare slot,
 * making a new one when that slot is empty or the wrong size. It then rotates the slots under the
 * lock, so the previous newest becomes the spare. TakeNewest moves the newest into the caller's
 * pointer and keeps the caller's old surface as the spare when that slot is free. Both counters
 * are read under the same mutex.
 */
#include "view/frame_handover.h"

#include <cstring>

#include "platform/surface.h"

namespace vellum {

namespace {

bool CopyPixels(Surface& from, Surface& to) {
    SurfaceLock in(from);
    SurfaceLock out(to);
    if (!in || !out)
        return false;
    // Four bytes a pixel, one row at a time, because each lock has its own row layout; Publish
    // only calls this with surfaces of equal size.
    const size_t row_bytes = static_cast<size_t>(from.width()) * 4;
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(out.row(y), in.row(y), row_bytes);
    return true;
}

} // namespace

FrameHandOver::FrameHandOver() = default;
FrameHandOver::~FrameHandOver() = default;

bool FrameHandOver::Publish(Surface& frame, int time) {
    std::unique_ptr<Surface> target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The spare is taken out under the lock so that the copy itself runs without holding it.
        target = std::move(spare_);
    }
    if (!target || target->width() != frame.width() || target->height() != frame.height())
        target = Surface::Create(frame.width(), frame.height());
    if (!target || !CopyPixels(frame, *target))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_)
        ++replaced_;
    spare_ = std::move(newest_);
    newest_ = std::move(target);
    newest_time_ = time;
    ++published_;
    return true;
}

bool FrameHandOver::TakeNewest(std::unique_ptr<Surface>* shown, int* time) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!newest_)
        return false;
    std::unique_ptr<Surface> old = std::move(*shown);
    *shown = std::move(newest_);
    // When a spare is already held, the surface handed back is destroyed as old goes out of scope.
    if (old && !spare_)
        spare_ = std::move(old);
    if (time)
        *time = newest_time_;
    return true;
}

uint64_t FrameHandOver::published() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_;
}

uint64_t FrameHandOver::replaced() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replaced_;
}

} // namespace vellum
