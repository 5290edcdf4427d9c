/*
 * Sums the sound of a clip tree over a span of time into a buffer of 16-bit samples, two per
 * frame. Each clip's sound cache lives in sounds_, keyed by the clip's address. Caches handed in
 * through SetSound stay until removed; the others are made from the clip's media on demand and
 * dropped by each Prepare. Prepare makes the caches and grows the scratch buffers a_ and b_.
 * MixArrangement clears the output and descends through arrangements to each active, unmuted media
 * clip, which is read into a_, converted into b_ when not in the mix format, passed through its
 * audio effects with the two buffers taking turns, and added into the output with saturation.
 */
#include "compose/mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "project/clip.h"
#include "media/media_source.h"
#include "media/sound_cache.h"
#include "platform/string_table.h"
#include "project/clip_media.h"
#include "project/project_file.h"
#include "render/audio_mix.h"
#include "render/effect.h"
#include "compose/compositor.h"

namespace vellum {

namespace {

constexpr char kProcessing[] = "Processing";

SoundShape ShapeOf(const WaveFormat& format) {
    return {format.samples_per_sec, format.channels, format.bits_per_sample, format.block_align};
}

// Only PCM whose shape the conversion accepts is mixed; anything else is passed over silently.
bool Mixable(const WaveFormat& format) {
    return format.format_tag == kWaveFormatPcm && IsConvertible(ShapeOf(format));
}

// The most a read of `duration_ms` can copy: every block it touches, whole.
std::size_t SourceBytes(const ClipSoundCache& sound, int duration_ms) {
    // Worked example: 2500 ms gives 2500 / 1000 + 2 = 4 blocks, and a negative duration counts as
    // 0, giving 2.
    const std::size_t blocks = static_cast<std::size_t>(std::max(duration_ms, 0) / 1000) + 2;
    return blocks * sound.block_bytes();
}

std::size_t MixBytes(int frames) {
    return static_cast<std::size_t>(std::max(frames, 0)) * kMixBytesPerFrame;
}

std::string_view NameOf(const Clip& clip) {
    const char* name = clip.header().name;
    // The name may fill the whole array without a terminator, so strnlen stops at the array's
    // size.
    return std::string_view(name, strnlen(name, sizeof clip.header().name));
}

} // namespace

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

// --- Sounds and buffers ------------------------------------------------------------

void AudioMixer::SetSound(const Clip& clip, std::unique_ptr<ClipSoundCache> sound) {
    // Removing the entry lets SoundOf make a cache from the clip's media the next time it is
    // asked.
    if (!sound) {
        sounds_.erase(&clip);
        return;
    }
    Sound& entry = sounds_[&clip];
    entry.media = nullptr;
    entry.cache = std::move(sound);
    // A given cache is reused whatever media the clip points at, and Prepare keeps it.
    entry.given = true;
}

ClipSoundCache* AudioMixer::SoundOf(const Clip& clip) {
    ClipMedia* media = clip.media();
    const auto found = sounds_.find(&clip);
    if (found != sounds_.end()) {
        const Sound& known = found->second;
        // A made cache is reused only while the clip still points at the media it was made from;
        // new media gets a new cache.
        if (known.given || (media && known.media == media))
            return known.cache.get();
    }
    std::unique_ptr<ClipSoundCache> cache =
        media && media->has_audio() ? media->MakeSoundCache() : nullptr;
    if (!cache) {
        // A stale entry is erased so a clip that lost its audio is not mixed from an old cache.
        if (found != sounds_.end())
            sounds_.erase(found);
        return nullptr;
    }
    Sound& entry = sounds_[&clip];
    entry.media = media;
    entry.cache = std::move(cache);
    entry.given = false;
    return entry.cache.get();
}

void AudioMixer::MakeSounds(const Clip& clip, int depth) {
    if (clip.has_audio())
        SoundOf(clip);
    // This is the same depth bound MixArrangementAt stops at, so a cache is made ahead for every
    // clip that can be mixed.
    if (depth + 1 >= kMaxNestingDepth)
        return;
    for (int i = 0; i < clip.clip_count(); ++i)
        if (Clip* child = clip.clip(i))
            MakeSounds(*child, depth + 1);
}

void AudioMixer::Prepare(const Clip& root, int max_duration_ms) {
    // Made caches are dropped so they are rebuilt against each clip's current media.
    std::erase_if(sounds_, [](const auto& entry) { return !entry.second.given; });
    MakeSounds(root, 0);
    const std::size_t out_bytes = MixBytes(MixFramesFor(max_duration_ms));
    std::size_t source_bytes = 0;
    for (const auto& [clip, sound] : sounds_)
        if (sound.cache)
            source_bytes = std::max(source_bytes, SourceBytes(*sound.cache, max_duration_ms));
    // a_ receives the raw source read as well as the mix, so it needs the larger size; b_ only
    // ever holds mix output.
    EnsureBuffers(std::max(out_bytes, source_bytes), out_bytes);
}

void AudioMixer::EnsureBuffers(std::size_t a_bytes, std::size_t b_bytes) {
    // This rounds bytes up to whole 16-bit samples, so 5 bytes need 3. The buffers only grow.
    const auto samples = [](std::size_t bytes) { return (bytes + 1) / 2; };
    if (a_.size() < samples(a_bytes))
        a_.resize(samples(a_bytes));
    if (b_.size() < samples(b_bytes))
        b_.resize(samples(b_bytes));
}

void AudioMixer::ShowStatus(std::string_view effect, const Clip& clip) const {
    if (!status_)
        return;
    const std::string_view name = NameOf(clip);
    char text[640];
    // The effect name is capped at 256 characters and the clip name is cut by snprintf. n is what
    // the whole text would need, so it is clamped: n = 700 gives 639.
    const int n = std::snprintf(text, sizeof text, "%s: %.*s %.*s", kProcessing,
                                static_cast<int>(std::min<std::size_t>(effect.size(), 256)),
                                effect.data(), static_cast<int>(name.size()), name.data());
    if (n > 0)
        status_(status_context_, std::string_view(text, std::min<std::size_t>(n, sizeof text - 1)));
}

// --- Reading -----------------------------------------------------------------------

std::size_t AudioMixer::read_clip_sound(const Clip& clip, int time, std::uint8_t* buffer,
                                        std::size_t capacity, int duration_ms) {
    ClipSoundCache* sound = SoundOf(clip);
    if (!sound || !buffer)
        return 0;
    // The clip's own time already counts its offset into the media.
    return sound->Read(time, duration_ms, buffer, capacity);
}

// --- Mixing ------------------------------------------------------------------------

int AudioMixer::MixArrangement(const Clip& root, int start_ms, int duration_ms, std::int16_t* out) {
    const int frames = MixFramesFor(duration_ms);
    if (frames == 0 || !out)
        return 0;
    // The output is cleared because every clip is added on top of it.
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), std::int16_t{0});
    // The arrangement itself is neither muted nor out of time here: it is
    // what is being heard.
    MixArrangementAt(root, start_ms, out, duration_ms, frames, 0);
    return frames;
}

