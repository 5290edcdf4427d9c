#pragma once
// Test helpers: surfaces built from a function of (x, y), and plain copies of
// a surface's whole memory, pitch padding included, so that a test compares
// every word an operation could have touched.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/surface.h"

namespace vellum::test {

// Written into the pitch padding: an operation that strays past the width of
// a row changes it, which AddressSanitizer alone would not see.
inline constexpr uint32_t kPadding = 0xA5C3E1F7u;

struct Picture {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint32_t> words;

    uint32_t& at(int x, int y) { return words[static_cast<std::size_t>(y) * pitch + x]; }
    uint32_t at(int x, int y) const { return words[static_cast<std::size_t>(y) * pitch + x]; }
    friend bool operator==(const Picture&, const Picture&) = default;
};

inline Picture Read(Surface& surface) {
    Picture p{surface.width(), surface.height(), surface.pitch(), {}};
    SurfaceLock lock(surface);
    if (lock)
        p.words.assign(lock.pixels(), lock.pixels() + static_cast<std::size_t>(p.pitch) * p.height);
    return p;
}

inline void Write(Surface& surface, const Picture& p) {
    SurfaceLock lock(surface);
    if (lock)
        std::copy(p.words.begin(), p.words.end(), lock.pixels());
}

inline std::unique_ptr<Surface> MakeSurface(int width, int height,
                                            const std::function<uint32_t(int, int)>& pixel) {
    auto surface = Surface::Create(width, height);
    Picture p{width, height, surface->pitch(), {}};
    p.words.assign(static_cast<std::size_t>(p.pitch) * height, kPadding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = pixel(x, y);
    Write(*surface, p);
    return surface;
}

// A distinct, recognisable value for every position: 0xAAyyxx11-style words.
inline uint32_t Coordinates(int x, int y) {
    return 0x80000000u | (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) << 8) | 0x11;
}

// The words that differ between two pictures of the same surface, for messages.
inline int CountDifferences(const Picture& a, const Picture& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.words.size() && i < b.words.size(); ++i)
        n += a.words[i] != b.words[i];
    return n;
}

} // namespace vellum::test
