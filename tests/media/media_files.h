#pragma once
// Test media made on the spot with FFmpeg's own libraries: a few solid-colour
// frames at chosen times and a few seconds of sound whose every sample is
// known, in any container and codec FFmpeg can write. The readers under test
// must then give back exactly those colours and samples.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace vellum::test {

struct VideoPlan {
    std::string codec = "rawvideo"; // an FFmpeg encoder name
    std::string pixel_format = "bgr24";
    int width = 8;
    int height = 6;
    int time_base_den = 25; // frames are timed in 1/den seconds
    struct Frame {
        int64_t pts;    // in 1/time_base_den seconds
        uint32_t color; // 0xRRGGBB; the top row has the inverse colour
    };
    std::vector<Frame> frames;

    // Frames 0 .. count-1 at one tick each, colours from `color(i)`.
    static VideoPlan Steady(int count, int fps, std::function<uint32_t(int)> color);
};

struct AudioPlan {
    std::string codec = "pcm_s16le";
    int rate = 8000;
    int channels = 1;
    int64_t samples = 8000;
    // Sample i of channel c as a 16-bit value; 8-bit codecs keep the top byte.
    std::function<int16_t(int64_t i, int c)> sample = [](int64_t i, int c) {
        return static_cast<int16_t>((i * 7 + c * 1000) % 30000);
    };
};

// False when FFmpeg cannot write the plan (a missing encoder, say).
bool WriteMedia(const std::string& path, const std::string& container, const VideoPlan* video,
                const AudioPlan* audio);

// The duration FFmpeg itself reports for a file, in seconds (0 when unknown).
double ProbeDurationSeconds(const std::string& path);

// A colour as the 32-bit picture holds it: blue, green, red bytes, opaque.
inline uint32_t Opaque(uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// Pixel (x, y) of a picture as stored; 0 when it cannot be locked.
inline uint32_t PixelAt(Surface& s, int x, int y) {
    SurfaceLock lock(s);
    return lock ? lock.row(y)[x] : 0;
}

// A frame's own colour, read below the top row (which holds the inverse);
// 0 without a picture.
inline uint32_t FrameColour(Surface* s) {
    return s ? PixelAt(*s, 1, s->height() - 1) : 0;
}

} // namespace vellum::test
