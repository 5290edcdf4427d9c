/*
 * Decodes media that FFmpeg can read into pictures by time and into one-second blocks of 16-bit
 * sound. OpenStreamReader analyses the opened input once and opens a VideoTrack on it. When there
 * is sound it also opens a DecodedAudio, which takes over the same input if the track left it and
 * otherwise opens the file again. StreamFrameAt turns milliseconds into a video timestamp through
 * 100-nanosecond units and converts the frame into the reader's surface. StreamAudioAt turns
 * milliseconds into a sample index and fills the reader's one-second buffer from DecodedAudio,
 * which keeps its last frame and decodes forward, seeking only on jumps.
 */
#include "media/stream_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "media/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace vellum {

using namespace media_detail;

namespace {

// 100-nanosecond units: the unit stream positions are computed in.
constexpr AVRational kStreamUnit{1, 10000000};
// One millisecond is 10000 units of 100 nanoseconds.
constexpr int64_t kUnitsPerMs = 10000;
// How far past the samples held a read may start and still decode forward instead of seeking; at
// 44100 Hz that is 220500 samples.
constexpr int kAudioForwardSeconds = 5;

// The main audio stream decoded to interleaved 16-bit samples at its own
// rate. Keeps the samples of the last decoded frame, so that reading
// consecutive stretches decodes every frame once.
class DecodedAudio {
public:
    // Both layouts may own allocated channel maps, so they are released here; the smart pointers
    // free the rest.
    ~DecodedAudio() {
        av_channel_layout_uninit(&in_layout_);
        av_channel_layout_uninit(&out_layout_);
    }
    static std::unique_ptr<DecodedAudio> Open(const std::string& path, WaveFormat& format);
    // On an input opened and analysed: taken over when the sound opens.
    static std::unique_ptr<DecodedAudio> Open(FormatPtr& input, WaveFormat& format);

    // Copies samples [first, first + count) into `out`, leaving what the
    // media lacks untouched; false when nothing could be read.
    bool Read(int64_t first, int64_t count, int16_t* out);
    int seek_count() const { return seeks_; }
    const AVFormatContext& format() const { return *format_; }

private:
    bool Seek(int64_t first);
    bool DecodeNext();
    bool Convert(const AVFrame& frame);
    // One past the last sample held in pending_.
    int64_t pending_end() const { return pending_start_ + pending_count_; }

    FormatPtr format_;
    AVStream* stream_ = nullptr;
    CodecPtr codec_;
    PacketPtr packet_;
    FramePtr frame_;
    SwrPtr resampler_;
    AVChannelLayout out_layout_{};
    int channels_ = 0;
    int rate_ = 0;
    // Start timestamp of the stream, subtracted from frame timestamps so that sample 0 is the
    // start of the media.
    int64_t origin_ = 0;
    // Samples in the stream, or -1 when neither the stream nor the container gives a duration; a
    // read starting at or past it fails.
    int64_t length_ = -1;
    // Samples of the last decoded frame, converted.
    std::vector<int16_t> pending_;
    int64_t pending_start_ = 0;
    int64_t pending_count_ = 0;
    // Where the next frame starts when it has no timestamp: the end of the frame before it.
    int64_t running_start_ = 0;
    // False until the first Seek, so the first Read always seeks.
    bool positioned_ = false;
    // Set once no more packets can be fed; what the decoder still holds is then received before
    // the end.
    bool draining_ = false;
    // Set when the decoder gives nothing more; DecodeNext answers false from then until a Seek.
    bool at_end_ = false;
    // The shape the resampler was set up for.
    int in_format_ = -1;
    int in_rate_ = 0;
    AVChannelLayout in_layout_{};
    int seeks_ = 0;
};

std::unique_ptr<DecodedAudio> DecodedAudio::Open(const std::string& path, WaveFormat& format) {
    FormatPtr input = OpenInput(path);
    return input ? Open(input, format) : nullptr;
}

// The stream is checked before anything is allocated: a rate outside the accepted range, no
// channels or a non-positive time base refuse it. The other streams are discarded so that the
// demuxer skips their packets.
std::unique_ptr<DecodedAudio> DecodedAudio::Open(FormatPtr& input, WaveFormat& format) {
    if (IsPictureDemuxer(*input))
        return nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    AVStream* stream = input->streams[index];
    const AVCodecParameters& par = *stream->codecpar;
    if (par.sample_rate < static_cast<int>(kMinSampleRate) ||
        par.sample_rate > static_cast<int>(kMaxSampleRate) || par.ch_layout.nb_channels < 1 ||
        stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return nullptr;

    auto audio = std::make_unique<DecodedAudio>();
    audio->codec_ = OpenDecoder(*stream);
    audio->packet_.reset(av_packet_alloc());
    audio->frame_.reset(av_frame_alloc());
    if (!audio->codec_ || !audio->packet_ || !audio->frame_)
        return nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i] != stream)
            input->streams[i]->discard = AVDISCARD_ALL;
    // One channel stays mono; two or more are resampled into two.
    audio->channels_ = par.ch_layout.nb_channels == 1 ? 1 : 2;
    av_channel_layout_default(&audio->out_layout_, audio->channels_);
    audio->rate_ = par.sample_rate;
    audio->origin_ = StreamOrigin(*input, *stream);
    // The length is taken in samples: a 10 s container duration at 48000 Hz gives 480000.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        audio->length_ =
            av_rescale_q(stream->duration, stream->time_base, AVRational{1, par.sample_rate});
    else if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        audio->length_ =
            av_rescale_q(input->duration, AV_TIME_BASE_Q, AVRational{1, par.sample_rate});
    // One frame of most codecs; grows once for codecs with longer frames.
    audio->pending_.resize(static_cast<size_t>(8192) * audio->channels_);
    audio->stream_ = stream;
    audio->format_ = std::move(input);
    // Matches what Convert produces: interleaved 16-bit samples at the stream's own rate.
    format = PcmFormat(static_cast<uint32_t>(par.sample_rate),
                       static_cast<uint16_t>(audio->channels_), 16);
    return audio;
}

