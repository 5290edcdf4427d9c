/*
 * Writes pictures and sound into one media file through libavformat and libavcodec, so that a file
 * appears under its final name only once it is complete. Open checks the settings, opens each
 * encoder, creates a hidden part file beside the target and locks it, then writes the container
 * header through that descriptor. WriteVideo and WriteAudio convert the caller's BGR pictures and
 * 16-bit samples, give them stamps measured from the first time either receives, and send them to
 * the encoders. Finish drains both encoders, writes the trailer and renames the part file over the
 * target. All state lives in one State object, and any failure goes through Fail, which destroys
 * that object and with it the part file.
 */
#include "media_writer.h"

#include "platform/usable_cores.h"
#include "rgb_to_yuv.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vellum::mediaout {

namespace {

// Pictures larger than this on a side are refused before anything is
// allocated for them.
constexpr int kMaxSide = 16384;
// Frames handed to an encoder that takes any number (PCM).
constexpr int kDefaultAudioFrame = 1024;

// Turns a negative FFmpeg code into its text; the buffer starts zeroed, so the returned string is
// terminated even if nothing is written into it.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Rounds up to the next multiple, for example 1918 with 16 gives (1918 + 15) / 16 * 16 = 1920; a
// multiple of 0 or 1 leaves the value unchanged.
int RoundUp(int value, int multiple) {
    if (multiple <= 1)
        return value;
    return (value + multiple - 1) / multiple * multiple;
}

// The deleters let unique_ptr own FFmpeg objects; the free functions that take a pointer to a
// pointer only clear the deleter's local copy.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Copies each option into a new dictionary that the caller owns; no options gives null, which
// FFmpeg accepts as an empty dictionary.
AVDictionary* MakeDictionary(const Options& options) {
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    return dictionary;
}

// The part file is written through the descriptor that created it, never
// reopened by its name, which someone else could have replaced meanwhile.
constexpr int kOutputBufferBytes = 32768;

// Write callback for the AVIO context: write may take fewer bytes than asked, so it loops, retries
// after EINTR, and reports a write of zero bytes as EIO so the loop cannot spin.
int WriteToDescriptor(void* opaque, std::uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return done;
}

// Seek callback: AVSEEK_SIZE asks for the file size without moving, and the AVSEEK_FORCE hint is
// masked off so lseek sees only SEEK_SET, SEEK_CUR or SEEK_END.
std::int64_t SeekDescriptor(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

} // namespace

// Everything one open output needs; destroying it frees every FFmpeg object and, unless the file
// was finished, removes the part file.
struct MediaWriter::State {
    std::string path;
    std::string temporary;
    int fd = -1; // the part file, locked for as long as it is written
    AVFormatContext* format = nullptr;
    // Set only once avformat_write_header has succeeded; is_open depends on it.
    bool header_written = false;
    // Set just before the state is dropped after a successful rename, so the destructor does not
    // remove the part name, which no longer belongs to this writer.
    bool finished = false;
    // The first time seen; the file starts there.
    std::int64_t origin_ms = -1;

    // Video
    CodecPtr video;
    // Owned by the format context and freed with it.
    AVStream* video_stream = nullptr;
    // The encoder-format frame, allocated once at the coded size and refilled for every picture.
    FramePtr picture;
    // The caller's picture as a frame for the converter, its pixels not copied.
    FramePtr input;
    std::unique_ptr<SwsContext, SwsDeleter> scaler;
    // The input pixel format the scaler was built for; a different layout causes a rebuild.
    AVPixelFormat scaler_input = AV_PIX_FMT_NONE;
    // The caller's picture size, which can be smaller than the coded size after rounding up.
    int input_width = 0;
    int input_height = 0;
    // The rate after it has been made a fraction, so stamps match the time base exactly.
    double frames_per_second = 0;
    // Starts at -1 so that a first stamp of 0 is accepted.
    std::int64_t last_video_pts = -1;

