#pragma once
// Private to src/media: the FFmpeg plumbing the AVI and stream readers share.
// Never include this from a header that code outside src/media sees.
//
// VideoTrack and the readers' audio keep their own demuxer each, so that
// reading sound never moves the position the pictures are decoded from and
// sequential reading of either stays a plain forward decode.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"

namespace vellum::media_detail {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrFree {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

// Opens a local file for demuxing and reads its stream information. Only the
// file protocol is allowed, so a crafted playlist cannot reach the network;
// probing and stream analysis are bounded. Null on any failure, and when
// `only_demuxer` is given and the file is not of that container (told before
// the streams are analysed, which costs most of opening).
FormatPtr OpenInput(const std::string& path, const char* only_demuxer = nullptr);
// OpenInput in two steps, for a file that several readers are tried on in
// turn: opening it (the container FFmpeg takes it for is then known, from
// the first bytes) and analysing its streams, which costs most.
FormatPtr OpenInputHeader(const std::string& path);
bool AnalyseInput(AVFormatContext& format);
bool IsDemuxer(const AVFormatContext& format, const char* name);

// Demuxers that FFmpeg uses for single pictures and for text shown as
// pictures: those files belong to the still picture loaders.
bool IsPictureDemuxer(const AVFormatContext& format);

// A decoder for the stream: sound with one thread, pictures with as many
// frame threads as the machine has cores (at most 4), or with one thread when
// `one_thread` (a probe that decodes a picture or two: threads cost more to
// start than they save). Null when FFmpeg has no decoder for it or it cannot
// be opened.
CodecPtr OpenDecoder(const AVStream& stream, bool one_thread = false);

// Where the media's time 0 lies in the stream's own time base: the file's
// start time when it has one, so that every stream of a file keeps its place.
int64_t StreamOrigin(const AVFormatContext& format, const AVStream& stream);

// Sends the decoder the next packet of stream `stream_index`, passing over the
// other streams' packets and damaged ones. At the end of the input it asks the
// decoder for what it still holds and answers false: the caller is draining.
// `packet` is only a holder and comes back empty.
bool FeedNextPacket(AVFormatContext& format, AVCodecContext& codec, AVPacket& packet,
                    int stream_index);

// The decoded pictures of one video stream, by presentation time.
//
// FrameAt finds the frame shown at a time (the last frame whose time is not
// after it). A time a little ahead of the last frame decodes forward; a time
// behind it or far ahead seeks to the key frame before it and decodes from
// there, so the answer is the same either way. The decoder, packet and frames
// are made once; nothing is allocated per frame.
class VideoTrack {
public:
    ~VideoTrack();
    // Opens the first (or the default-marked) video stream of the file. With
    // `avi_only`, only a file whose container is AVI opens.
    static std::unique_ptr<VideoTrack> Open(const std::string& path, bool avi_only);
    // The same on an input already opened and analysed: the track takes it
    // over when it opens, and leaves it to the caller when it does not.
    // With `one_thread`, the pictures decode on the caller's thread until
    // UseDecodeThreads.
    static std::unique_ptr<VideoTrack> Open(FormatPtr& format, bool avi_only,
                                            bool one_thread = false);

    int width() const { return codec_->width; }
    int height() const { return codec_->height; }
    const AVStream& stream() const { return *stream_; }
    const AVFormatContext& format() const { return *format_; }
    // Presentation time of media time 0, in the stream's time base.
    int64_t origin() const { return origin_; }

    // The frame shown at `pts` (stream time base), or null when there is none
    // (before the first frame, past the end, or the file is damaged there).
    const AVFrame* FrameAt(int64_t pts);

    // On a track that has not decoded yet: the first frame decoded from the
    // key frame before `pts`, or null exactly when FrameAt(pts) would find no
    // frame. Cheaper than FrameAt, which decodes on to the frame after.
    const AVFrame* FirstFrameFrom(int64_t pts);

    // A track opened with one thread takes the decoder with threads from now
    // on. The new decoder starts from the key frame before the next time
    // asked, which gives the pictures the old one would have given.
    void UseDecodeThreads();
    bool one_thread() const { return one_thread_; }

    // Statistics for tests and benchmarks.
    int seek_count() const { return seeks_; }

private:
    VideoTrack() = default;
    bool Seek(int64_t pts);
    // Decodes the next frame into `next_`; false at the end or on an error
    // that leaves nothing to decode.
    bool DecodeNext();
    int64_t FrameTime(const AVFrame& frame);

    FormatPtr format_;
    AVStream* stream_ = nullptr;
    CodecPtr codec_;
    PacketPtr packet_;
    FramePtr current_; // the last frame handed out or passed over
    FramePtr next_;    // decoded ahead; its time is after the time asked
    bool has_current_ = false;
    bool has_next_ = false;
    int64_t current_pts_ = 0;
    int64_t next_pts_ = 0;
    int64_t origin_ = 0;
    int64_t guessed_pts_ = 0; // for frames that come without a time
    bool draining_ = false;
    bool at_end_ = false;
    int64_t forward_limit_ = 0; // how far ahead decoding forward still beats seeking
    int seeks_ = 0;
    bool one_thread_ = false;
};

// Converts decoded pictures into a Surface: 32-bit blue, green, red, alpha
// with alpha 255, stretched to the surface when the sizes differ. The
// conversion context is kept and reused while the frame shape stays.
class FrameConverter {
public:
    bool Convert(const AVFrame& frame, Surface& target);
    // Whether Convert could take the frame into a surface of that size: the
    // conversion is made ready, nothing is converted.
    bool CanConvert(const AVFrame& frame, int width, int height);
    // Into packed 24-bit rows, bottom row first, `stride` bytes apart.
    bool ConvertToBgr24BottomUp(const AVFrame& frame, uint8_t* bits, int stride, int width,
                                int height);

private:
    SwsContext* Context(const AVFrame& frame, int width, int height, AVPixelFormat format);

    SwsPtr context_;
};

} // namespace vellum::media_detail

namespace vellum {

// A media file opened once for the readers tried on it in turn (see
// OpenInputHeader); the reader that opens takes the input over.
struct OpenedInput {
    media_detail::FormatPtr format;
};

} // namespace vellum
