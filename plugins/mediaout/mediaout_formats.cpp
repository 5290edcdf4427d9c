/*
 * Maps each export format and quality level to concrete encoder settings, and answers lookups on
 * the format table from the header. Extension lookups and the fallback from a chosen format to one
 * that can carry the make both read that single table. Quality works as an index from 0 to 2 into
 * small per-format arrays, so Draft, Good and Best must keep their enum order. Video settings for
 * a Draft MP4 also cap the encoder's threads by the usable core count.
 */
#include "mediaout_formats.h"

#include "platform/usable_cores.h"

namespace vellum::mediaout {

namespace {

// Compares two extensions byte by byte, folding only the ASCII letters A to Z to lower case; other
// bytes must match exactly, so ".PNG" equals ".png".
bool SameExtension(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Turns the enum's position (Draft 0, Good 1, Best 2) into the index used by every quality array
// below.
int Index(Quality quality) {
    return static_cast<int>(quality);
}

// The make composites the next frame on one core while the plug-in encodes.
// A fast encoder (x264 at its fastest) keeps up with fewer cores, and extra
// threads of its own would only take turns with the compositor: it gets the
// other cores. Slower settings, where encoding is the longer part, keep the
// encoder's own choice of all of them.
int FastEncoderThreads() {
    const int cores = UsableCores();
    // Leaves one core to the compositor: 8 cores give 7 threads, 3 give 2, and 2 or fewer give 1.
    return cores > 2 ? cores - 1 : 1;
}

} // namespace

// Returns the table entry for a format. A value missing from the table falls back to the first
// entry rather than failing.
const FormatInfo& InfoOf(Format format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return info;
    return kFormats[0];
}

const FormatInfo* FormatOfExtension(std::string_view extension) {
    for (const FormatInfo& info : kFormats)
        if (SameExtension(info.extension, extension))
            return &info;
    return nullptr;
}

// A chosen format is kept when it carries either kind that is present, so WAV stays WAV for a make
// with pictures and sound. Otherwise, pictures go to MP4 and anything else, including a make with
// neither kind, goes to WAV. For example, PNG for a sound-only make becomes WAV.
Format EffectiveFormat(Format chosen, bool video_present, bool audio_present) {
    const FormatInfo& info = InfoOf(chosen);
    if ((video_present && info.video) || (audio_present && info.audio))
        return chosen;
    return video_present ? Format::kMp4 : Format::kWav;
}

VideoSettings VideoSettingsFor(Format format, Quality quality) {
    const int q = Index(quality);
    VideoSettings v;
    switch (format) {
    case Format::kMp4: {
        static constexpr const char* kPreset[] = {"ultrafast", "fast", "slow"};
        static constexpr const char* kCrf[] = {"28", "23", "18"};
        v.encoder = "libx264";
        v.pixel_format = "yuv420p";
        v.options = {{"preset", kPreset[q]}, {"crf", kCrf[q]}};
        // Only Draft sets a thread count; Good and Best leave the encoder's own default.
        if (quality == Quality::kDraft)
            v.threads = FastEncoderThreads();
        break;
    }
    case Format::kWebm: {
        static constexpr const char* kDeadline[] = {"realtime", "good", "good"};
        static constexpr const char* kCpuUsed[] = {"8", "4", "2"};
        static constexpr const char* kCrf[] = {"40", "32", "24"};
        v.encoder = "libvpx-vp9";
        v.pixel_format = "yuv420p";
        v.options = {{"deadline", kDeadline[q]},
                     {"cpu-used", kCpuUsed[q]},
                     {"crf", kCrf[q]},
                     {"row-mt", "1"}};
        break;
    }
    case Format::kAvi: {
        static constexpr int kQuantizer[] = {6, 3, 2};
        v.encoder = "mjpeg";
        v.pixel_format = "yuvj420p";
        v.fixed_quantizer = kQuantizer[q];
        break;
    }
    case Format::kPng: {
        static constexpr const char* kCompression[] = {"1", "6", "9"};
        v.encoder = "png";
        v.pixel_format = "rgb24";
        v.size_multiple = 1;
        v.options = {{"compression_level", kCompression[q]}};
        break;
    }
    // WAV carries no pictures, so its settings stay as constructed.
    case Format::kWav:
        break;
    }
    return v;
}

AudioSettings AudioSettingsFor(Format format, Quality quality) {
    const int q = Index(quality);
    AudioSettings a;
    switch (format) {
    case Format::kMp4: {
        static constexpr std::int64_t kRate[] = {96000, 160000, 256000};
        a.encoder = "aac";
        a.bit_rate = kRate[q];
        break;
    }
    case Format::kWebm: {
        static constexpr std::int64_t kRate[] = {64000, 128000, 192000};
        a.encoder = "libopus";
        a.sample_rate = 48000; // the only rate Opus takes
        a.bit_rate = kRate[q];
        break;
    }
    // AVI and WAV both take uncompressed 16-bit PCM, so quality has no effect on them.
    case Format::kAvi:
    case Format::kWav:
        a.encoder = "pcm_s16le";
        break;
    // A picture sequence carries no sound, so its audio settings stay as constructed.
    case Format::kPng:
        break;
    }
    return a;
}

} // namespace vellum::mediaout
