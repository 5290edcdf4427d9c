#pragma once
// The host's side of an export plug-in during a make: handing it the job and
// the meta texts, and calling its operations. The make (worker thread) and
// the make start (interface thread) use these rather than the raw table.

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/plugin_interface.h"
#include "render/audio_mix.h"
#include "vellum/version.h"

namespace vellum {

class Surface;

// Audio of a make: the mix format, handed to the plug-in as it is, so it must
// be the format the plug-in interface promises.
inline constexpr int kMakeSampleRate = kMixRate;
inline constexpr int kMakeChannels = kMixChannels;
inline constexpr int kMakeBytesPerFrame = kMixBytesPerFrame;
static_assert(kMakeSampleRate == kExportSampleRate && kMakeChannels == kExportChannels &&
                  kMakeBytesPerFrame == kExportChannels * kExportBitsPerSample / 8,
              "the make's sound is the sound export plug-ins are promised");

struct ExportJob {
    std::string output_file;
    bool video_present = false;
    bool audio_present = false;
    int width = 0;
    int height = 0;
    double frames_per_second = 0;
};

struct ExportMetaTexts {
    std::string title;
    std::string author;
    std::string copyright;
    std::string software = kProductCaption;
    std::string comment = {}; // a part's tag; empty in a whole make
};

// Fills the shared part in the order the make does: output file name, video
// present, width, height, frames per second, audio present. False when the
// plug-in's setters refuse a value (an empty name, or one of 500 characters
// or more); the make then ends without a message.
bool GiveExportJob(ExportPlugin& plugin, const ExportJob& job);

// Title, author and copyright, each only when non-empty and shorter than 500
// characters, and the software name; what an earlier make handed over and
// this one does not is withdrawn.
void GiveExportMetaTexts(ExportPlugin& plugin, const ExportMetaTexts& texts);

// The record of a locked surface (its pixels must be locked for as long as
// the record is used).
FrameAccess FrameAccessOf(const Surface& surface);

// The operations, through the plug-in's own table.
inline bool ExportBegin(ExportPlugin& p, void* owner_window) {
    return p.operations->begin(&p, owner_window) != 0;
}
// False when the plug-in could not complete the file.
inline bool ExportEnd(ExportPlugin& p) {
    return p.operations->end(&p) != 0;
}
inline bool ExportShowOptions(ExportPlugin& p, void* owner_window) {
    return p.operations->show_options(&p, owner_window) != 0;
}
inline bool ExportWriteVideo(ExportPlugin& p, std::int32_t time_ms, const FrameAccess& frame) {
    return p.operations->write_video(&p, time_ms, &frame) != 0;
}
inline bool ExportWriteAudio(ExportPlugin& p, std::int32_t time_ms, const std::uint8_t* bytes,
                             std::int32_t count) {
    return p.operations->write_audio(&p, time_ms, bytes, count) != 0;
}
inline bool ExportCanExport(ExportPlugin& p, bool audio_present, bool video_present) {
    return p.operations->can_export(&p, audio_present ? 1 : 0, video_present ? 1 : 0) != 0;
}
// The extension with its dot; empty when the plug-in gives none.
std::string ExportFileExtension(ExportPlugin& p, bool video_present, bool audio_present);

} // namespace vellum
