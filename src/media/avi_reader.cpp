/*
 * Opens an AVI through FFmpeg and serves it frame by frame and second by second. OpenAviReader
 * builds a VideoTrack for the pictures, a buffer of 24-bit bottom-up rows and a Surface of the
 * video's size. When the first audio stream is stored PCM, it also builds a PcmTrack and a
 * one-second AudioBuffer. AviFrameAt turns a time into a stream timestamp, decodes that frame,
 * converts it into the row buffer and copies it into the picture. AviAudioSecondAt fills the
 * buffer with silence and has PcmTrack copy in that second's samples; the track keeps its read
 * position, so consecutive seconds need no seek.
 */
#include "media/avi_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "media/ffmpeg_support.h"

namespace vellum {

using namespace media_detail;

namespace {

// The first audio stream of an AVI, read as the raw PCM bytes it stores.
// Reading the next second after the last one goes on from where the last read
// stopped; any other position seeks first.
class PcmTrack {
public:
    // Returns null when there is no audio stream, when the codec is not unsigned 8-bit or signed
    // 16-bit little-endian PCM, when there are not one or two channels, when the rate is outside
    // kMinSampleRate..kMaxSampleRate, or when the time base is not positive. On success it fills
    // `format`.
    static std::unique_ptr<PcmTrack> Open(const std::string& path, WaveFormat& format);

    // Copies samples [first, first + count) into `out`; false when nothing of
    // that stretch could be read.
    bool Read(int64_t first, int64_t count, uint8_t* out);

private:
    bool Seek(int64_t first);
    int64_t PacketStart(const AVPacket& packet) const;

