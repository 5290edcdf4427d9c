#pragma once
// The loudness curve of a clip's sound, taken into the variable clipboard.
//
// Every 15 ms along the clip's place on its parent's time line, 15 ms of the
// clip's mixed sound (effects, mutes and sub arrangements as the make hears
// them) are measured for their peak, which becomes a key frame at that time:
// the variable's minimum for silence, its maximum for a full-scale peak.
// The curve is then stretched onto the variable's whole range (full_range),
// so the loudest moment reaches the top whatever the clip's level.

#include "item/item.h"

namespace vellum {

class AudioMixer;
class Clip;
class Variable;

// "Get Audio Envelope"
inline constexpr int kCmdGetAudioEnvelope = 173;

inline constexpr int kEnvelopeStepMs = 15;
// 15 ms of the mix format; the peak is taken over its first 1323 samples.
inline constexpr int kEnvelopeStepBytes = 2646;
inline constexpr int kEnvelopeStepSamples = kEnvelopeStepBytes / 2;

// Replaces the clipboard's key frames with the clip's envelope, mixed by
// `mixer` (with the sounds it was given) or by a mixer of its own. The
// clip's current time stays where it is. False (the clipboard left empty)
// when the clip covers no time.
bool AudioEnvelope(const Clip& clip, Variable& clipboard, AudioMixer& mixer);
bool AudioEnvelope(const Clip& clip, Variable& clipboard);

// The command's operation on the root clip: the envelope of its current
// clip, when that clip has sound, under the edit gate. Answers the flags
// for HandleResult: a redraw when the clipboard changed, else 0.
ResultFlags GetAudioEnvelope(Clip& root, Variable& clipboard);

} // namespace vellum
