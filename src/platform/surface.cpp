#include "platform/surface.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vellum {

namespace {
// Rows start on 16-byte boundaries (pitch is a multiple of 4 pixels); the
// block itself is aligned for the widest vector loads the kernels use.
constexpr std::size_t kAlignment = 64;
} // namespace

std::unique_ptr<Surface> Surface::Create(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const int pitch = (width + 3) & ~3;
    std::size_t bytes = static_cast<std::size_t>(pitch) * height * sizeof(uint32_t);
    bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    auto* memory = static_cast<uint32_t*>(std::aligned_alloc(kAlignment, bytes));
    if (!memory)
        return nullptr;
    std::memset(memory, 0, bytes);
    auto* surface = new (std::nothrow) Surface(width, height, pitch, memory);
    if (!surface)
        std::free(memory);
    return std::unique_ptr<Surface>(surface);
}

Surface::Surface(int width, int height, int pitch, uint32_t* memory)
    : width_(width), height_(height), pitch_(pitch), memory_(memory) {}

Surface::~Surface() { std::free(memory_); }

uint32_t* Surface::lock() {
    if (lost_)
        return nullptr;
    pixels_ = memory_;
    return pixels_;
}

void Surface::unlock() { pixels_ = nullptr; }

} // namespace vellum