    FormatPtr format_;
    AVStream* stream_ = nullptr;
    PacketPtr packet_;
    int block_align_ = 0;
    int rate_ = 0;
    // The stream's first timestamp. It is subtracted from packet times so that sample 0 is the
    // stream's start.
    int64_t origin_ = 0;
    int64_t length_ = -1; // in samples, -1 when unknown
    // A packet that has been read but not fully used, with its first sample. It survives between
    // Reads, so the rest of a packet that crosses a second boundary begins the next second.
    bool has_pending_ = false;
    int64_t pending_start_ = 0;
    // False until a Read completes and after every Seek, so the first Read always seeks.
    bool positioned_ = false;
    int64_t next_first_ = 0;    // where a sequential read continues
    int64_t running_start_ = 0; // where the next packet starts when it has no time
};

std::unique_ptr<PcmTrack> PcmTrack::Open(const std::string& path, WaveFormat& format) {
    FormatPtr input = OpenInput(path);
    if (!input)
        return nullptr;
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < input->nb_streams && !stream; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = input->streams[i];
    if (!stream)
        return nullptr;
    const AVCodecParameters& par = *stream->codecpar;
    // Stored PCM only: 8-bit unsigned or 16-bit signed, one or two channels.
    uint16_t bits = 0;
    if (par.codec_id == AV_CODEC_ID_PCM_U8)
        bits = 8;
    else if (par.codec_id == AV_CODEC_ID_PCM_S16LE)
        bits = 16;
    const int channels = par.ch_layout.nb_channels;
    if (bits == 0 || (channels != 1 && channels != 2))
        return nullptr;
    if (par.sample_rate < static_cast<int>(kMinSampleRate) ||
        par.sample_rate > static_cast<int>(kMaxSampleRate))
        return nullptr;
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return nullptr;

    auto track = std::make_unique<PcmTrack>();
    track->packet_.reset(av_packet_alloc());
    if (!track->packet_)
        return nullptr;
    // Other streams are marked discarded so reading spends no work on them; Read still skips any
    // packet from another stream.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i] != stream)
            input->streams[i]->discard = AVDISCARD_ALL;
    format =
        PcmFormat(static_cast<uint32_t>(par.sample_rate), static_cast<uint16_t>(channels), bits);
    track->block_align_ = format.block_align;
    track->rate_ = par.sample_rate;
    track->origin_ = StreamOrigin(*input, *stream);
    // length_ stays -1 when the duration is unknown, and Read then makes no end check.
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        track->length_ =
            av_rescale_q(stream->duration, stream->time_base, AVRational{1, par.sample_rate});
    track->stream_ = stream;
    track->format_ = std::move(input);
    return track;
}

int64_t PcmTrack::PacketStart(const AVPacket& packet) const {
    // A packet without a timestamp is taken to start where the previous packet ended.
    if (packet.pts == AV_NOPTS_VALUE)
        return running_start_;
    // The packet's timestamp, measured from origin_, is rescaled into samples. With time base
    // 1/44100 and rate 44100, a pts of origin_ + 88200 gives sample 88200.
    return av_rescale_q(packet.pts - origin_, stream_->time_base, AVRational{1, rate_});
}

bool PcmTrack::Seek(int64_t first) {
    if (has_pending_)
        av_packet_unref(packet_.get());
    has_pending_ = false;
    positioned_ = false;
    // The wanted sample is turned back into a stream timestamp. The backward flag lands at or
    // before it, and the overlap test in Read skips any earlier samples. If this seek fails, the
    // stream's start is tried instead.
    const int64_t ts = origin_ + av_rescale_q(first, AVRational{1, rate_}, stream_->time_base);
    if (av_seek_frame(format_.get(), stream_->index, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_.get(), stream_->index, origin_, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    running_start_ = 0;
    return true;
}

bool PcmTrack::Read(int64_t first, int64_t count, uint8_t* out) {
    // A negative first, an empty count, or a first at or past the known length reads nothing.
    if (first < 0 || count <= 0 || (length_ >= 0 && first >= length_))
        return false;
    // A Read continues without seeking only when the previous Read ended exactly at first.
    if (!(positioned_ && first == next_first_) && !Seek(first))
        return false;
    const int64_t last = first + count;
    bool got = false;
    for (;;) {
        if (!has_pending_) {
            if (av_read_frame(format_.get(), packet_.get()) < 0)
                break;
            if (packet_->stream_index != stream_->index) {
                av_packet_unref(packet_.get());
                continue;
            }
            pending_start_ = PacketStart(*packet_);
            has_pending_ = true;
        }
        // A packet holds whole blocks of block_align bytes, one block per sample across all
        // channels; a trailing partial block is ignored.
        const int64_t samples = packet_->size / block_align_;
        const int64_t start = pending_start_;
        const int64_t end = start + samples;
        running_start_ = end;
        // Only the overlap of the packet [start, end) and the wanted [first, last) is copied, at
        // its offset in out. With 4-byte blocks, a 1000-sample packet at 44000 read for [0, 44100)
        // copies samples 44000..44099 to byte 176000 of out.
        const int64_t from = std::max(start, first);
        const int64_t to = std::min(end, last);
        if (from < to) {
            std::memcpy(out + (from - first) * block_align_,
                        packet_->data + (from - start) * block_align_,
                        static_cast<size_t>((to - from) * block_align_));
            got = true;
        }
        // That packet ends at 45000, past 44100, so it stays pending. The next Read of 44100
        // copies its remaining 900 samples, starting at packet sample 100.
        if (end > last)
            break; // the rest of this packet starts the next second
        av_packet_unref(packet_.get());
        has_pending_ = false;
        // A packet that ends exactly at last is used up, and the loop stops without reading ahead.
        if (end == last)
            break;
    }
    // These are set even when the file ended early, so the next second continues from last. got is
    // false only when no packet overlapped.
    positioned_ = true;
    next_first_ = last;
    return got;
}

} // namespace

// Keeps the FFmpeg-backed parts out of the header. frame_bits is sized once at open to
// frame_stride x height and reused for every frame.
struct AviReader::Impl {
    std::unique_ptr<VideoTrack> video;
    FrameConverter converter;
    std::vector<uint8_t> frame_bits; // the wanted 24-bit bottom-up format
    int frame_stride = 0;
    std::unique_ptr<PcmTrack> audio;
};

AviReader::AviReader() : impl_(std::make_unique<Impl>()) {}

AviReader::~AviReader() {
    // Sound first, then the picture, then the decoder and file, as they were
    // opened in reverse.
    impl_->audio.reset();
    audio_buffer_.clear();
    picture_.reset();
    impl_->video.reset();
}

namespace {

// Time of a sample and sample of a time in the stream's rate, truncating like
// the classic conversions; -1 when the stream's length is unknown or the time
// lies outside it.
int64_t SampleToTime(const AVStream& stream, int64_t sample) {
    // Without a known positive duration the result is -1, and the open then falls back to
    // kAviFallbackDurationMs.
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0)
        return -1;
    // Converts a timestamp to milliseconds, rounding down. With time base 1/25, timestamp 50 gives
    // 50 x 1000 / 25 = 2000 ms.
    return av_rescale_rnd(sample, int64_t{stream.time_base.num} * 1000, stream.time_base.den,
                          AV_ROUND_DOWN);
}

} // namespace

std::unique_ptr<AviReader> OpenAviReader(const std::string& path) {
    std::unique_ptr<AviReader> reader(new AviReader);
    AviReader::Impl& impl = *reader->impl_;
    impl.video = VideoTrack::Open(path, /*avi_only=*/true);
    if (!impl.video)
        return nullptr;
    const int width = impl.video->width();
    const int height = impl.video->height();
    reader->width_ = width;
    reader->height_ = height;
    // Rows of ((width + 3) & ~3) x 3 bytes: always a multiple of four, never
    // shorter than the packed row.
    impl.frame_stride = ((width + 3) & ~3) * 3;
    // For width 10 a row is 12 x 3 = 36 bytes, where a packed row would be 30.
    impl.frame_bits.assign(static_cast<size_t>(impl.frame_stride) * height, 0);

    reader->picture_ = Surface::Create(width, height);
    if (!reader->picture_)
        return nullptr;

    const AVStream& stream = impl.video->stream();
    const int64_t start = impl.video->origin();
    const int64_t t0 = SampleToTime(stream, start);
    const int64_t t1 = SampleToTime(stream, start + stream.duration);
    // The duration is the end's time minus the origin's time. Origin 0 and duration 250 at 1/25
    // give 10000 ms.
    const int64_t duration = (t0 == -1 || t1 == -1) ? kAviFallbackDurationMs : t1 - t0;
    // The value is clamped to 0..INT32_MAX so a long or odd stream still fits duration_ms_.
    reader->duration_ms_ =
        static_cast<int32_t>(std::clamp<int64_t>(duration, 0, std::numeric_limits<int32_t>::max()));

    // Sound that cannot be opened only leaves audio_ready_ false; the reader still opens with
    // video.
    impl.audio = PcmTrack::Open(path, reader->audio_format_);
    if (impl.audio) {
        // One second of sound: avg_bytes_per_sec bytes, all set to the format's silence byte.
        reader->audio_buffer_.assign(reader->audio_format_.avg_bytes_per_sec,
                                     reader->audio_format_.SilenceByte());
        reader->audio_ready_ = true;
    }
    return reader;
}

namespace {

// 24-bit rows, bottom row first, into the 32-bit picture, opaque.
void CopyBottomUpBgr24(const uint8_t* bits, int stride, int width, int height,
                       const SurfaceLock& lock) {
    for (int y = 0; y < height; ++y) {
        // Source rows come bottom row first, so surface row y takes source row height - 1 - y. The
        // bytes B, G, R become 0xFFRRGGBB.
        const uint8_t* src = bits + static_cast<ptrdiff_t>(height - 1 - y) * stride;
        uint32_t* dst = lock.row(y);
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = 0xFF000000u | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
    }
}

} // namespace

bool AviFrameAt(AviReader& reader, int32_t ms) {
    AviReader::Impl& impl = *reader.impl_;
    VideoTrack& video = *impl.video;
    const AVStream& stream = video.stream();
    if (ms < 0)
        return false;
    // Milliseconds become a timestamp counted from the origin, rounded down. At 1/25, 1000 ms
    // gives origin + 25.
    const int64_t sample =
        video.origin() + av_rescale_rnd(ms, stream.time_base.den,
                                        int64_t{stream.time_base.num} * 1000, AV_ROUND_DOWN);
    // A timestamp at or past origin + duration lies outside the stream. With an unknown duration
    // no end check is made here.
    if (stream.duration > 0 && stream.duration != AV_NOPTS_VALUE &&
        sample >= video.origin() + stream.duration)
        return false;
    const AVFrame* frame = video.FrameAt(sample);
    if (!frame)
        return false;
    // The conversion runs before the lock, so a failed conversion leaves the picture as it was.
    if (!impl.converter.ConvertToBgr24BottomUp(*frame, impl.frame_bits.data(), impl.frame_stride,
                                               reader.width_, reader.height_))
        return false;
    SurfaceLock lock(*reader.picture_);
    if (!lock)
        return false;
    CopyBottomUpBgr24(impl.frame_bits.data(), impl.frame_stride, reader.width_, reader.height_,
                      lock);
    return true;
}

const AudioBuffer* AviAudioSecondAt(AviReader& reader, int32_t ms) {
    if (!reader.audio_ready_ || reader.audio_buffer_.empty())
        return nullptr;
    AudioBuffer& buffer = reader.audio_buffer_;
    // The buffer is filled with silence first, so samples the stream lacks, at its end or in a
    // gap, stay silent.
    std::fill(buffer.begin(), buffer.end(), reader.audio_format_.SilenceByte());
    const int64_t rate = reader.audio_format_.samples_per_sec;
    // Integer division finds the second: 2500 ms at 44100 samples a second gives first = 88200 and
    // a read of 44100 samples.
    const int64_t first = rate * (ms / 1000);
    // Asking for second s + 1 right after second s is a sequential read in PcmTrack and needs no
    // seek.
    if (!reader.impl_->audio->Read(first, rate, buffer.data()))
        return nullptr;
    return &buffer;
}

} // namespace vellum
