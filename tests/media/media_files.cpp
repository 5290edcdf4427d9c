/*
 * Writes small test media files through FFmpeg's libraries and reads back a file's reported
 * duration. WriteMedia sets up an encoder and stream for each track the caller asks for, using
 * OpenTrack. It then feeds frames in time order: FillVideo or FillAudio fills each one, and Drain
 * encodes it and writes every packet the encoder returns. After the loop, each encoder is flushed
 * with a null frame and the trailer is written. The Ptr aliases free the FFmpeg objects on every
 * return path.
 */
#include "media_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace vellum::test {

namespace {

// One deleter for each FFmpeg type. The output file is closed only if it was opened, so a return
// before avio_open frees just the context.
struct Closer {
    void operator()(AVFormatContext* c) const {
        if (c && c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
template <typename T> using Ptr = std::unique_ptr<T, Closer>;

// The stream belongs to the format context and goes with it; only the encoder context is owned
// here.
struct Track {
    AVStream* stream = nullptr;
    Ptr<AVCodecContext> codec;
};

// A null frame flushes the encoder. Both EAGAIN (the encoder wants more input) and EOF (the flush
// is complete) count as success.
bool Drain(AVFormatContext* out, Track& track, const AVFrame* frame) {
    if (avcodec_send_frame(track.codec.get(), frame) < 0)
        return false;
    Ptr<AVPacket> packet(av_packet_alloc());
    for (;;) {
        const int got = avcodec_receive_packet(track.codec.get(), packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // Writing the header may change the stream's time base, so packet times are converted from
        // the encoder's base rather than copied.
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        if (av_interleaved_write_frame(out, packet.get()) < 0)
            return false;
    }
}

// The global-header flag has to be set before avcodec_open2, so that codec headers go into
// extradata that the container writes once.
bool OpenTrack(AVFormatContext* out, const AVCodec* codec, Track& track) {
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(track.codec.get(), codec, nullptr) < 0)
        return false;
    track.stream = avformat_new_stream(out, nullptr);
    if (!track.stream)
        return false;
    track.stream->time_base = track.codec->time_base;
    // Parameters are copied after the encoder is opened, so the stream gets the extradata the open
    // produced.
    return avcodec_parameters_from_context(track.stream->codecpar, track.codec.get()) >= 0;
}

// The frame is made writable first because the encoder may still hold the previous frame's buffer.
// sws_scale returns the number of rows written, so success means every row was converted. For
// example, rgb 0x204060 gives a top row of 0xFFDFBF9F and 0xFF204060 below it.
bool FillVideo(AVFrame* frame, uint32_t rgb, SwsContext* sws, int width, int height) {
    // A solid BGRA picture, its top row in the inverse colour so that a
    // picture turned upside down shows, converted to what the encoder takes.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF000000u | rgb);
    for (int x = 0; x < width; ++x)
        pixels[x] = 0xFF000000u | (rgb ^ 0xFFFFFFu);
    const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(pixels.data()), nullptr, nullptr,
                             nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    if (av_frame_make_writable(frame) < 0)
        return false;
    return sws_scale(sws, src, strides, 0, height, frame->data, frame->linesize) == height;
}

// Packed formats interleave the channels in plane 0, putting sample i of channel c at
// i*channels+c; planar formats put it at i in plane c. Converting to the packed kind lets one
// switch serve both layouts. For v = 1000: U8 stores 3+128 = 131, S32 stores 65536000 and FLT
// stores about 0.0305. Other formats are left unwritten.
void FillAudio(AVFrame* frame, const AudioPlan& plan, int64_t first) {
    const auto fmt = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int c = 0; c < plan.channels; ++c) {
            const int16_t v = plan.sample(first + i, c);
            const int plane = planar ? c : 0;
            const int at = planar ? i : i * plan.channels + c;
            switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_U8:
                frame->extended_data[plane][at] = static_cast<uint8_t>((v >> 8) + 128);
                break;
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(frame->extended_data[plane])[at] = v;
                break;
            case AV_SAMPLE_FMT_S32:
                reinterpret_cast<int32_t*>(frame->extended_data[plane])[at] = int32_t{v} * 65536;
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(frame->extended_data[plane])[at] = v / 32768.0f;
                break;
            case AV_SAMPLE_FMT_DBL:
                reinterpret_cast<double*>(frame->extended_data[plane])[at] = v / 32768.0;
                break;
            default:
                break;
            }
        }
    }
}

} // namespace

// Frame i gets pts i in units of 1/fps, so at 25 fps frame 3 falls at 0.12 s. The size, codec and
// format keep their defaults.
VideoPlan VideoPlan::Steady(int count, int fps, std::function<uint32_t(int)> color) {
    VideoPlan plan;
    plan.time_base_den = fps;
    for (int i = 0; i < count; ++i)
        plan.frames.push_back({i, color(i)});
    return plan;
}

