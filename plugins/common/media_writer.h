#pragma once
// Writing a make into a media file through libavformat and libavcodec, shared
// by the export plug-ins. Pictures come in as rows of 32-bit BGRA or packed
// 24-bit BGR (either row order), sound as the make hands it to export plug-ins
// (make/plugin_interface.h: 16-bit stereo PCM); the writer converts both to
// what the chosen encoders take.
//
// The file is written under a temporary name in the folder of the output and
// renamed over the output only by Finish, once the container is complete; an
// abandoned or failed write removes the temporary file and leaves an existing
// output as it was.
//
// Times: pictures carry their make time in milliseconds; the first time seen
// (picture or sound) becomes the file's zero. Sound is placed by its sample
// count from there, so slices must arrive without gaps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/plugin_interface.h"

namespace vellum::mediaout {

using Options = std::vector<std::pair<std::string, std::string>>;

enum class PixelLayout {
    kBgra,  // 4 bytes a pixel: blue, green, red, alpha
    kBgr24, // 3 bytes a pixel: blue, green, red
};

// Input sound of every make.
inline constexpr int kInputSampleRate = kExportSampleRate;
inline constexpr int kInputChannels = kExportChannels;

struct VideoSettings {
    std::string encoder; // libavcodec encoder name: "libx264", "rv20", ...
    int width = 0;       // the pictures handed in
    int height = 0;
    double frames_per_second = 15;
    // The encoded size is the picture size rounded to this multiple (the
    // picture is scaled to it): codecs with 2x2 chroma need 2, some 4.
    int size_multiple = 2;
    std::string pixel_format;  // empty: the encoder's first
    std::int64_t bit_rate = 0; // 0: no target rate
    int gop = 0;               // 0: the encoder's default
    int qmin = 0;              // 0: the encoder's default
    int qmax = 0;
    int fixed_quantizer = 0; // > 0: constant quantizer (MJPEG quality)
    int max_frame_bytes = 0; // > 0: no encoded picture larger (a muxer's packet limit)
    int threads = 0;         // > 0: the encoder's threads; 0: its own choice
    Options options;         // the encoder's private options ("crf", "preset", ...)
};

struct AudioSettings {
    std::string encoder;
    int sample_rate = kInputSampleRate;
    int channels = kInputChannels;
    std::int64_t bit_rate = 0;
    Options options;
};

struct ContainerSettings {
    std::string format; // libavformat muxer name: "mp4", "rm", "wav", ...
    Options metadata;   // "title", "author", ...
    Options options;    // muxer options ("movflags", ...)
};

class MediaWriter {
public:
    MediaWriter();
    ~MediaWriter(); // abandons an unfinished file
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // Opens the temporary file and the encoders; at least one of video and
    // audio. False with error() set when anything is missing or refused.
    bool Open(const std::string& path, const ContainerSettings& container,
              const VideoSettings* video, const AudioSettings* audio);

    // One picture of the size given at Open: `first_row` is the top row,
    // rows `row_step` bytes apart (negative for bottom-up memory).
    bool WriteVideo(const std::uint8_t* first_row, std::ptrdiff_t row_step, PixelLayout layout,
                    std::int64_t time_ms);
    // `frames` stereo frames of interleaved 16-bit samples.
    bool WriteAudio(const std::int16_t* samples, int frames, std::int64_t time_ms);

    // Drains the encoders, completes the file and renames it into place.
    bool Finish();
    // Stops and removes the temporary file.
    void Abort();

    bool is_open() const;
    bool has_video() const;
    bool has_audio() const;
    const std::string& error() const { return error_; }
    // The encoded picture size (after rounding).
    int encoded_width() const;
    int encoded_height() const;

    // The libav side, opaque here.
    struct State;

private:
    bool Fail(std::string message);

    std::unique_ptr<State> state_;
    std::string error_;
};

// A name in the folder of `path` that did not exist, created empty with the
// usual permissions (or those of an existing `path`), kept open for reading
// and writing and locked (flock) for as long as the descriptor stays open:
// the descriptor, or -1 with errno set. Part
// files of earlier makes to `path` that nobody holds locked any more (a make
// that was killed) are removed first.
int CreateLockedTemporaryBeside(const std::string& path, std::string* name);

// Renames `temporary` over `path` (following a symbolic link at `path`).
bool ReplaceWith(const std::string& temporary, const std::string& path);

// A file's extension with its dot, found after the last "/"; empty if none.
std::string ExtensionOf(const std::string& path);

// The path with its extension replaced (appended when there is none).
std::string WithExtension(const std::string& path, const std::string& extension);

} // namespace vellum::mediaout
