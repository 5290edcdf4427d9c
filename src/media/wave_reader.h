#pragma once
// Reader of RIFF WAVE files holding PCM sound. It hands out the sound one
// whole second at a time in the file's own format: the block of second s
// covers s x 1000 to s x 1000 + 999 ms, and whatever the file lacks at the
// end stays silence.

#include <cstdint>
#include <memory>
#include <string>

#include "media/riff.h"
#include "media/wave_format.h"

namespace vellum {

class WaveReader {
public:
    const WaveFormat& format() const { return format_; }
    int32_t duration_ms() const { return duration_ms_; }
    uint32_t data_size() const { return data_size_; }
    int64_t data_offset() const { return data_offset_; }

private:
    friend std::unique_ptr<WaveReader> OpenWaveReader(const std::string& path);
    friend const AudioBuffer* WaveAudioSecondAt(WaveReader& reader, int32_t ms);

    RiffFile file_;
    RiffChunk riff_chunk_;
    RiffChunk sub_chunk_;
    WaveFormat format_;
    uint32_t data_size_ = 0;
    int64_t data_offset_ = 0;
    AudioBuffer buffer_;
    int32_t duration_ms_ = 0;
    bool ready_ = false;
};

// Null unless the file is a RIFF WAVE with a PCM "fmt " chunk and a non-empty
// "data" chunk, in a format of sane size. Nothing stays open on failure.
std::unique_ptr<WaveReader> OpenWaveReader(const std::string& path);

// The second that holds `ms`, or null for a time before 0 or at or after the
// end. The buffer belongs to the reader and holds until the next call.
const AudioBuffer* WaveAudioSecondAt(WaveReader& reader, int32_t ms);

inline void CloseWaveReader(std::unique_ptr<WaveReader>& reader) {
    reader.reset();
}

} // namespace vellum
