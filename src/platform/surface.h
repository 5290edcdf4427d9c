#pragma once
// A 32-bit off-screen picture: bytes blue, green, red, alpha in memory order
// (a little-endian 0xAARRGGBB word), alpha 0 transparent, 255 opaque. Rows are
// `pitch` pixels apart, the width rounded up to a multiple of 4.
//
// Pixels are reachable only between lock() and unlock(). Locking can fail (a
// surface whose memory was lost); every operation that locks must answer
// failure then and change nothing.

#include <cstdint>
#include <memory>

namespace vellum {

class Surface {
public:
    // A surface of the given size, or null when the size is not positive or
    // too large to allocate (each side at most kMaxSide).
    static std::unique_ptr<Surface> Create(int width, int height);

    static constexpr int kMaxSide = 16384;

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }

    // The first pixel, or null when the surface cannot be locked.
    uint32_t* lock();
    void unlock();
    bool locked() const { return pixels_ != nullptr; }
    // Valid only while locked; null otherwise.
    uint32_t* pixels() const { return pixels_; }

    // Makes every later lock fail (or succeed again): the "surface lost" state.
    void set_lost(bool lost) { lost_ = lost; }

private:
    Surface(int width, int height, int pitch, uint32_t* memory);

    int width_;
    int height_;
    int pitch_;
    uint32_t* memory_;
    uint32_t* pixels_ = nullptr;
    bool lost_ = false;
};

// Locks for one scope; test with `if (!lock)`.
class SurfaceLock {
public:
    explicit SurfaceLock(Surface& s) : surface_(&s), pixels_(s.lock()) {}
    ~SurfaceLock() {
        if (pixels_)
            surface_->unlock();
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

    explicit operator bool() const { return pixels_ != nullptr; }
    uint32_t* pixels() const { return pixels_; }
    uint32_t* row(int y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * surface_->pitch(); }

private:
    Surface* surface_;
    uint32_t* pixels_;
};

} // namespace vellum
