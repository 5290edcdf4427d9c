#pragma once
// Opening a media file for a clip: the readers are tried in a fixed order,
// AviReader, WaveReader, StreamReader, then the still picture loaders, and
// the first that opens wins. No reader decides by the file's name.
//
// The workspace's OpenMedia calls OpenMediaFile, takes the frame size and
// length from the answer and keeps the MediaSource as the clip's media.

#include <cstdint>
#include <memory>
#include <string>

#include "media/avi_reader.h"
#include "media/sound_cache.h"
#include "media/stream_reader.h"
#include "media/wave_reader.h"
#include "platform/surface.h"

namespace vellum {

enum class MediaKind { Avi, Wave, Stream, Picture };

// The length a still picture gets on the time line.
inline constexpr int32_t kStillPictureLengthMs = 10000;

class MediaSource {
public:
    MediaKind kind() const { return kind_; }

    // The clip's frame surface: the still picture, else the AVI reader's
    // picture, else the stream reader's; null for sound alone.
    Surface* frame_surface();
    int width() const;
    int height() const;
    // The reader's duration; kStillPictureLengthMs for a still picture.
    int32_t duration_ms() const;

    bool has_video() const;
    bool has_audio() const;
    // Null without sound.
    const WaveFormat* audio_format() const;

    // Draws the frame of `ms` into the frame surface; true when it did (a
    // still picture always shows itself).
    bool FrameAt(int32_t ms);
    // What FrameAt(0) answers. A source opened to probe may answer without
    // drawing: its frame_surface() stays null until the first FrameAt.
    bool FirstFrameReads();
    // The second of sound that starts at the whole second `ms` (the sound
    // cache only asks whole seconds); null without sound or when unreadable.
    const AudioBuffer* AudioSecondAt(int32_t ms);

    // A sound cache fed by this source; null without sound. The source must
    // outlive it.
    std::unique_ptr<ClipSoundCache> MakeSoundCache(int slots = ClipSoundCache::kDefaultSlots);

    AviReader* avi() { return avi_.get(); }
    WaveReader* wave() { return wave_.get(); }
    StreamReader* stream() { return stream_.get(); }
    Surface* picture() { return picture_.get(); }

private:
    friend std::unique_ptr<MediaSource> OpenMediaFile(const std::string& path, bool to_probe);

    MediaKind kind_ = MediaKind::Picture;
    std::unique_ptr<AviReader> avi_;
    std::unique_ptr<WaveReader> wave_;
    std::unique_ptr<StreamReader> stream_;
    std::unique_ptr<Surface> picture_;
};

// Null when no reader opens the file and it is no still picture. With
// `to_probe`, a file the stream reader opens costs only what telling its
// facts needs (see OpenStreamReader): the same facts, and the same pictures
// once it draws.
std::unique_ptr<MediaSource> OpenMediaFile(const std::string& path, bool to_probe = false);

} // namespace vellum