    // Audio
    CodecPtr audio;
    AVStream* audio_stream = nullptr;
    // One encoder frame of audio_frame_size samples, reused for every frame sent.
    FramePtr sound;
    // Converts the caller's interleaved S16 input to the encoder's format, rate and layout.
    std::unique_ptr<SwrContext, SwrDeleter> resampler;
    // Holds converted samples until they fill whole encoder frames.
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
    std::uint8_t** converted = nullptr; // planes of `converted_capacity` frames
    // Zero while no conversion buffer exists.
    int converted_capacity = 0;
    int audio_frame_size = 0;
    // In samples; stays -1 until the first WriteAudio call, and Finish skips the sound flush while
    // it does.
    std::int64_t next_audio_pts = -1;

    // A single packet is reused for every receive; writing it hands its contents to the muxer.
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};

    // The conversion planes come from av_samples_alloc_array_and_samples, so the data block in
    // converted[0] is freed before the pointer array; the part file is removed before the
    // descriptor closes, so its lock is held until the name has gone.
    ~State() {
        if (converted) {
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        if (format) {
            FreeOutput();
            avformat_free_context(format);
        }
        if (!finished && !temporary.empty())
            std::remove(temporary.c_str());
        if (fd >= 0)
            ::close(fd);
    }

    // The output context over the descriptor, with its buffer.
    void FreeOutput() {
        // avformat_free_context does not free a caller-supplied I/O context, and libavformat may
        // have replaced the buffer, so the current pb->buffer is freed here.
        if (format && format->pb) {
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
    }
};

// Starts closed, with no state.
MediaWriter::MediaWriter() = default;

// Drops any unfinished output together with its part file.
MediaWriter::~MediaWriter() {
    Abort();
}

// True only between a successful Open and either Finish or a failure.
bool MediaWriter::is_open() const {
    return state_ && state_->header_written && !state_->finished;
}
bool MediaWriter::has_video() const {
    return state_ && state_->video;
}
bool MediaWriter::has_audio() const {
    return state_ && state_->audio;
}
// The coded size, which can exceed the size that was asked for.
int MediaWriter::encoded_width() const {
    return has_video() ? state_->video->width : 0;
}
int MediaWriter::encoded_height() const {
    return has_video() ? state_->video->height : 0;
}

// Keeps the message and drops all state; it always returns false, so callers can write return
// Fail(...), and error_ survives the reset.
bool MediaWriter::Fail(std::string message) {
    error_ = std::move(message);
    state_.reset(); // removes the temporary file
    return false;
}

void MediaWriter::Abort() {
    state_.reset();
}

namespace {

bool OpenVideo(MediaWriter::State& s, const VideoSettings& v, std::string* error);
bool OpenAudio(MediaWriter::State& s, const AudioSettings& a, std::string* error);

} // namespace

// Order matters: the format context comes first because encoders read its global-header flag, both
// encoders open before anything is created on disk, and the header is written last, through the
// locked descriptor.
bool MediaWriter::Open(const std::string& path, const ContainerSettings& container,
                       const VideoSettings* video, const AudioSettings* audio) {
    // Discards any earlier output that was never finished.
    Abort();
    error_.clear();
    if (!video && !audio)
        return Fail("nothing to write");
    if (path.empty())
        return Fail("no output file name");
    state_ = std::make_unique<State>();
    State& s = *state_;
    // The packet is allocated while State is constructed and may be null.
    if (!s.packet)
        return Fail("out of memory");
    s.path = path;

    // The container is chosen by the muxer's short name only, never guessed from the path.
    int rc = avformat_alloc_output_context2(&s.format, nullptr, container.format.c_str(), nullptr);
    if (rc < 0 || !s.format)
        return Fail("unknown container " + container.format);

    std::string why;
    if (video && !OpenVideo(s, *video, &why))
        return Fail(why);
    if (audio && !OpenAudio(s, *audio, &why))
        return Fail(why);

    AVDictionary* metadata = MakeDictionary(container.metadata);
    // The context now owns the metadata dictionary and frees it along with itself.
    s.format->metadata = metadata;

    // Created only after both encoders have opened, so bad settings leave no file behind.
    s.fd = CreateLockedTemporaryBeside(path, &s.temporary);
    if (s.fd < 0)
        return Fail("cannot create a file beside " + path + ": " + std::strerror(errno));
    // Muxers that rewrite their file in a second pass read it back by this
    // name; everything is written through the descriptor.
    s.format->url = av_strdup(s.temporary.c_str());
    if (!s.format->url)
        return Fail("out of memory");
    // If avio_alloc_context fails the buffer is freed here; otherwise pb owns it and FreeOutput
    // releases it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kOutputBufferBytes));
    s.format->pb = buffer ? avio_alloc_context(buffer, kOutputBufferBytes, 1, &s.fd, nullptr,
                                               WriteToDescriptor, SeekDescriptor)
                          : nullptr;
    if (!s.format->pb) {
        av_free(buffer);
        return Fail("out of memory");
    }
    // Tells libavformat that pb belongs to the caller, so it does not try to open or close it.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = MakeDictionary(container.options);
    // Options the muxer does not take remain in the dictionary and are freed here without any
    // error.
    rc = avformat_write_header(s.format, &options);
    av_dict_free(&options);
    if (rc < 0)
        return Fail("cannot start the file: " + AvError(rc));
    s.header_written = true;
    return true;
}

namespace {

// The test !(frames_per_second > 0) also rejects NaN, which a plain <= 0 would let through.
bool OpenVideo(MediaWriter::State& s, const VideoSettings& v, std::string* error) {
    if (v.width <= 0 || v.height <= 0 || v.width > kMaxSide || v.height > kMaxSide) {
        *error = "picture size out of range";
        return false;
    }
    if (!(v.frames_per_second > 0) || v.frames_per_second > 1000) {
        *error = "frame rate out of range";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(v.encoder.c_str());
    if (!codec) {
        *error = "no encoder " + v.encoder;
        return false;
    }
    s.video.reset(avcodec_alloc_context3(codec));
    if (!s.video) {
        *error = "out of memory";
        return false;
    }
    AVCodecContext& c = *s.video;
    // The coded size is rounded up to the codec's multiple, and ConvertPicture scales into the
    // larger picture.
    c.width = RoundUp(v.width, v.size_multiple);
    c.height = RoundUp(v.height, v.size_multiple);
    // The rate becomes a fraction whose numerator and denominator are at most 1001000, for example
    // 25 becomes 25/1; the time base is its inverse, so one tick is one frame and stamps count
    // frames.
    const AVRational rate = av_d2q(v.frames_per_second, 1001000);
    c.time_base = av_inv_q(rate);
    c.framerate = rate;
    // An unknown name also gives NONE, which falls back to the encoder's first listed format, or
    // to yuv420p when it lists none.
    c.pix_fmt = v.pixel_format.empty() ? AV_PIX_FMT_NONE : av_get_pix_fmt(v.pixel_format.c_str());
    if (c.pix_fmt == AV_PIX_FMT_NONE)
        c.pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    // Our converter codes the standard-definition matrix; saying so keeps
    // players from guessing the high-definition one for large pictures.
    if (c.pix_fmt == AV_PIX_FMT_YUV420P || c.pix_fmt == AV_PIX_FMT_YUVJ420P) {
        c.colorspace = AVCOL_SPC_SMPTE170M;
        c.color_range = c.pix_fmt == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    }
    if (v.bit_rate > 0)
        c.bit_rate = v.bit_rate;
    if (v.gop > 0)
        c.gop_size = v.gop;
    if (v.qmin > 0)
        c.qmin = v.qmin;
    if (v.qmax > 0)
        c.qmax = v.qmax;
    // Example: 50000 bytes gives a 400000-bit buffer; at 29.97 frames per second the ceiling is
    // 30, so the maximum rate is 12000000 bits per second.
    if (v.max_frame_bytes > 0) {
        // A buffer of one frame's bytes that may refill every frame: no
        // frame can come out larger, whatever the average rate.
        c.rc_buffer_size = v.max_frame_bytes * 8;
        c.rc_initial_buffer_occupancy = c.rc_buffer_size;
        c.rc_max_rate = static_cast<std::int64_t>(c.rc_buffer_size) *
                        static_cast<std::int64_t>(std::ceil(v.frames_per_second));
    }
    if (v.fixed_quantizer > 0) {
        c.flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA converts the quantizer into the lambda scale that global_quality uses.
        c.global_quality = FF_QP2LAMBDA * v.fixed_quantizer;
    }
    if (v.threads > 0)
        c.thread_count = v.threads;
    // Containers that need global headers get the codec headers as extradata rather than inside
    // the stream.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = MakeDictionary(v.options);
    const int rc = avcodec_open2(&c, codec, &options);
    av_dict_free(&options);
    if (rc < 0) {
        *error = "cannot open encoder " + v.encoder + ": " + AvError(rc);
        return false;
    }
    // The stream is added after the encoder opens, so its parameters include any extradata the
    // encoder produced.
    s.video_stream = avformat_new_stream(s.format, nullptr);
    if (!s.video_stream || avcodec_parameters_from_context(s.video_stream->codecpar, &c) < 0) {
        *error = "cannot add the video stream";
        return false;
    }
    // The muxer may change the stream time base when it writes the header, which is why Encode
    // rescales each packet.
    s.video_stream->time_base = c.time_base;
    s.video_stream->avg_frame_rate = rate;
    s.picture.reset(av_frame_alloc());
    if (!s.picture) {
        *error = "out of memory";
        return false;
    }
    s.picture->format = c.pix_fmt;
    s.picture->width = c.width;
    s.picture->height = c.height;
    if (av_frame_get_buffer(s.picture.get(), 0) < 0) {
        *error = "out of memory";
        return false;
    }
    // The caller's size, before any rounding.
    s.input_width = v.width;
    s.input_height = v.height;
    s.frames_per_second = av_q2d(rate);
    return true;
}

bool OpenAudio(MediaWriter::State& s, const AudioSettings& a, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(a.encoder.c_str());
    if (!codec) {
        *error = "no encoder " + a.encoder;
        return false;
    }
    // Only mono or stereo, from 8000 to 192000 Hz, is accepted.
    if (a.channels < 1 || a.channels > 2 || a.sample_rate < 8000 || a.sample_rate > 192000) {
        *error = "sound format out of range";
        return false;
    }
    s.audio.reset(avcodec_alloc_context3(codec));
    if (!s.audio) {
        *error = "out of memory";
        return false;
    }
    AVCodecContext& c = *s.audio;
    // The encoder's first listed sample format, or S16 when it lists none.
    c.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c.sample_rate = a.sample_rate;
    av_channel_layout_default(&c.ch_layout, a.channels);
    // One tick per sample, so audio stamps count samples.
    c.time_base = AVRational{1, a.sample_rate};
    if (a.bit_rate > 0)
        c.bit_rate = a.bit_rate;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = MakeDictionary(a.options);
    int rc = avcodec_open2(&c, codec, &options);
    av_dict_free(&options);
    if (rc < 0) {
        *error = "cannot open encoder " + a.encoder + ": " + AvError(rc);
        return false;
    }
    s.audio_stream = avformat_new_stream(s.format, nullptr);
    if (!s.audio_stream || avcodec_parameters_from_context(s.audio_stream->codecpar, &c) < 0) {
        *error = "cannot add the audio stream";
        return false;
    }
    s.audio_stream->time_base = c.time_base;

    AVChannelLayout input_layout;
    // The caller's input channel layout and rate are fixed by kInputChannels and kInputSampleRate.
    av_channel_layout_default(&input_layout, kInputChannels);
    SwrContext* resampler = nullptr;
    rc = swr_alloc_set_opts2(&resampler, &c.ch_layout, c.sample_fmt, c.sample_rate, &input_layout,
                             AV_SAMPLE_FMT_S16, kInputSampleRate, 0, nullptr);
    // Ownership is taken before the checks, so a failed init still frees the resampler.
    s.resampler.reset(resampler);
    if (rc < 0 || swr_init(resampler) < 0) {
        *error = "cannot convert the sound";
        return false;
    }
    // A frame_size of 0 means the encoder takes any count, and it is then given 1024 samples at a
    // time.
    s.audio_frame_size = c.frame_size > 0 ? c.frame_size : kDefaultAudioFrame;
    // Starts with room for four frames; av_audio_fifo_write enlarges it when more are written.
    s.fifo.reset(
        av_audio_fifo_alloc(c.sample_fmt, c.ch_layout.nb_channels, s.audio_frame_size * 4));
    s.sound.reset(av_frame_alloc());
    if (!s.fifo || !s.sound) {
        *error = "out of memory";
        return false;
    }
    AVFrame& f = *s.sound;
    f.format = c.sample_fmt;
    f.sample_rate = c.sample_rate;
    f.nb_samples = s.audio_frame_size;
    if (av_channel_layout_copy(&f.ch_layout, &c.ch_layout) < 0 || av_frame_get_buffer(&f, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    return true;
}

// Sends one frame (or, with none, the drain request) and writes every packet
// that comes out.
bool Encode(MediaWriter::State& s, AVCodecContext& codec, AVStream& stream, const AVFrame* frame,
            std::string* error) {
    // A null frame asks the encoder to drain; AVERROR_EOF for that request means it has already
    // drained, which is not an error.
    int rc = avcodec_send_frame(&codec, frame);
    if (rc < 0 && !(rc == AVERROR_EOF && !frame)) {
        *error = "encoding failed: " + AvError(rc);
        return false;
    }
    AVPacket* packet = s.packet.get();
    for (;;) {
        rc = avcodec_receive_packet(&codec, packet);
        // EAGAIN means the encoder wants more input, EOF that it is fully drained; in both cases
        // every packet available has been written.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            *error = "encoding failed: " + AvError(rc);
            return false;
        }
        // Packet stamps move from the codec time base to the stream time base, which the muxer may
        // have changed.
        av_packet_rescale_ts(packet, codec.time_base, stream.time_base);
        packet->stream_index = stream.index;
        rc = av_interleaved_write_frame(s.format, packet);
        if (rc < 0) {
            *error = "writing failed: " + AvError(rc);
            return false;
        }
    }
}

// Encodes whole frames from the FIFO; with `flush` also the rest, padded
// with silence when the encoder needs whole frames.
bool DrainFifo(MediaWriter::State& s, bool flush, std::string* error) {
    AVCodecContext& c = *s.audio;
    // True when the encoder accepts frames shorter than frame_size, so a last partial frame needs
    // no padding.
    const bool any_size = (c.codec->capabilities &
                           (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) ||
                          c.frame_size == 0;
    for (;;) {
        const int available = av_audio_fifo_size(s.fifo.get());
        // Without flush a partial frame waits in the FIFO for more samples; with flush it stops
        // only once the FIFO is empty.
        if (available <= 0 || (available < s.audio_frame_size && !flush))
            return true;
        AVFrame& f = *s.sound;
        // The encoder may still hold a reference to the previous frame's buffers, so writing needs
        // a private copy first.
        if (av_frame_make_writable(&f) < 0) {
            *error = "out of memory";
            return false;
        }
        // Example: with 1500 samples queued and frames of 1024, one frame of 1024 is sent and 476
        // stay; on flush those 476 are sent, and a fixed-size encoder receives 1024 of which 548
        // are silence.
        const int take = std::min(available, s.audio_frame_size);
        f.nb_samples = any_size ? take : s.audio_frame_size;
        if (av_audio_fifo_read(s.fifo.get(), reinterpret_cast<void**>(f.data), take) != take) {
            *error = "sound buffer failed";
            return false;
        }
        if (take < f.nb_samples)
            av_samples_set_silence(f.data, take, f.nb_samples - take, c.ch_layout.nb_channels,
                                   c.sample_fmt);
        // Padding counts toward the stamps, so the next frame follows the padded one.
        f.pts = s.next_audio_pts;
        s.next_audio_pts += f.nb_samples;
        if (!Encode(s, c, *s.audio_stream, &f, error))
            return false;
    }
}

// A conversion that runs in horizontal slices on as many threads as the
// machine has cores (at most 4): each slice computes its rows as one thread
// would, so the picture is the same.
SwsContext* NewScaler(int in_width, int in_height, AVPixelFormat in_format, int out_width,
                      int out_height, AVPixelFormat out_format, int flags) {
    // sws_getContext takes no thread count, so every option is set through AVOptions on a context
    // that is then initialised.
    SwsContext* scaler = sws_alloc_context();
    if (!scaler)
        return nullptr;
    const int threads = UsableCoresUpTo(4);
    if (av_opt_set_int(scaler, "srcw", in_width, 0) < 0 ||
        av_opt_set_int(scaler, "srch", in_height, 0) < 0 ||
        av_opt_set_int(scaler, "src_format", in_format, 0) < 0 ||
        av_opt_set_int(scaler, "dstw", out_width, 0) < 0 ||
        av_opt_set_int(scaler, "dsth", out_height, 0) < 0 ||
        av_opt_set_int(scaler, "dst_format", out_format, 0) < 0 ||
        av_opt_set_int(scaler, "sws_flags", flags, 0) < 0 ||
        av_opt_set_int(scaler, "threads", threads, 0) < 0 ||
        sws_init_context(scaler, nullptr, nullptr) < 0) {
        // Any failure frees the context and returns null.
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

// The caller's rows into the encoder's picture. The usual case, 4:2:0 at the
// picture's own size, takes our own converter, several times faster than a
// general scaler; a size rounded up for the codec or another pixel format
// goes through libswscale.
bool ConvertPicture(MediaWriter::State& s, const std::uint8_t* first_row, std::ptrdiff_t row_step,
                    PixelLayout layout) {
    AVFrame& picture = *s.picture;
    const AVPixelFormat output = static_cast<AVPixelFormat>(picture.format);
    // Equal only when the coded size was not rounded up.
    const bool same_size = s.input_width == picture.width && s.input_height == picture.height;
    if (same_size && (output == AV_PIX_FMT_YUV420P || output == AV_PIX_FMT_YUVJ420P)) {
        // BGRA has 4 bytes per pixel and BGR 3; yuvj420p is full range and yuv420p studio range.
        BgrToYuv420(first_row, row_step, layout == PixelLayout::kBgra ? 4 : 3, s.input_width,
                    s.input_height,
                    output == AV_PIX_FMT_YUVJ420P ? YuvRange::kFull : YuvRange::kStudio,
                    YuvPlanes{picture.data[0], picture.data[1], picture.data[2],
                              picture.linesize[0], picture.linesize[1], picture.linesize[2]});
        return true;
    }
    const AVPixelFormat input = layout == PixelLayout::kBgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    // The scaler is built on first use and rebuilt only when the caller switches layout, since
    // sizes and output format are fixed at Open.
    if (!s.scaler || s.scaler_input != input) {
        // At the same size only the colour planes are halved, which a
        // bilinear filter does as well as a bicubic one at less than half the
        // time.
        s.scaler.reset(NewScaler(s.input_width, s.input_height, input, picture.width,
                                 picture.height, output,
                                 same_size ? SWS_BILINEAR : SWS_BICUBIC));
        s.scaler_input = input;
        if (!s.scaler)
            return false;
    }
    // The wrapper frame is allocated once and reused for every picture.
    if (!s.input && !(s.input = FramePtr(av_frame_alloc())))
        return false;
    // The slice threads run only from a frame; it borrows the caller's rows
    // through a buffer that frees nothing.
    AVFrame& in = *s.input;
    in.format = input;
    in.width = s.input_width;
    in.height = s.input_height;
    // The buffer is marked read-only, so the const_cast never leads to a write into the caller's
    // rows.
    in.data[0] = const_cast<std::uint8_t*>(first_row);
    in.linesize[0] = static_cast<int>(row_step);
    const std::ptrdiff_t rows_bytes = (row_step < 0 ? -row_step : row_step) * s.input_height;
    // With a negative step the rows run upward in memory: for 3 rows and a step of -100, lowest is
    // first_row - 200 and the buffer covers 300 bytes.
    const std::uint8_t* lowest = row_step < 0 ? first_row + row_step * (s.input_height - 1)
                                              : first_row;
    // The free callback does nothing because the caller still owns the rows.
    in.buf[0] = av_buffer_create(const_cast<std::uint8_t*>(lowest), static_cast<size_t>(rows_bytes),
                                 [](void*, std::uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!in.buf[0])
        return false;
    const int converted = sws_scale_frame(s.scaler.get(), &picture, &in);
    // Released straight away, so the frame keeps no reference to the caller's memory after the
    // call.
    av_buffer_unref(&in.buf[0]);
    return converted >= 0;
}

} // namespace

bool MediaWriter::WriteVideo(const std::uint8_t* first_row, std::ptrdiff_t row_step,
                             PixelLayout layout, std::int64_t time_ms) {
    // A closed writer or one without video refuses without recording an error.
    if (!is_open() || !state_->video)
        return false;
    // A null picture is refused, and the writer stays open.
    if (!first_row)
        return false;
    State& s = *state_;
    // The origin is the first time seen by either WriteVideo or WriteAudio, so both streams start
    // from the same point.
    if (s.origin_ms < 0)
        s.origin_ms = time_ms;
    AVCodecContext& c = *s.video;
    // The encoder may still reference the last picture, so it is made writable before it is
    // overwritten.
    if (av_frame_make_writable(s.picture.get()) < 0)
        return Fail("out of memory");
    if (!ConvertPicture(s, first_row, row_step, layout))
        return Fail("cannot convert the pictures");

    // Frame numbers from the make time; a time that does not advance still
    // gets the next number, as a file needs rising stamps.
    std::int64_t pts =
        std::llround(static_cast<double>(time_ms - s.origin_ms) * s.frames_per_second / 1000.0);
    // Example: at 25 frames per second with origin 1000, a time of 1080 gives stamp 2; a time of
    // 1085 gives 2.125, which rounds to 2 and is raised to 3.
    if (pts <= s.last_video_pts)
        pts = s.last_video_pts + 1;
    s.last_video_pts = pts;
    s.picture->pts = pts;
    std::string why;
    // Any encoding failure drops the whole output.
    if (!Encode(s, c, *s.video_stream, s.picture.get(), &why))
        return Fail(why);
    return true;
}

bool MediaWriter::WriteAudio(const std::int16_t* samples, int frames, std::int64_t time_ms) {
    if (!is_open() || !state_->audio)
        return false;
    // Bad arguments are refused without closing the writer.
    if (frames < 0 || (frames > 0 && !samples))
        return false;
    State& s = *state_;
    if (s.origin_ms < 0)
        s.origin_ms = time_ms;
    AVCodecContext& c = *s.audio;
    // The first call fixes where sound starts, in samples from the origin and never before it: an
    // origin of 1000 and a first call at 1500 give 24000 at 48000 Hz.
    if (s.next_audio_pts < 0)
        s.next_audio_pts =
            av_rescale(std::max<std::int64_t>(0, time_ms - s.origin_ms), c.sample_rate, 1000);
    // An empty call still fixes the start above.
    if (frames == 0)
        return true;

    // An upper bound that includes samples the resampler still holds from earlier calls.
    const int needed = swr_get_out_samples(s.resampler.get(), frames);
    if (needed < 0)
        return Fail("cannot convert the sound");
    // The conversion buffer only ever grows, so repeated calls of similar size do not reallocate.
    if (needed > s.converted_capacity) {
        if (s.converted) {
            av_freep(&s.converted[0]);
            av_freep(&s.converted);
        }
        // Zeroed before allocating, so a failed allocation leaves no stale capacity.
        s.converted_capacity = 0;
        if (av_samples_alloc_array_and_samples(&s.converted, nullptr, c.ch_layout.nb_channels,
                                               needed, c.sample_fmt, 0) < 0)
            return Fail("out of memory");
        s.converted_capacity = needed;
    }
    const std::uint8_t* input[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
    // Can return fewer samples than frames, since the resampler keeps some back for its filter.
    const int made =
        swr_convert(s.resampler.get(), s.converted, s.converted_capacity, input, frames);
    if (made < 0)
        return Fail("cannot convert the sound");
    if (av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(s.converted), made) < made)
        return Fail("out of memory");
    std::string why;
    // Only whole frames are sent here; the remainder waits for Finish.
    if (!DrainFifo(s, false, &why))
        return Fail(why);
    return true;
}

bool MediaWriter::Finish() {
    if (!is_open())
        return false;
    State& s = *state_;
    std::string why;
    if (s.audio) {
        // What the resampler still holds, then the partial last frame.
        if (s.next_audio_pts >= 0) {
            for (;;) {
                // A null input flushes what the resampler holds back; without a conversion buffer
                // nothing was ever converted.
                const int made = s.converted ? swr_convert(s.resampler.get(), s.converted,
                                                           s.converted_capacity, nullptr, 0)
                                             : 0;
                if (made <= 0)
                    break;
                if (av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(s.converted), made) <
                    made)
                    return Fail("out of memory");
            }
            if (!DrainFifo(s, true, &why))
                return Fail(why);
        }
        if (!Encode(s, *s.audio, *s.audio_stream, nullptr, &why))
            return Fail(why);
    }
    // Drains the video encoder, which may still hold delayed frames.
    if (s.video && !Encode(s, *s.video, *s.video_stream, nullptr, &why))
        return Fail(why);
    int rc = av_write_trailer(s.format);
    if (rc < 0)
        return Fail("cannot complete the file: " + AvError(rc));
    // Flushes the AVIO buffer so that write errors land in pb->error before the context is freed.
    avio_flush(s.format->pb);
    const int write_error = s.format->pb->error;
    // The AVIO context goes first because its callbacks read s.fd, which is about to change.
    s.FreeOutput();
    // The lock stays with a second descriptor until the file is in place, so
    // no other make takes the part for an abandoned one meanwhile.
    const int held = ::dup(s.fd);
    // An error from close, such as a delayed write failure, also fails the output.
    rc = ::close(s.fd) == 0 ? 0 : AVERROR(errno);
    s.fd = held;
    if (write_error < 0 || rc < 0)
        return Fail("cannot complete the file: " + AvError(write_error < 0 ? write_error : rc));
    // On failure ReplaceWith has already removed the part file.
    if (!ReplaceWith(s.temporary, s.path))
        return Fail("cannot rename the file into place: " + std::string(std::strerror(errno)));
    // Marked finished so the destructor leaves the renamed path alone; the reset then closes the
    // second descriptor and releases the lock.
    s.finished = true;
    state_.reset();
    return true;
}

// --- Files -----------------------------------------------------------------

namespace {

// Part files of earlier makes to `path` that no running make holds (killed
// ones leave theirs): each is removed once its lock can be taken.
void RemoveAbandonedParts(const std::filesystem::path& folder, const std::string& name) {
    // Matches names of the form "." + name + "." followed by eight characters and ".part", the
    // shape CreateLockedTemporaryBeside gives its part files.
    const std::string prefix = "." + name + ".";
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (entry_name.size() != prefix.size() + 8 + 5 || entry_name.rfind(prefix, 0) != 0 ||
            entry_name.compare(entry_name.size() - 5, 5, ".part") != 0)
            continue;
        const std::string part = (folder / entry_name).string();
        // O_NOFOLLOW stops a symbolic link with such a name from being followed, and O_NONBLOCK
        // stops a FIFO from blocking the open.
        const int fd = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        // A running make holds an exclusive lock, so the non-blocking lock succeeds only on a part
        // no one holds, and it is unlinked while still locked.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(part.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

} // namespace

int CreateLockedTemporaryBeside(const std::string& path, std::string* name) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // A bare file name has no parent, so the current folder is used.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    RemoveAbandonedParts(folder, target.filename().string());
    // An existing output lends its permissions; a new one gets the usual
    // ones through the umask.
    mode_t mode = 0666;
    struct stat existing;
    // Only the permission bits, including setuid, setgid and sticky, are taken over from an
    // existing regular file.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;
    // A random start makes name collisions between makes to the same path unlikely.
    std::random_device device;
    std::mt19937 generator(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(generator()));
        const fs::path candidate =
            folder / ("." + target.filename().string() + "." + suffix + ".part");
        // O_EXCL guarantees a new file; an existing name moves on to the next attempt.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // open applies the umask to the mode, so copied permissions are set again in full.
            if (mode != 0666)
                ::fchmod(fd, mode);
            ::flock(fd, LOCK_EX | LOCK_NB);
            *name = candidate.string();
            return fd;
        }
        // Any error other than a name collision stops at once; after 100 collisions errno is set
        // to EEXIST.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool ReplaceWith(const std::string& temporary, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // Renaming onto a symbolic link would replace the link itself, so the file it points to is
    // replaced instead; if resolving fails, the link path is used.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // errno is kept across the removal so the caller reports the rename's error.
        const int saved = errno;
        std::remove(temporary.c_str());
        errno = saved;
        return false;
    }
    return true;
}

// Example: "/a/b.mp4" gives ".mp4", while "/a.b/c" and "file" give "" because the only dot there
// lies before the last slash or there is none.
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

// Example: "clip.avi" with ".mp4" gives "clip.mp4"; a path without an extension simply has it
// appended.
std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::string old = ExtensionOf(path);
    return path.substr(0, path.size() - old.size()) + extension;
}

} // namespace vellum::mediaout
