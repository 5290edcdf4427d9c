#include "media/media_source.h"

#include "media/ffmpeg_support.h"
#include "media/picture_loader.h"

namespace vellum {

namespace {

// A WAVE file whose sound the mixer cannot take (no channels, sample sizes
// other than 8 and 16 bits) would be heard as silence: it is left to the
// stream reader, which decodes what it can, and is refused as unreadable
// when nothing reads it.
std::unique_ptr<WaveReader> OpenMixableWave(const std::string& path) {
    std::unique_ptr<WaveReader> wave = OpenWaveReader(path);
    if (wave && !wave->format().IsMixable())
        return nullptr;
    return wave;
}

} // namespace

std::unique_ptr<MediaSource> OpenMediaFile(const std::string& path, bool to_probe) {
    auto source = std::make_unique<MediaSource>();
    // FFmpeg opens the file once: what container it takes the file for
    // tells whether the AVI reader can open it, and the stream reader goes
    // on from there. A file FFmpeg cannot open is for neither.
    OpenedInput input{media_detail::OpenInputHeader(path)};
    const bool avi = input.format && media_detail::IsDemuxer(*input.format, "avi");
    if (avi && (source->avi_ = OpenAviReader(path))) {
        source->kind_ = MediaKind::Avi;
    } else if ((source->wave_ = OpenMixableWave(path))) {
        source->kind_ = MediaKind::Wave;
    } else if (input.format && (source->stream_ = OpenStreamReader(path, &input, to_probe))) {
        source->kind_ = MediaKind::Stream;
    } else if ((source->picture_ = LoadPictureFile(path))) {
        source->kind_ = MediaKind::Picture;
    } else {
        return nullptr;
    }
    return source;
}

Surface* MediaSource::frame_surface() {
    if (picture_)
        return picture_.get();
    if (avi_)
        return &avi_->picture();
    if (stream_)
        return stream_->picture();
    return nullptr;
}

int MediaSource::width() const {
    if (stream_)
        return stream_->width();
    const Surface* s = const_cast<MediaSource*>(this)->frame_surface();
    return s ? s->width() : 0;
}

int MediaSource::height() const {
    if (stream_)
        return stream_->height();
    const Surface* s = const_cast<MediaSource*>(this)->frame_surface();
    return s ? s->height() : 0;
}

int32_t MediaSource::duration_ms() const {
    switch (kind_) {
    case MediaKind::Avi:
        return avi_->duration_ms();
    case MediaKind::Wave:
        return wave_->duration_ms();
    case MediaKind::Stream:
        return stream_->duration_ms();
    case MediaKind::Picture:
        break;
    }
    return kStillPictureLengthMs;
}

bool MediaSource::has_video() const {
    return picture_ || avi_ || (stream_ && stream_->video_ready());
}

bool MediaSource::has_audio() const {
    return audio_format() != nullptr;
}

const WaveFormat* MediaSource::audio_format() const {
    if (avi_ && avi_->audio_ready())
        return &avi_->audio_format();
    if (wave_)
        return &wave_->format();
    if (stream_ && stream_->audio_ready())
        return &stream_->audio_format();
    return nullptr;
}

bool MediaSource::FrameAt(int32_t ms) {
    if (picture_)
        return true;
    if (avi_)
        return AviFrameAt(*avi_, ms);
    if (stream_)
        return StreamFrameAt(*stream_, ms) != nullptr;
    return false;
}

bool MediaSource::FirstFrameReads() {
    if (stream_ && !picture_ && !avi_)
        return StreamFirstPictureReads(*stream_);
    return FrameAt(0);
}

const AudioBuffer* MediaSource::AudioSecondAt(int32_t ms) {
    if (avi_)
        return AviAudioSecondAt(*avi_, ms);
    if (wave_)
        return WaveAudioSecondAt(*wave_, ms);
    if (stream_)
        return StreamAudioAt(*stream_, ms);
    return nullptr;
}

std::unique_ptr<ClipSoundCache> MediaSource::MakeSoundCache(int slots) {
    const WaveFormat* format = audio_format();
    if (!format)
        return nullptr;
    return std::make_unique<ClipSoundCache>([this](int32_t ms) { return AudioSecondAt(ms); },
                                            *format, duration_ms(), slots);
}

} // namespace vellum