bool AudioMixer::mix_clip(const Clip& clip, int time, std::int16_t* mix, int duration_ms,
                          int byte_count) {
    const int frames = byte_count / kMixBytesPerFrame;
    if (frames <= 0 || !mix)
        return false;
    return MixClipAt(clip, time, mix, duration_ms, frames, 0);
}

bool AudioMixer::MixClipAt(const Clip& clip, int t, std::int16_t* mix, int duration_ms,
                           int frames, int depth) {
    // A muted clip or one outside its time adds nothing.
    if (clip.header().audio_mute != 0 || !IsActive(clip, t))
        return false;
    if (clip.is_arrangement())
        return MixArrangementAt(clip, t, mix, duration_ms, frames, depth);
    return MixMedia(clip, t, mix, duration_ms, frames);
}

bool AudioMixer::MixArrangementAt(const Clip& arrangement, int t, std::int16_t* mix,
                                  int duration_ms, int frames, int depth) {
    if (depth + 1 >= kMaxNestingDepth)
        return false;
    // With an audio master set, only that clip is heard.
    if (const Clip* solo = arrangement.audio_master())
        return MixClipAt(*solo, solo->LocalTimeAt(t), mix, duration_ms, frames, depth + 1);
    bool contributed = false;
    for (int i = 0; i < arrangement.clip_count(); ++i)
        if (const Clip* child = arrangement.clip(i))
            contributed |=
                MixClipAt(*child, child->LocalTimeAt(t), mix, duration_ms, frames, depth + 1);
    return contributed;
}

bool AudioMixer::MixMedia(const Clip& clip, int t, std::int16_t* mix, int duration_ms,
                          int frames) {
    if (!clip.has_audio())
        return false;
    ClipSoundCache* sound = SoundOf(clip);
    if (!sound || !Mixable(sound->format()))
        return false;
    const SoundShape shape = ShapeOf(sound->format());
    const std::size_t out_bytes = MixBytes(frames);
    const std::size_t source_capacity = SourceBytes(*sound, duration_ms);
    // The buffers are grown here as well, in case Prepare was given a shorter duration.
    EnsureBuffers(std::max(out_bytes, source_capacity), out_bytes);

    auto* a_bytes = reinterpret_cast<std::uint8_t*>(a_.data());
    const std::size_t copied = sound->Read(t, duration_ms, a_bytes, source_capacity);
    if (copied == 0)
        return false;
    std::int16_t* current = a_.data();
    std::int16_t* other = b_.data();
    // In the mix format the bytes read are already samples in a_. Otherwise they are converted
    // into b_, and the swap makes current point at the converted samples.
    if (IsMixFormat(shape)) {
        // A stretch that ends with the media is silent after it, not
        // whatever the buffer held from the clip before.
        if (copied < out_bytes)
            std::memset(a_bytes + copied, 0, out_bytes - copied);
    } else {
        ConvertToMix(a_bytes, copied, shape, b_.data(), frames);
        std::swap(current, other);
    }

    const int byte_count = static_cast<int>(out_bytes);
    for (int i = 0; i < clip.audio_effect_count(); ++i) {
        // Entries that are not an Effect are skipped.
        auto* effect = dynamic_cast<Effect*>(clip.audio_effect(i));
        // A switched-off effect is passed over, as it is in the picture.
        if (!effect || !effect->is_active(t))
            continue;
        if (status_)
            ShowStatus(StringById(effect->GetID()), clip);
        // When apply returns true its result is in other, so the swap makes that the current
        // buffer; on false, current keeps the samples it had.
        if (effect->apply(current, other, byte_count, t))
            std::swap(current, other);
    }
    AddSaturating(current, mix, 2 * static_cast<std::size_t>(frames));
    return true;
}

} // namespace vellum
