#pragma once
// The settings of the "Real Media Options" dialog, kept in memory for the
// plug-in's life (never saved), and the rules that keep the target
// audiences consistent.

#include <cstdint>

namespace vellum::streamout {

// Audiences in the order of their codes (and of the dialog's boxes).
enum AudienceIndex {
    k28K,
    k56K,
    kDualIsdn,
    kCorporateLan,
    k256K,
    k384K,
    k512K,
    kAudienceCount,
};

// What the engine is told for each audience, by index.
inline constexpr std::int32_t kAudienceCodes[kAudienceCount] = {0, 1, 3, 5, 6, 7, 8};
inline constexpr const char* kAudienceLabels[kAudienceCount] = {
    "28K", "56K", "Dual ISDN", "Corporate LAN", "256K", "384K", "512K"};

inline constexpr int kAudioFormatCount = 4;
inline constexpr const char* kAudioFormatLabels[kAudioFormatCount] = {"Voice", "Voice Background",
                                                                      "Music", "Music Stereo"};
inline constexpr int kVideoQualityCount = 4;
inline constexpr const char* kVideoQualityLabels[kVideoQualityCount] = {"Normal", "Smooth Motion",
                                                                        "Sharp Image", "Slideshow"};

inline constexpr std::int32_t kDefaultAudioFormat = 2;  // "Music"
inline constexpr std::int32_t kDefaultVideoQuality = 0; // "Normal"

struct RealMediaOptions {
    // 1: several audiences may be chosen ("Multi Rate Surestream");
    // 0: exactly one ("Single Rate").
    std::uint8_t multi_rate = 0;
    std::uint8_t audiences[kAudienceCount] = {0, 1, 0, 0, 0, 0, 0};
    std::int32_t audio_format = kDefaultAudioFormat;
    std::int32_t video_quality = kDefaultVideoQuality;
};

// None checked: "56K". More than one with a single rate: only "56K".
void NormaliseAudiences(RealMediaOptions& options);

int CheckedAudiences(const RealMediaOptions& options);

} // namespace vellum::streamout
