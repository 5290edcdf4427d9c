#include "media/ffmpeg_support.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

#include "media/ffmpeg_messages.h"
#include "media/stream_reader.h"
#include "platform/library_messages.h"
#include "platform/usable_cores.h"

#if defined(__SANITIZE_THREAD__)
// FFmpeg is not built with the thread sanitizer: its frame and slice threads
// hand buffers over through atomics the sanitizer cannot see, so what FFmpeg
// itself allocates and frees on them reads as a race. Our own code stays
// checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libswscale.so\n";
}
#endif

namespace vellum::media_detail {

namespace {

// How far ahead of the last decoded frame decoding on beats seeking: a seek
// lands on the key frame before the time and decodes from there anyway.
constexpr int kForwardSeconds = 2;

void FromFfmpeg(void* context, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level())
        return;
    char line[1024];
    int print_prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
    LibraryMessage("FFmpeg", line);
}

void QuietLibrary() {
    RouteFfmpegMessages();
}

std::atomic<int> g_picture_thread_limit{0};

int VideoDecodeThreads() {
    static const int threads = UsableCoresUpTo(4);
    const int limit = g_picture_thread_limit.load(std::memory_order_relaxed);
    return limit > 0 ? std::min(limit, threads) : threads;
}

bool IsAttachedPicture(const AVStream& stream) {
    return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

} // namespace

FormatPtr OpenInputHeader(const std::string& path) {
    QuietLibrary();
    if (path.empty())
        return nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        av_dict_free(&options);
        return nullptr;
    }
    raw->probesize = 5 * 1000 * 1000;
    raw->max_analyze_duration = 5 * AV_TIME_BASE;
    // "file:" in front keeps a name with a colon in it from being taken for
    // some other protocol.
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // FFmpeg freed the context
    return FormatPtr(raw);
}

bool IsDemuxer(const AVFormatContext& format, const char* name) {
    return format.iformat && format.iformat->name && std::strcmp(format.iformat->name, name) == 0;
}

bool AnalyseInput(AVFormatContext& format) {
    return avformat_find_stream_info(&format, nullptr) >= 0;
}

FormatPtr OpenInput(const std::string& path, const char* only_demuxer) {
    FormatPtr format = OpenInputHeader(path);
    if (!format || (only_demuxer && !IsDemuxer(*format, only_demuxer)) || !AnalyseInput(*format))
        return nullptr;
    return format;
}

bool IsPictureDemuxer(const AVFormatContext& format) {
    if (!format.iformat || !format.iformat->name)
        return true;
    const std::string_view name = format.iformat->name;
    if (name.find("_pipe") != std::string_view::npos ||
        name.find("image2") != std::string_view::npos)
        return true;
    static constexpr std::string_view kStill[] = {"gif",  "ico",       "apng",       "tty",
                                                  "bin",  "xbin",      "adf",        "idf",
                                                  "fits", "alias_pix", "brender_pix"};
    return std::find(std::begin(kStill), std::end(kStill), name) != std::end(kStill);
}

CodecPtr OpenDecoder(const AVStream& stream, bool one_thread) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0)
        return nullptr;
    context->thread_count = 1;
    context->pkt_timebase = stream.time_base;
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Pictures decode on threads of their own, the next frames while the
        // compositor works on this one; frame and slice threads give the same
        // pictures as one thread, and a seek flushes their queue.
        context->thread_count = one_thread ? 1 : VideoDecodeThreads();
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        // A damaged stream that switches to an absurd size mid-way is refused
        // by the decoder instead of allocating for it.
        const int64_t limit = static_cast<int64_t>(Surface::kMaxSide) * Surface::kMaxSide / 4;
        context->max_pixels = limit;
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

int64_t StreamOrigin(const AVFormatContext& format, const AVStream& stream) {
    if (format.start_time != AV_NOPTS_VALUE)
        return av_rescale_q(format.start_time, AV_TIME_BASE_Q, stream.time_base);
    if (stream.start_time != AV_NOPTS_VALUE)
        return stream.start_time;
    return 0;
}

