#pragma once
// Reader of every other media file FFmpeg can read (MPEG, MP4 and QuickTime,
// ASF and WMV, Matroska and WebM, MP3, FLAC, Ogg, ...): the pictures of its
// main video stream by time and the sound of its main audio stream, decoded
// to 16-bit PCM at the file's own rate with one channel (mono sources) or two.
//
// Times are milliseconds from the start of the media, turned into stream
// positions in 64 bits (ms x 10000 in 100-nanosecond units), so long files
// seek as exactly as short ones. Reading in order decodes forward; a jump
// seeks to the key frame before the time and decodes from there. Unlike the
// AVI and WAVE readers, a sound block starts at the time asked, not at a
// whole second.

#include <cstdint>
#include <memory>
#include <string>

#include "media/wave_format.h"
#include "platform/surface.h"

namespace vellum {

struct OpenedInput;

class StreamReader {
public:
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    bool video_ready() const { return video_ready_; }
    bool audio_ready() const { return audio_ready_; }
    // Null for a file with sound only, and for a reader opened to probe until
    // it draws its first picture.
    Surface* picture() { return picture_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    double duration_seconds() const { return duration_seconds_; }
    // The duration in whole milliseconds, truncated.
    int32_t duration_ms() const;
    // Meaningful only when audio_ready(): 16-bit PCM, 1 or 2 channels.
    const WaveFormat& audio_format() const { return audio_format_; }

    // How many times reading had to seek instead of decoding on (for tests
    // and benchmarks of sequential reading).
    int video_seek_count() const;
    int audio_seek_count() const;

    struct Impl;

private:
    StreamReader();
    friend std::unique_ptr<StreamReader> OpenStreamReader(const std::string& path,
                                                          OpenedInput* input, bool to_probe);
    friend Surface* StreamFrameAt(StreamReader& reader, int32_t ms);
    friend bool StreamFirstPictureReads(StreamReader& reader);
    friend const AudioBuffer* StreamAudioAt(StreamReader& reader, int32_t ms);

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Surface> picture_;
    bool video_ready_ = false;
    int width_ = 0;
    int height_ = 0;
    WaveFormat audio_format_;
    AudioBuffer audio_buffer_;
    bool audio_ready_ = false;
    double duration_seconds_ = 0;
};

// Null when neither a video nor an audio stream can be decoded, when the
// file is a still picture (those belong to the picture loaders), or when its
// duration cannot be told.
// Picture decoders opened from now on take at most `threads` threads each
// (0: as many as the cores the process may use, at most 4). Many layers
// decoded side by side, one thread each, cost less than every decoder
// running frame threads of its own.
void LimitPictureDecoderThreads(int threads);

std::unique_ptr<StreamReader> OpenStreamReader(const std::string& path);
// The same with the file already opened once (media readers only): its
// streams are analysed once for both pictures and sound. With `to_probe`, the
// reader costs what telling the file's facts needs: its pictures decode on
// one thread and it has no picture surface until it first draws, when it
// takes both (StreamFirstPictureReads answers for time 0 meanwhile).
std::unique_ptr<StreamReader> OpenStreamReader(const std::string& path, OpenedInput* input,
                                               bool to_probe = false);

// The picture showing the frame of time `ms`, or null (no video, a time
// outside the media, or a frame that cannot be decoded).
Surface* StreamFrameAt(StreamReader& reader, int32_t ms);

// Whether the picture of time 0 reads, as StreamFrameAt(reader, 0) would
// answer, without drawing it: a probing reader decodes it on its one thread
// and makes its conversion ready.
bool StreamFirstPictureReads(StreamReader& reader);

// One second of sound from `ms` on, silence where the media has none; null
// without sound or when nothing from that time on can be read.
const AudioBuffer* StreamAudioAt(StreamReader& reader, int32_t ms);

inline void CloseStreamReader(std::unique_ptr<StreamReader>& reader) {
    reader.reset();
}

} // namespace vellum