// Drops every decoded and buffered sample and the resampler, since the frames after a seek can
// start anywhere. Tries the key frame at or before the sample, then the stream start, then byte 0.
bool DecodedAudio::Seek(int64_t first) {
    ++seeks_;
    avcodec_flush_buffers(codec_.get());
    pending_start_ = pending_count_ = 0;
    draining_ = at_end_ = false;
    resampler_.reset();
    in_format_ = -1;
    // Example: sample 48000 at 48000 Hz in a time base of 1/1000 becomes origin_ + 1000.
    const int64_t ts = origin_ + av_rescale_q(first, AVRational{1, rate_}, stream_->time_base);
    if (av_seek_frame(format_.get(), stream_->index, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_.get(), stream_->index, origin_, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return false;
    // After a seek a frame without a timestamp is therefore placed at sample 0.
    running_start_ = 0;
    positioned_ = true;
    return true;
}

bool DecodedAudio::Convert(const AVFrame& frame) {
    // The resampler is rebuilt only when the frame's format, rate or layout differs from the one
    // it was set up for; otherwise it keeps its internal state from frame to frame.
    const bool same_shape = resampler_ && in_format_ == frame.format &&
                            in_rate_ == frame.sample_rate &&
                            av_channel_layout_compare(&in_layout_, &frame.ch_layout) == 0;
    if (!same_shape) {
        av_channel_layout_uninit(&in_layout_);
        if (av_channel_layout_copy(&in_layout_, &frame.ch_layout) < 0)
            return false;
        // A layout of unspecified order is replaced by the default layout for the same channel
        // count, which the resampler can map.
        if (in_layout_.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = in_layout_.nb_channels;
            av_channel_layout_uninit(&in_layout_);
            av_channel_layout_default(&in_layout_, n);
        }
        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &out_layout_, AV_SAMPLE_FMT_S16, rate_, &in_layout_,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(raw) < 0) {
            swr_free(&raw);
            resampler_.reset();
            return false;
        }
        resampler_.reset(raw);
        in_format_ = frame.format;
        in_rate_ = frame.sample_rate;
    }
    // The bound covers this frame plus whatever the resampler still holds inside; pending_ grows
    // to it so that swr_convert never writes past its end.
    const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity < 0)
        return false;
    if (pending_.size() < static_cast<size_t>(capacity) * channels_)
        pending_.resize(static_cast<size_t>(capacity) * channels_);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pending_.data())};
    const int got = swr_convert(resampler_.get(), out, capacity,
                                const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (got < 0)
        return false;
    // This is what came out, which can differ from nb_samples when the rates differ or the
    // resampler holds samples back.
    pending_count_ = got;
    return true;
}

