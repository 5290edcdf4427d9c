// The media export plug-in: a make written as MP4, WebM, AVI, WAV or a PNG
// sequence through libavformat.
//
// The make asks for the file extension before it shows the options, so a
// format changed in the dialog cannot reach the chosen name in time. The
// plug-in therefore writes to the given name with its extension replaced by
// that of the format it writes; when no person chose a format (a headless
// run), a known extension of the given name chooses it instead.

#include <QWidget>
#include <optional>

#include "dialog_host.h"
#include "plugin/plugin_interface.h"
#include "media_writer.h"
#include "mediaout_formats.h"
#include "options_dialog.h"
#include "png_sequence.h"
#include "saved_options.h"

namespace vellum::mediaout {

namespace {

constexpr char kDisplayName[] = "Media File (MP4, WebM, AVI, WAV, PNG)";

// PNG compression per quality.
constexpr int kPngCompression[kQualityCount] = {1, 6, 9};

} // namespace

class MediaOutPlugin : public ExportPlugin {
public:
    MediaOutPlugin() {
        InitExportPlugin(this, &ExportPluginTable<MediaOutPlugin>::kTable);
        display_name = kDisplayName;
    }

    bool Begin(void*) {
        Close();
        if (!video_given || !audio_given || (!video_present && !audio_present))
            return false;
        const std::string_view name = ExportText(output_file, output_file_given);
        if (name.empty())
            return false;
        video_ = video_present != 0;
        audio_ = audio_present != 0;

        Format format = options().format;
        const FormatInfo* named = FormatOfExtension(ExtensionOf(std::string(name)));
        if (!chosen_in_dialog_ && named)
            format = named->format;
        chosen_in_dialog_ = false;
        format = EffectiveFormat(format, video_, audio_);
        const FormatInfo& info = InfoOf(format);
        std::string path(name);
        if (!named || named->format != format) {
            path = WithExtension(path, info.extension);
            // The host tells the user this name, not the one it gave.
            SetExportText(output_file, output_file_given, path);
        }
        video_ = video_ && info.video;
        audio_ = audio_ && info.audio;
        if (video_ && (!width_given || !height_given || !frame_rate_given || width <= 0 ||
                       height <= 0 || !(frames_per_second > 0)))
            return false;

        if (format == Format::kPng) {
            sequence_ = std::make_unique<PngSequenceWriter>();
            started_ = sequence_->Open(path, width, height,
                                       kPngCompression[static_cast<int>(options().quality)]);
            return started_;
        }
        ContainerSettings container;
        container.format = std::string(info.container);
        AddMeta(container, "title", ExportText(title, title_given));
        AddMeta(container, "author", ExportText(author, author_given));
        AddMeta(container, "artist", ExportText(author, author_given));
        AddMeta(container, "copyright", ExportText(copyright, copyright_given));
        AddMeta(container, "comment", ExportText(comment, comment_given));
        AddMeta(container, "encoder", ExportText(software, software_given));
        if (format == Format::kMp4)
            container.options = {{"movflags", "+faststart"}};
        VideoSettings video = VideoSettingsFor(format, options().quality);
        video.width = width;
        video.height = height;
        video.frames_per_second = frames_per_second;
        const AudioSettings audio = AudioSettingsFor(format, options().quality);
        writer_ = std::make_unique<MediaWriter>();
        started_ =
            writer_->Open(path, container, video_ ? &video : nullptr, audio_ ? &audio : nullptr);
        if (!started_)
            writer_.reset();
        return started_;
    }

    bool End() {
        bool ok = true;
        if (started_ && writer_)
            ok = writer_->Finish();
        else if (started_ && sequence_)
            ok = sequence_->Finish();
        Close();
        return ok;
    }

    bool ShowOptions(void* owner) {
        if (!plugin_support::CanShowDialogs())
            return true;
        OptionsDialog dialog(options(), last_video_, last_audio_, static_cast<QWidget*>(owner));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        options_ = dialog.options();
        SaveOptions(*options_);
        chosen_in_dialog_ = true;
        return true;
    }

    // A format without pictures (or sound) takes what the make hands over
    // and drops it: that is what the user chose, not a failure.
    bool WriteVideo(int time_ms, const FrameAccess& frame) {
        if (started_ && !video_ && video_present)
            return true;
        if (!started_ || !video_ || !FrameFits(frame))
            return false;
        if (sequence_)
            return sequence_->Write(frame.pixels, frame.pitch);
        return writer_->WriteVideo(reinterpret_cast<const std::uint8_t*>(frame.pixels),
                                   static_cast<std::ptrdiff_t>(frame.pitch) * 4, PixelLayout::kBgra,
                                   time_ms);
    }

    bool WriteAudio(int time_ms, const std::uint8_t* bytes, int count) {
        if (started_ && !audio_ && audio_present)
            return true;
        if (!started_ || !audio_ || !writer_)
            return false;
        return writer_->WriteAudio(reinterpret_cast<const std::int16_t*>(bytes),
                                   count / kInputChannels / 2, time_ms);
    }

    bool CanExport(bool audio, bool video) { return audio || video; }

    const char* FileExtension(bool video, bool audio) {
        last_video_ = video;
        last_audio_ = audio;
        return InfoOf(EffectiveFormat(options().format, video, audio)).extension;
    }

    // The last choice of the dialog, read from the settings when first
    // needed rather than while the program starts and loads its plug-ins.
    MediaOutOptions& options() {
        if (!options_)
            options_ = LoadSavedOptions();
        return *options_;
    }

private:
    static void AddMeta(ContainerSettings& c, const char* key, std::string_view value) {
        if (!value.empty())
            c.metadata.emplace_back(key, std::string(value));
    }

    // The picture must be at least the size the make announced.
    bool FrameFits(const FrameAccess& frame) const {
        return frame.pixels && frame.width >= width && frame.height >= height &&
               frame.pitch >= frame.width;
    }

    void Close() {
        writer_.reset(); // an unfinished file is removed
        sequence_.reset();
        started_ = false;
    }

    std::optional<MediaOutOptions> options_;
    bool chosen_in_dialog_ = false;
    bool last_video_ = true;
    bool last_audio_ = true;
    bool video_ = false;
    bool audio_ = false;
    bool started_ = false;
    std::unique_ptr<MediaWriter> writer_;
    std::unique_ptr<PngSequenceWriter> sequence_;
};

} // namespace vellum::mediaout

VELLUM_DECLARE_PLUGIN_INTERFACE();

VELLUM_PLUGIN_EXPORT vellum::ExportPlugin* VellumExportPlugin() {
    return new (std::nothrow) vellum::mediaout::MediaOutPlugin;
}
