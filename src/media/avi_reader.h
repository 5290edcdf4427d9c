#pragma once
// Reader of AVI files: the pictures of the first video stream and, when it is
// plain PCM (8 or 16 bits, 1 or 2 channels), the sound of the first audio
// stream. Only files whose container is AVI open; everything else is left to
// the readers tried after this one.
//
// Frames are decoded into 24-bit rows, bottom row first, and copied unscaled
// into the reader's picture, which has the video's size. Sound comes one
// whole second at a time: the block for any time in second s starts at
// sample s x rate, and whatever the stream lacks at its end stays silence.

#include <cstdint>
#include <memory>
#include <string>

#include "media/wave_format.h"
#include "platform/surface.h"

namespace vellum {

// Used when the stream's length cannot be turned into a time.
inline constexpr int32_t kAviFallbackDurationMs = 10000;

class AviReader {
public:
    ~AviReader();
    AviReader(const AviReader&) = delete;
    AviReader& operator=(const AviReader&) = delete;

    Surface& picture() { return *picture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int32_t duration_ms() const { return duration_ms_; }
    bool audio_ready() const { return audio_ready_; }
    // Meaningful only when audio_ready().
    const WaveFormat& audio_format() const { return audio_format_; }

    struct Impl;

private:
    AviReader();
    friend std::unique_ptr<AviReader> OpenAviReader(const std::string& path);
    friend bool AviFrameAt(AviReader& reader, int32_t ms);
    friend const AudioBuffer* AviAudioSecondAt(AviReader& reader, int32_t ms);

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Surface> picture_;
    int width_ = 0;
    int height_ = 0;
    int32_t duration_ms_ = 0;
    WaveFormat audio_format_;
    AudioBuffer audio_buffer_;
    bool audio_ready_ = false;
};

// Null unless the file is an AVI with a decodable video stream of at most
// Surface::kMaxSide pixels a side. Sound that cannot be used leaves the
// reader video-only; it never fails the open.
std::unique_ptr<AviReader> OpenAviReader(const std::string& path);

// True when the picture now shows the frame of time `ms`; false for a time
// outside the stream or a frame that cannot be decoded (the picture keeps
// what it had).
bool AviFrameAt(AviReader& reader, int32_t ms);

// The whole second that holds `ms`, or null without sound or when nothing of
// that second can be read. The buffer belongs to the reader.
const AudioBuffer* AviAudioSecondAt(AviReader& reader, int32_t ms);

inline void CloseAviReader(std::unique_ptr<AviReader>& reader) {
    reader.reset();
}

} // namespace vellum