bool WriteMedia(const std::string& path, const std::string& container, const VideoPlan* video,
                const AudioPlan* audio) {
    av_log_set_level(AV_LOG_FATAL);
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, container.c_str(), path.c_str()) < 0)
        return false;
    Ptr<AVFormatContext> out(raw);

    Track vtrack, atrack;
    Ptr<AVFrame> vframe(av_frame_alloc()), aframe(av_frame_alloc());
    SwsContext* sws = nullptr;
    if (video) {
        const AVCodec* codec = avcodec_find_encoder_by_name(video->codec.c_str());
        if (!codec)
            return false;
        vtrack.codec.reset(avcodec_alloc_context3(codec));
        AVCodecContext& c = *vtrack.codec;
        c.width = video->width;
        c.height = video->height;
        c.pix_fmt = av_get_pix_fmt(video->pixel_format.c_str());
        c.time_base = AVRational{1, video->time_base_den};
        c.framerate = AVRational{video->time_base_den, 1};
        c.gop_size = 12;
        c.max_b_frames = 0;
        // The ultrafast preset keeps H.264 encoding of the large test pictures quick.
        if (video->codec == "libx264")
            av_opt_set(c.priv_data, "preset", "ultrafast", 0);
        if (!OpenTrack(out.get(), codec, vtrack))
            return false;
        vframe->format = c.pix_fmt;
        vframe->width = c.width;
        vframe->height = c.height;
        if (av_frame_get_buffer(vframe.get(), 0) < 0)
            return false;
        // Source and destination are the same size, so only the pixel format changes; SWS_POINT
        // does no filtering.
        sws = sws_getContext(c.width, c.height, AV_PIX_FMT_BGRA, c.width, c.height, c.pix_fmt,
                             SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws)
            return false;
    }
    if (audio) {
        const AVCodec* codec = avcodec_find_encoder_by_name(audio->codec.c_str());
        if (!codec)
            return false;
        atrack.codec.reset(avcodec_alloc_context3(codec));
        AVCodecContext& c = *atrack.codec;
        c.sample_rate = audio->rate;
        av_channel_layout_default(&c.ch_layout, audio->channels);
        // The encoder's first listed sample format is used, or S16 when it lists none.
        c.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        c.time_base = AVRational{1, audio->rate};
        c.bit_rate = 128000;
        if (!OpenTrack(out.get(), codec, atrack))
            return false;
        aframe->format = c.sample_fmt;
        aframe->sample_rate = c.sample_rate;
        av_channel_layout_copy(&aframe->ch_layout, &c.ch_layout);
        // A frame_size of 0 means the encoder takes any sample count, as PCM does, so 1024 is used
        // per frame.
        aframe->nb_samples = c.frame_size > 0 ? c.frame_size : 1024;
        if (av_frame_get_buffer(aframe.get(), 0) < 0)
            return false;
    }

    bool ok = true;
    // Formats flagged AVFMT_NOFILE do their own output and need no pb.
    if (!(out->oformat->flags & AVFMT_NOFILE))
        ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out.get(), nullptr) >= 0;

    // Video frames and sound in time order, so the muxer interleaves well.
    size_t next_frame = 0;
    int64_t next_sample = 0;
    while (ok) {
        const bool more_video = video && next_frame < video->frames.size();
        const bool more_audio = audio && next_sample < audio->samples;
        if (!more_video && !more_audio)
            break;
        // Whichever track's next item is earlier goes next, and video wins a tie; 1e300 marks a
        // finished track. For example, video frame 3 at 25 fps falls at 0.12 s and audio sample
        // 1024 at 8000 Hz at 0.128 s, so the video frame goes first.
        const double vt =
            more_video ? double(video->frames[next_frame].pts) / video->time_base_den : 1e300;
        const double at = more_audio ? double(next_sample) / audio->rate : 1e300;
        if (vt <= at) {
            const auto& f = video->frames[next_frame++];
            ok = FillVideo(vframe.get(), f.color, sws, video->width, video->height);
            vframe->pts = f.pts;
            ok = ok && Drain(out.get(), vtrack, vframe.get());
        } else {
            const int64_t left = audio->samples - next_sample;
            const int caps = atrack.codec->codec->capabilities;
            // An encoder is fixed when it must get exactly frame_size samples per frame. For such
            // an encoder, a final short frame stays at full size and is filled with further values
            // from the plan's function. Any other encoder gets only the samples that are left.
            const bool fixed =
                !(caps & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) &&
                atrack.codec->frame_size > 0;
            // The encoder may still reference the last audio buffer, so a fresh one is made before
            // filling.
            ok = av_frame_make_writable(aframe.get()) >= 0;
            if (!fixed || left >= atrack.codec->frame_size)
                aframe->nb_samples = static_cast<int>(std::min<int64_t>(left, aframe->nb_samples));
            FillAudio(aframe.get(), *audio, next_sample);
            aframe->pts = next_sample;
            next_sample += aframe->nb_samples;
            ok = ok && Drain(out.get(), atrack, aframe.get());
        }
    }
    // Each encoder is flushed so that buffered packets are written before the trailer.
    if (ok && video)
        ok = Drain(out.get(), vtrack, nullptr);
    if (ok && audio)
        ok = Drain(out.get(), atrack, nullptr);
    ok = ok && av_write_trailer(out.get()) >= 0;
    sws_freeContext(sws);
    return ok;
}

// The duration is held in AV_TIME_BASE units (microseconds). The result is 0 when the file cannot
// be opened or the duration is unknown.
double ProbeDurationSeconds(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    double seconds = 0;
    if (avformat_find_stream_info(raw, nullptr) >= 0 && raw->duration != AV_NOPTS_VALUE)
        seconds = raw->duration / double(AV_TIME_BASE);
    avformat_close_input(&raw);
    return seconds;
}

} // namespace vellum::test