// Receives frames, feeding a packet whenever the decoder asks for more; once feeding fails, the
// next request for input or any other error ends the stream. A frame that fails conversion is
// skipped.
bool DecodedAudio::DecodeNext() {
    while (!at_end_) {
        const int got = avcodec_receive_frame(codec_.get(), frame_.get());
        if (got == 0) {
            // The start in samples comes from the best-effort timestamp, else right after the
            // previous frame.
            const int64_t pts = frame_->best_effort_timestamp;
            const int64_t start =
                pts == AV_NOPTS_VALUE
                    ? running_start_
                    : av_rescale_q(pts - origin_, stream_->time_base, AVRational{1, rate_});
            const bool converted = Convert(*frame_);
            av_frame_unref(frame_.get());
            if (!converted)
                continue;
            pending_start_ = start;
            running_start_ = start + pending_count_;
            return true;
        }
        if (got != AVERROR(EAGAIN) || draining_) {
            at_end_ = true;
            break;
        }
        if (!FeedNextPacket(*format_, *codec_, *packet_, stream_->index))
            draining_ = true;
    }
    return false;
}

// Copies from pending_ where it overlaps the range, then decodes forward until pending_ reaches
// the end of the range. Example at 48000 Hz with samples held up to 96000: a read from 96000
// decodes on, one from 400000 seeks because it lies beyond 96000 + 240000, and one before
// pending_start_ seeks back.
bool DecodedAudio::Read(int64_t first, int64_t count, int16_t* out) {
    if (first < 0 || count <= 0 || (length_ >= 0 && first >= length_))
        return false;
    const int64_t forward = int64_t{rate_} * kAudioForwardSeconds;
    const bool onward = positioned_ && first >= pending_start_ && first <= pending_end() + forward;
    if (!onward && !Seek(first))
        return false;
    const int64_t last = first + count;
    bool got = false;
    for (;;) {
        const int64_t from = std::max(first, pending_start_);
        const int64_t to = std::min(last, pending_end());
        // Only the overlap is copied; any sample not covered by a frame stays as the caller left
        // it.
        if (from < to) {
            std::memcpy(out + (from - first) * channels_,
                        pending_.data() + (from - pending_start_) * channels_,
                        static_cast<size_t>(to - from) * channels_ * sizeof(int16_t));
            got = true;
        }
        // Stops once the frame held reaches the end of the range or no further frame decodes.
        if (pending_end() >= last || !DecodeNext())
            break;
    }
    return got;
}

} // namespace

// The converter is shared by StreamFrameAt and StreamFirstPictureReads, so a check made by one
// holds for the other.
struct StreamReader::Impl {
    std::unique_ptr<VideoTrack> video;
    FrameConverter converter;
    std::unique_ptr<DecodedAudio> audio;
};

StreamReader::StreamReader() : impl_(std::make_unique<Impl>()) {}

StreamReader::~StreamReader() {
    // Video first, then sound, then the buffer.
    picture_.reset();
    impl_->video.reset();
    impl_->audio.reset();
    audio_buffer_.clear();
}

// Negative or oversized durations are clamped into the int32_t range before truncation; 2.5 s
// gives 2500.
int32_t StreamReader::duration_ms() const {
    const double ms = duration_seconds_ * 1000.0;
    return static_cast<int32_t>(std::clamp(ms, 0.0, double(std::numeric_limits<int32_t>::max())));
}

int StreamReader::video_seek_count() const {
    return impl_->video ? impl_->video->seek_count() : 0;
}

int StreamReader::audio_seek_count() const {
    return impl_->audio ? impl_->audio->seek_count() : 0;
}

namespace {

// Prefers the container's duration, then the longest stream duration; 0 when none is known, which
// OpenStreamReader refuses.
double DurationSeconds(const AVFormatContext& format) {
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        return format.duration / double(AV_TIME_BASE);
    double longest = 0;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& s = *format.streams[i];
        if (s.duration != AV_NOPTS_VALUE && s.duration > 0)
            longest = std::max(longest, s.duration * av_q2d(s.time_base));
    }
    return longest;
}

} // namespace

std::unique_ptr<StreamReader> OpenStreamReader(const std::string& path) {
    OpenedInput input{OpenInputHeader(path)};
    return OpenStreamReader(path, &input);
}