bool FeedNextPacket(AVFormatContext& format, AVCodecContext& codec, AVPacket& packet,
                    int stream_index) {
    for (;;) {
        if (av_read_frame(&format, &packet) < 0) {
            avcodec_send_packet(&codec, nullptr);
            return false;
        }
        const bool ours = packet.stream_index == stream_index;
        const int sent = ours ? avcodec_send_packet(&codec, &packet) : -1;
        av_packet_unref(&packet);
        if (sent >= 0)
            return true;
    }
}

// ---------------------------------------------------------------------------
// VideoTrack

VideoTrack::~VideoTrack() = default;

std::unique_ptr<VideoTrack> VideoTrack::Open(const std::string& path, bool avi_only) {
    FormatPtr format = OpenInput(path, avi_only ? "avi" : nullptr);
    return format ? Open(format, avi_only) : nullptr;
}

std::unique_ptr<VideoTrack> VideoTrack::Open(FormatPtr& format, bool avi_only, bool one_thread) {
    if (avi_only ? std::strcmp(format->iformat->name, "avi") != 0 : IsPictureDemuxer(*format))
        return nullptr;

    AVStream* stream = nullptr;
    if (avi_only) {
        for (unsigned i = 0; i < format->nb_streams && !stream; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                stream = format->streams[i];
    } else {
        const int best = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (best >= 0)
            stream = format->streams[best];
    }
    // Cover art of a sound file is a picture, not a video.
    if (!stream || IsAttachedPicture(*stream))
        return nullptr;
    const AVCodecParameters& par = *stream->codecpar;
    if (par.width <= 0 || par.height <= 0 || par.width > Surface::kMaxSide ||
        par.height > Surface::kMaxSide)
        return nullptr;
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return nullptr;

    std::unique_ptr<VideoTrack> track(new VideoTrack);
    track->codec_ = OpenDecoder(*stream, one_thread);
    track->one_thread_ = one_thread;
    track->packet_.reset(av_packet_alloc());
    track->current_.reset(av_frame_alloc());
    track->next_.reset(av_frame_alloc());
    if (!track->codec_ || !track->packet_ || !track->current_ || !track->next_)
        return nullptr;
    // Only the chosen stream is read: the demuxer drops the others' packets.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i] != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    track->origin_ = StreamOrigin(*format, *stream);
    track->guessed_pts_ = track->origin_;
    track->forward_limit_ = av_rescale_q(kForwardSeconds, AVRational{1, 1}, stream->time_base);
    track->stream_ = stream;
    track->format_ = std::move(format);
    return track;
}

const AVFrame* VideoTrack::FirstFrameFrom(int64_t pts) {
    if (!Seek(pts) || !DecodeNext())
        return nullptr;
    std::swap(current_, next_);
    current_pts_ = next_pts_;
    has_current_ = true;
    has_next_ = false;
    return current_.get();
}

void VideoTrack::UseDecodeThreads() {
    if (!one_thread_)
        return;
    one_thread_ = false;
    // Should the decoder with threads not open, the one there is decodes the
    // same pictures.
    CodecPtr threaded = OpenDecoder(*stream_);
    if (!threaded)
        return;
    codec_ = std::move(threaded);
    // Nothing decoded so far counts: the next FrameAt seeks.
    has_current_ = has_next_ = false;
    av_frame_unref(current_.get());
    av_frame_unref(next_.get());
}

int64_t VideoTrack::FrameTime(const AVFrame& frame) {
    int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = guessed_pts_;
    int64_t step = frame.pkt_duration;
    if (step <= 0) {
        const AVRational rate =
            stream_->avg_frame_rate.num > 0 ? stream_->avg_frame_rate : stream_->r_frame_rate;
        step =
            rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream_->time_base) : 1;
    }
    guessed_pts_ = pts + std::max<int64_t>(step, 1);
    return pts;
}

bool VideoTrack::DecodeNext() {
    if (at_end_)
        return false;
    for (;;) {
        const int got = avcodec_receive_frame(codec_.get(), next_.get());
        if (got == 0) {
            next_pts_ = FrameTime(*next_);
            has_next_ = true;
            return true;
        }
        if (got != AVERROR(EAGAIN) || draining_) {
            at_end_ = true;
            return false;
        }
        if (!FeedNextPacket(*format_, *codec_, *packet_, stream_->index))
            draining_ = true;
    }
}

