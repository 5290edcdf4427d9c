#include "make/export_job.h"

#include <cstring>
#include <initializer_list>

#include "platform/surface.h"

namespace vellum {

namespace {

// An extension is a short text; a longer run is not one.
constexpr std::size_t kMaxExtension = 32;

} // namespace

bool GiveExportJob(ExportPlugin& plugin, const ExportJob& job) {
    if (!SetExportText(plugin.output_file, plugin.output_file_given, job.output_file))
        return false;
    SetExportNumber(plugin.video_present, plugin.video_given, job.video_present ? 1 : 0);
    SetExportNumber(plugin.width, plugin.width_given, job.width);
    SetExportNumber(plugin.height, plugin.height_given, job.height);
    plugin.frames_per_second = job.frames_per_second;
    plugin.frame_rate_given = 1;
    SetExportNumber(plugin.audio_present, plugin.audio_given, job.audio_present ? 1 : 0);
    return true;
}

void GiveExportMetaTexts(ExportPlugin& plugin, const ExportMetaTexts& texts) {
    // The object lives for the whole program: a title handed to the last
    // make must not end up in this one because this one has none.
    for (std::int32_t* given : {&plugin.title_given, &plugin.author_given, &plugin.copyright_given,
                                &plugin.comment_given, &plugin.software_given})
        *given = 0;
    // A refused text (empty or too long) is simply not handed over.
    SetExportText(plugin.title, plugin.title_given, texts.title);
    SetExportText(plugin.author, plugin.author_given, texts.author);
    SetExportText(plugin.copyright, plugin.copyright_given, texts.copyright);
    SetExportText(plugin.comment, plugin.comment_given, texts.comment);
    SetExportText(plugin.software, plugin.software_given, texts.software);
}

FrameAccess FrameAccessOf(const Surface& surface) {
    return FrameAccess{surface.width(), surface.height(), surface.pitch(), surface.pixels()};
}

std::string ExportFileExtension(ExportPlugin& p, bool video_present, bool audio_present) {
    const char* text =
        p.operations->file_extension(&p, video_present ? 1 : 0, audio_present ? 1 : 0);
    if (!text)
        return {};
    const std::size_t length = strnlen(text, kMaxExtension + 1);
    return length <= kMaxExtension ? std::string(text, length) : std::string();
}

} // namespace vellum
