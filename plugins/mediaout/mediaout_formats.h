#pragma once
// The formats the media export plug-in writes and what each quality setting
// asks of their encoders.

#include <string_view>

#include "media_writer.h"

namespace vellum::mediaout {

enum class Format { kMp4, kWebm, kAvi, kWav, kPng };
enum class Quality { kDraft, kGood, kBest };

inline constexpr int kFormatCount = 5;
inline constexpr int kQualityCount = 3;

struct FormatInfo {
    Format format;
    std::string_view label;     // as the options dialog lists it
    const char* extension;      // with its dot
    std::string_view container; // muxer; empty for the picture sequence
    bool video;                 // carries pictures
    bool audio;                 // carries sound
};

inline constexpr FormatInfo kFormats[kFormatCount] = {
    {Format::kMp4, "MP4 (H.264 video, AAC sound)", ".mp4", "mp4", true, true},
    {Format::kWebm, "WebM (VP9 video, Opus sound)", ".webm", "webm", true, true},
    {Format::kAvi, "AVI (Motion JPEG video, PCM sound)", ".avi", "avi", true, true},
    {Format::kWav, "WAV (sound only)", ".wav", "wav", false, true},
    {Format::kPng, "PNG picture sequence (pictures only)", ".png", "", true, false},
};

inline constexpr std::string_view kQualityLabels[kQualityCount] = {"Draft", "Good", "Best"};

const FormatInfo& InfoOf(Format format);

// The format whose extension this is (ASCII case ignored), if any.
const FormatInfo* FormatOfExtension(std::string_view extension);

// The chosen format, or the one that can carry a make of these kinds when the
// chosen one cannot: sound only goes to WAV, pictures without sound to MP4.
Format EffectiveFormat(Format chosen, bool video_present, bool audio_present);

// Encoder settings of a format at a quality; the picture size and rate are
// the caller's to fill in.
VideoSettings VideoSettingsFor(Format format, Quality quality);
AudioSettings AudioSettingsFor(Format format, Quality quality);

} // namespace vellum::mediaout
