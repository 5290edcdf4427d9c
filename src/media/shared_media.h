#pragma once
// Media files shared by the clips that use them.
//
// Loading a project probes each file once, however many clips use it: its
// kind, picture size, duration, sound format and whether its first picture
// reads. The readers that decode pictures and sound are opened when a clip
// first asks for a picture or a second of sound, and the least recently used
// are closed again once more than a bounded number are open (and all but a
// few of those no clip holds), so a project of hundreds of clips costs what
// the clips at the current time cost.
//
// Pictures: a file keeps a few readers. A clip draws with the reader it used
// last while no other clip has taken it over; otherwise with a reader no clip
// used in the current frame (clips one after another on the time line pass
// one reader along), else with a new one. What a clip sees does not depend on
// which reader draws it: a reader seeks wherever the time asked is not just
// ahead of it, and when a time cannot be read the clip keeps showing the last
// picture it was shown.
//
// Sound: each clip reads with a reader of its own, so that its samples come
// from a decoder that only that clip moved, as if it had opened the file
// alone.
//
// Drawing ahead: once a frame is composited, the clips of the next frame may
// ask for their next pictures early (DecodeAhead); a few threads of the pool
// decode them into the readers the clips hold while the rendering thread
// goes on. What the clip's FrameAt of that time then finds is what it would
// have drawn itself, and a reader taken over by another clip meanwhile
// shows that clip only a picture of the time it asks for.
//
// The pool is guarded by one lock; a clip's readers are used by one thread
// at a time (the rendering thread), and by a drawing-ahead thread only while
// the reader is marked busy (everyone else waits for it).

#include <cstdint>
#include <memory>
#include <string>

#include "media/media_source.h"
#include "media/sound_cache.h"
#include "media/wave_format.h"

namespace vellum {

// What loading a project needs to know of a file.
struct MediaFacts {
    MediaKind kind = MediaKind::Picture;
    bool has_video = false;
    int width = 0;
    int height = 0;
    int32_t duration_ms = 0;
    bool has_audio = false;
    WaveFormat audio_format; // meaningful when has_audio
    // Whether the picture of time 0 could be read (true without pictures).
    bool first_frame_read = false;
};

class SharedMediaFile;

// The shared file, probed on first use, or null when no reader opens it. The
// same path gives the same file while any clip still uses it and the file on
// disk has not changed (size and modification time).
std::shared_ptr<SharedMediaFile> OpenSharedMediaFile(const std::string& path);

const MediaFacts& FactsOf(const SharedMediaFile& file);

// One clip's use of a shared file.
class MediaUser {
public:
    explicit MediaUser(std::shared_ptr<SharedMediaFile> file);
    ~MediaUser();
    MediaUser(const MediaUser&) = delete;
    MediaUser& operator=(const MediaUser&) = delete;

    const MediaFacts& facts() const;

    // Draws the picture of `ms`; true when it did. When it cannot, the
    // picture goes back to the last one this clip was shown (the picture of
    // time 0 before any other).
    bool FrameAt(int32_t ms);
    // The surface holding what FrameAt drew for this clip (a still picture's
    // own picture at any time); null before the first FrameAt, or when the
    // reader could not be opened again.
    Surface* picture() const;
    // Whether picture() still holds what the last FrameAt drew: false once
    // another clip has drawn with that reader or it was closed.
    bool keeps_picture() const;
    // Starts drawing the picture of `ms` on a thread of the pool, into the
    // reader this clip drew with last, if it still holds it; the next
    // FrameAt(ms) then only waits for it. Its pictures may be drawn over from
    // now on: the caller is done with picture() until that FrameAt.
    void DecodeAhead(int32_t ms);

    // The second of sound starting at `ms`, read with this clip's own reader;
    // null without sound or when unreadable.
    const AudioBuffer* AudioSecondAt(int32_t ms);
    // A sound cache reading through AudioSecondAt; null without sound. The
    // user must outlive it.
    std::unique_ptr<ClipSoundCache> MakeSoundCache(int slots = ClipSoundCache::kDefaultSlots);

    struct State;

private:
    std::shared_ptr<SharedMediaFile> file_;
    std::unique_ptr<State> state_;
};

// Drops the pictures asked for ahead and not yet begun, and waits for those
// being drawn (the end of a make, or a make stopped).
void SettleDecodeAhead();

// A new frame of rendering begins: readers used before it may pass to other
// clips. The compositor calls this at the start of each frame.
void BeginSharedMediaFrame();

// The bounds on open readers, and what is open (tests and benchmarks).
struct SharedMediaLimits {
    int video_readers = 24;
    int audio_readers = 32;
    // Of those, readers no clip holds (a probe's, or a gone clip's).
    int free_readers = 4;
};
void SetSharedMediaLimits(const SharedMediaLimits& limits);
SharedMediaLimits DefaultSharedMediaLimits();

struct SharedMediaCounts {
    int files = 0;         // files probed and still in use
    int video_readers = 0; // readers open for pictures
    int audio_readers = 0; // readers open for sound
    int64_t probes = 0;    // files probed since the program started
    int64_t opens = 0;     // readers opened since the program started
    int64_t drawn_ahead = 0; // pictures drawn ahead since the program started
    int ahead_pending = 0;   // pictures asked for ahead and not yet drawn
};
SharedMediaCounts CountSharedMedia();

} // namespace vellum
