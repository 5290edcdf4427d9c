#include "compose/audio_envelope.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "project/clip.h"
#include "project/clip_model.h"
#include "render/audio_mix.h"
#include "compose/mixer.h"
#include "variables/curve_ops.h"
#include "variables/variable.h"

namespace vellum {

namespace {
constexpr std::int64_t kReserveKeysAtMost = 1 << 20;
} // namespace

bool AudioEnvelope(const Clip& clip, Variable& clipboard) {
    AudioMixer mixer;
    return AudioEnvelope(clip, clipboard, mixer);
}

bool AudioEnvelope(const Clip& clip, Variable& clipboard, AudioMixer& mixer) {
    clipboard.clear_keys();
    const std::int64_t begin = clip.GetStart();
    const std::int64_t end = std::min<std::int64_t>(begin + clip.GetLength(), INT_MAX);
    if (end <= begin)
        return false;
    mixer.Prepare(clip, kEnvelopeStepMs);
    // Room ahead for the key frames of up to a few hours; a longer clip
    // grows the array as it goes.
    clipboard.reserve_keys(static_cast<int>(
        std::min<std::int64_t>((end - begin) / kEnvelopeStepMs + 1, kReserveKeysAtMost)));
    const double minimum = clipboard.minimum();
    const double range = clipboard.maximum() - clipboard.minimum();
    // Room for the whole frames of the step; the half frame at its end is
    // never written and stays silent.
    std::array<std::int16_t, kEnvelopeStepSamples + 1> buffer;
    for (std::int64_t t = begin; t < end; t += kEnvelopeStepMs) {
        buffer.fill(0);
        mixer.mix_clip(clip, clip.LocalTimeAt(static_cast<int>(t)), buffer.data(), kEnvelopeStepMs,
                       kEnvelopeStepBytes);
        const int peak = PeakMagnitude(buffer.data(), kEnvelopeStepSamples);
        clipboard.set_key(static_cast<int>(t), minimum + (peak / 32768.0) * range);
    }
    FullRange(clipboard);
    return true;
}

ResultFlags GetAudioEnvelope(Clip& root, Variable& clipboard) {
    Clip* clip = root.current_clip();
    if (!clip || !HasAudio(*clip))
        return 0;
    EditScope edit(root);
    return AudioEnvelope(*clip, clipboard) ? kResultHandled : 0;
}

} // namespace vellum