bool VideoTrack::Seek(int64_t pts) {
    ++seeks_;
    avcodec_flush_buffers(codec_.get());
    has_current_ = has_next_ = false;
    draining_ = at_end_ = false;
    guessed_pts_ = origin_;
    if (av_seek_frame(format_.get(), stream_->index, pts, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // Some files seek only forward of a time, or only to their start.
    if (avformat_seek_file(format_.get(), stream_->index, std::numeric_limits<int64_t>::min(), pts,
                           pts, 0) >= 0)
        return true;
    return av_seek_frame(format_.get(), stream_->index, origin_, AVSEEK_FLAG_BACKWARD) >= 0 ||
           av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

const AVFrame* VideoTrack::FrameAt(int64_t pts) {
    const bool forward =
        has_current_ && pts >= current_pts_ && pts - current_pts_ <= forward_limit_;
    const bool same = has_current_ && pts >= current_pts_ && has_next_ && pts < next_pts_;
    if (!forward && !same) {
        if (!Seek(pts))
            return nullptr;
    }
    for (;;) {
        if (!has_next_ && !DecodeNext())
            break;
        // A seek that lands past the time (or a time before the first frame)
        // shows the first frame there is.
        if (next_pts_ > pts && has_current_)
            break;
        std::swap(current_, next_);
        current_pts_ = next_pts_;
        has_current_ = true;
        has_next_ = false;
        if (current_pts_ > pts)
            break;
    }
    return has_current_ ? current_.get() : nullptr;
}

// ---------------------------------------------------------------------------
// FrameConverter

SwsContext* FrameConverter::Context(const AVFrame& frame, int width, int height,
                                    AVPixelFormat format) {
    // The old context is freed inside when it no longer fits.
    context_.reset(sws_getCachedContext(context_.release(), frame.width, frame.height,
                                        static_cast<AVPixelFormat>(frame.format), width, height,
                                        format, SWS_BICUBIC, nullptr, nullptr, nullptr));
    return context_.get();
}

bool FrameConverter::Convert(const AVFrame& frame, Surface& target) {
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    SwsContext* context = Context(frame, target.width(), target.height(), AV_PIX_FMT_BGRA);
    if (!context)
        return false;
    SurfaceLock lock(target);
    if (!lock)
        return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(lock.pixels()), nullptr, nullptr, nullptr};
    int strides[4] = {target.pitch() * 4, 0, 0, 0};
    return sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           target.height();
}

bool FrameConverter::CanConvert(const AVFrame& frame, int width, int height) {
    return frame.width > 0 && frame.height > 0 &&
           Context(frame, width, height, AV_PIX_FMT_BGRA) != nullptr;
}

bool FrameConverter::ConvertToBgr24BottomUp(const AVFrame& frame, uint8_t* bits, int stride,
                                            int width, int height) {
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    SwsContext* context = Context(frame, width, height, AV_PIX_FMT_BGR24);
    if (!context)
        return false;
    // The last row first in memory: start at it and step backwards.
    uint8_t* planes[4] = {bits + static_cast<ptrdiff_t>(height - 1) * stride, nullptr, nullptr,
                          nullptr};
    int strides[4] = {-stride, 0, 0, 0};
    return sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           height;
}

} // namespace vellum::media_detail

namespace vellum {

void LimitPictureDecoderThreads(int threads) {
    media_detail::g_picture_thread_limit.store(std::max(threads, 0), std::memory_order_relaxed);
}

void RouteFfmpegMessages() {
    static std::once_flag once;
    // Damaged input makes FFmpeg talk; readers and plug-ins report failure
    // by their answers alone, so its lines are kept unless asked for.
    std::call_once(once, [] {
        av_log_set_callback(media_detail::FromFfmpeg);
        av_log_set_level(LibraryMessagesShown() ? AV_LOG_WARNING : AV_LOG_FATAL);
    });
}

} // namespace vellum
