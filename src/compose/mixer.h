#pragma once
// The sound mix: an arrangement's clips over a stretch of time into one
// buffer of the mix format (render/audio_mix.h: 44100 Hz, 16-bit, stereo).
//
// For a stretch, every active clip with sound contributes: its samples are
// read from its clip sound cache at its own time (worked out from the
// arrangement's, as the compositor does; the clips' current times are never
// moved), converted to the mix
// format when they are in another, run through its audio effects in list
// order (the two work buffers swapping, never copied) and added into the mix,
// held at the 16-bit limits. Sub arrangements mix their clips into the same
// buffer, recursively. A clip with Mute Audio contributes nothing, nor does
// anything below a muted arrangement. An arrangement with a solo clip (its
// audio master) mixes that clip alone.
//
// One mixer serves one run over a tree that does not change meanwhile (a
// make, a preview, an envelope). It keeps each clip's sound cache and two
// work buffers; Prepare makes them ahead of the run, so that mixing stretch
// after stretch allocates nothing (a clip or a longer stretch it was not
// prepared for is taken on as it comes). Clips are known by address: after
// an edit, Prepare again or use a new mixer.
//
// Threads: one thread at a time, the tree left alone by every other thread
// meanwhile (the worker, with the interface thread waiting for it to be idle).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellum {

class Clip;
class ClipSoundCache;
class ClipMedia;

// Receives the progress texts ("Processing: <effect> <clip>") on the mixing
// thread; the text lives only for the call.
using MixStatusSink = void (*)(void* context, std::string_view text);

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    void set_status(MixStatusSink sink, void* context) {
        status_ = sink;
        status_context_ = context;
    }

    // Makes the sound cache of every clip with sound below `root` (afresh,
    // except for sounds given with SetSound) and work buffers for stretches
    // of up to `max_duration_ms`.
    void Prepare(const Clip& root, int max_duration_ms);

    // Gives the clip this sound in place of its media's, for as long as the
    // mixer lives (generated sound, tests). None takes it away again.
    void SetSound(const Clip& clip, std::unique_ptr<ClipSoundCache> sound);

    // The entry point of the make and the preview: the arrangement as it
    // sounds for `duration_ms` from its time `start_ms`, written to `out`
    // (MixFramesFor(duration_ms) frames, silence where nothing sounds);
    // answers the frames written. `start_ms` is the arrangement's own time.
    int MixArrangement(const Clip& root, int start_ms, int duration_ms, std::int16_t* out);

    // Adds the clip's sound for the stretch that starts at its own time
    // `time` to `mix`: byte_count / 4 frames, `duration_ms` of the clip's
    // media. True when the clip contributed.
    bool mix_clip(const Clip& clip, int time, std::int16_t* mix, int duration_ms, int byte_count);

    // Copies `duration_ms` of the clip's sound, in its own format, from its
    // own time `time` into `buffer`; answers the bytes copied (0 when the
    // stretch starts outside the media, silence for its part past the end,
    // never more than `capacity`).
    std::size_t read_clip_sound(const Clip& clip, int time, std::uint8_t* buffer,
                                std::size_t capacity, int duration_ms);

private:
    struct Sound {
        const ClipMedia* media = nullptr; // what the cache reads; none for a given sound
        std::unique_ptr<ClipSoundCache> cache;
        bool given = false;
    };

    bool MixClipAt(const Clip& clip, int t, std::int16_t* mix, int duration_ms, int frames,
                   int depth);
    bool MixArrangementAt(const Clip& arrangement, int t, std::int16_t* mix, int duration_ms,
                          int frames, int depth);
    bool MixMedia(const Clip& clip, int t, std::int16_t* mix, int duration_ms, int frames);
    ClipSoundCache* SoundOf(const Clip& clip);
    void MakeSounds(const Clip& clip, int depth);
    // Work buffers of at least this many bytes each (A may need more for the
    // source, see SourceBytes).
    void EnsureBuffers(std::size_t a_bytes, std::size_t b_bytes);
    void ShowStatus(std::string_view effect, const Clip& clip) const;

    std::unordered_map<const Clip*, Sound> sounds_;
    // Work buffers A (the clip's source samples, then the mix format) and B.
    std::vector<std::int16_t> a_;
    std::vector<std::int16_t> b_;
    MixStatusSink status_ = nullptr;
    void* status_context_ = nullptr;
};

} // namespace vellum