std::unique_ptr<StreamReader> OpenStreamReader(const std::string& path, OpenedInput* input,
                                               bool to_probe) {
    // Pictures and sound each read with a demuxer of their own; the file's
    // streams are analysed once, by the first, and the sound opens a second
    // only when the pictures took the first and there is sound to read. A
    // still picture's container is refused before its streams are analysed.
    FormatPtr& format = input->format;
    // AnalyseInput runs only after the demuxer check, so a still picture is refused without
    // analysing its streams.
    if (!format || IsPictureDemuxer(*format) || !AnalyseInput(*format))
        return nullptr;
    const bool has_sound =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;

    std::unique_ptr<StreamReader> reader(new StreamReader);
    StreamReader::Impl& impl = *reader->impl_;

    impl.video = VideoTrack::Open(format, /*avi_only=*/false, /*one_thread=*/to_probe);
    if (impl.video) {
        const int width = impl.video->width();
        const int height = impl.video->height();
        // A probe checks the size limits now but leaves making the surface to the first
        // StreamFrameAt.
        if (to_probe) {
            // What Surface::Create will take when the reader first draws.
            if (width <= 0 || height <= 0 || width > Surface::kMaxSide ||
                height > Surface::kMaxSide)
                impl.video.reset();
        } else {
            reader->picture_ = Surface::Create(width, height);
            if (!reader->picture_)
                impl.video.reset();
        }
    }
    if (impl.video) {
        reader->video_ready_ = true;
        reader->width_ = impl.video->width();
        reader->height_ = impl.video->height();
    }
    // format is null when the video track took the input over; the sound then opens the file
    // again.
    if (has_sound)
        impl.audio = format ? DecodedAudio::Open(format, reader->audio_format_)
                            : DecodedAudio::Open(path, reader->audio_format_);
    if (impl.audio) {
        // Exactly one second of sound: avg_bytes_per_sec bytes, 176400 for 44100 Hz stereo.
        reader->audio_buffer_.assign(reader->audio_format_.avg_bytes_per_sec, 0);
        reader->audio_ready_ = true;
    }
    if (!impl.video && !impl.audio)
        return nullptr;

    reader->duration_seconds_ =
        DurationSeconds(impl.video ? impl.video->format() : impl.audio->format());
    // Written negated so that a NaN duration is refused as well.
    if (!(reader->duration_seconds_ > 0) || !std::isfinite(reader->duration_seconds_))
        return nullptr;
    return reader;
}

Surface* StreamFrameAt(StreamReader& reader, int32_t ms) {
    StreamReader::Impl& impl = *reader.impl_;
    if (!impl.video)
        return nullptr;
    if (!reader.picture_) {
        // A probing reader drawing its first picture: from now on it reads
        // as any other.
        impl.video->UseDecodeThreads();
        reader.picture_ = Surface::Create(reader.width_, reader.height_);
        if (!reader.picture_)
            return nullptr;
    }
    if (ms < 0)
        return nullptr;
    // 64-bit units: 1500 ms is 15000000.
    const int64_t units = int64_t{ms} * kUnitsPerMs;
    // Compared as reals: a damaged header's duration may not fit 64 bits.
    if (static_cast<double>(units) >= reader.duration_seconds_ * kStreamUnit.den)
        return nullptr;
    VideoTrack& video = *impl.video;
    // The units are rescaled into the video stream's time base and offset by the stream's start.
    const int64_t pts = video.origin() + av_rescale_q(units, kStreamUnit, video.stream().time_base);
    const AVFrame* frame = video.FrameAt(pts);
    if (!frame || !impl.converter.Convert(*frame, *reader.picture_))
        return nullptr;
    return reader.picture_.get();
}

bool StreamFirstPictureReads(StreamReader& reader) {
    StreamReader::Impl& impl = *reader.impl_;
    if (!impl.video)
        return false;
    // Once the track uses decode threads, drawing time 0 gives the answer directly.
    if (!impl.video->one_thread())
        return StreamFrameAt(reader, 0) != nullptr;
    // Time 0 is inside the media, whose duration is above 0. The first frame
    // decoded tells whether FrameAt finds one; the frame it shows is that one
    // or one after it of the same stream, converted alike.
    VideoTrack& video = *impl.video;
    const AVFrame* frame = video.FirstFrameFrom(video.origin());
    return frame && impl.converter.CanConvert(*frame, reader.width_, reader.height_);
}

const AudioBuffer* StreamAudioAt(StreamReader& reader, int32_t ms) {
    StreamReader::Impl& impl = *reader.impl_;
    if (!impl.audio)
        return nullptr;
    AudioBuffer& buffer = reader.audio_buffer_;
    // The buffer is silenced first, so a failed read still leaves it silent.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (ms < 0)
        return nullptr;
    const int64_t rate = reader.audio_format_.samples_per_sec;
    // Sample index of ms: 1500 ms at 44100 Hz is 15000000 x 44100 / 10000000 = 66150.
    const int64_t first = av_rescale(int64_t{ms} * kUnitsPerMs, rate, kStreamUnit.den);
    auto* samples = reinterpret_cast<int16_t*>(buffer.data());
    // Asks for rate samples, one second; where the media ends early the rest stays silent.
    if (!impl.audio->Read(first, rate, samples))
        return nullptr;
    return &buffer;
}

} // namespace vellum
