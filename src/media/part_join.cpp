/*
 * Reads part files and PCM sound with FFmpeg's demuxers, and joins parts into one file without
 * decoding. ReadPartFile reads every packet of a part to gather its tags, picture codec and size,
 * and its count of whole pictures. PcmSoundReader keeps an open input and a partly used packet
 * across Read calls, handing out 4-byte stereo frames. JoinMediaParts builds the output's streams
 * from the first part with frames and from the sound file, and writes to a hidden temporary file.
 * It renumbers each part's picture packets into the make's frame numbers and writes sound packets
 * up to each picture's time. It renames the file into place only after the trailer is written.
 */
#include "media/part_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/error.h>
}

namespace vellum {

namespace {

// Turns a negative FFmpeg code into FFmpeg's text for it, for the reasons the functions below give
// back.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// An input file, closed with its owner.
class Input {
public:
    // Closing through the pointer's address also sets format_ to null, and because the destructor
    // runs on every return path, each early failure in the functions below still closes the file.
    ~Input() { avformat_close_input(&format_); }
    // Opening reads only the container header; stream info then probes packets so codec parameters
    // such as width and height are filled in.
    bool Open(const std::string& path) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0)
            return false;
        return avformat_find_stream_info(format_, nullptr) >= 0;
    }
    AVFormatContext* get() const { return format_; }
    // A negative result means no stream of that kind, and callers treat any negative value as
    // absent.
    int Stream(AVMediaType kind) const {
        return av_find_best_stream(format_, kind, -1, -1, nullptr, 0);
    }

private:
    AVFormatContext* format_ = nullptr;
};

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

} // namespace

// Every packet is read, not just the header, so a part whose pictures were cut short or marked
// corrupt is refused here rather than during the join.
bool ReadPartFile(const std::string& path, PartFileInfo* info, std::string* error) {
    *info = PartFileInfo{};
    Input input;
    if (!input.Open(path)) {
        *error = "cannot be read as a media file";
        return false;
    }
    AVFormatContext* format = input.get();
    const int video = input.Stream(AVMEDIA_TYPE_VIDEO);
    info->has_pictures = video >= 0;
    info->has_sound = input.Stream(AVMEDIA_TYPE_AUDIO) >= 0;
    info->container = format->iformat->name;
    const AVDictionaryEntry* tag = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so passing back the previous
    // entry walks the whole dictionary. The comment tag is kept apart, the encoder tag is dropped,
    // and every other tag is kept in order.
    while ((tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX))) {
        if (av_strcasecmp(tag->key, "comment") == 0)
            info->comment = tag->value;
        else if (av_strcasecmp(tag->key, "encoder") != 0)
            info->metadata.emplace_back(tag->key, tag->value);
    }
    // Without a picture stream, codec, size and setup keep their reset values.
    if (video >= 0) {
        const AVCodecParameters& p = *format->streams[video]->codecpar;
        info->codec = avcodec_get_name(p.codec_id);
        info->width = p.width;
        info->height = p.height;
        if (p.extradata && p.extradata_size > 0)
            info->codec_setup.assign(p.extradata, p.extradata + p.extradata_size);
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        *error = "cannot be read: out of memory";
        return false;
    }
    // Reading to the end is what proves the file whole; a read error other than end of file means
    // a damaged container.
    for (;;) {
        const int rc = av_read_frame(format, packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            *error = "is damaged (" + AvError(rc) + ")";
            return false;
        }
        // Only picture packets are checked and counted; sound and other packets are just released.
        if (video >= 0 && packet->stream_index == video) {
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                *error = "is cut short or damaged";
                return false;
            }
            // Taken from the first picture only, so the caller can tell whether the part starts on
            // a key frame.
            if (info->packets == 0)
                info->first_is_key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            ++info->packets;
        }
        // Released before the next read reuses the same AVPacket.
        av_packet_unref(packet.get());
    }
    return true;
}

// --- Sound -------------------------------------------------------------------

struct PcmSoundReader::State {
    Input input;
    int stream = -1;
    PacketPtr packet{av_packet_alloc()};
    int offset = 0; // bytes of the current packet already handed out
    // True while packet holds sound not yet fully handed out; Read loads a new packet only when
    // this is false.
    bool loaded = false;
};

PcmSoundReader::PcmSoundReader() = default;

PcmSoundReader::~PcmSoundReader() {
    delete state_;
}

// Deleting the old state closes any earlier file. A fresh State is made even when opening then
// fails, so Read never finds state_ null after Open.
bool PcmSoundReader::Open(const std::string& path, int rate, std::string* error) {
    delete state_;
    state_ = new State;
    if (!state_->packet || !state_->input.Open(path)) {
        *error = "cannot be read as a sound file";
        return false;
    }
    state_->stream = state_->input.Stream(AVMEDIA_TYPE_AUDIO);
    if (state_->stream < 0) {
        *error = "holds no sound";
        return false;
    }
    const AVCodecParameters& p = *state_->input.get()->streams[state_->stream]->codecpar;
    // Only signed 16-bit little-endian PCM with two channels at the requested rate is accepted, so
    // Read can copy bytes straight out as interleaved int16 pairs.
    if (p.codec_id != AV_CODEC_ID_PCM_S16LE || p.ch_layout.nb_channels != 2 ||
        p.sample_rate != rate) {
        *error = "is not the 16-bit stereo sound a make writes";
        return false;
    }
    return true;
}

int PcmSoundReader::Read(std::int16_t* samples, int frames) {
    if (!state_ || state_->stream < 0)
        return -1;
    State& s = *state_;
    int done = 0;
    while (done < frames) {
        if (!s.loaded) {
            // At end of file the loop stops with the frames gathered so far, which may be fewer
            // than asked for.
            const int rc = av_read_frame(s.input.get(), s.packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0 || (s.packet->flags & AV_PKT_FLAG_CORRUPT))
                return -1;
            if (s.packet->stream_index != s.stream) {
                av_packet_unref(s.packet.get());
                continue;
            }
            s.loaded = true;
            s.offset = 0;
        }
        // A frame is 4 bytes, two channels of two bytes. For a 4096-byte packet at offset 1200,
        // available is (4096 - 1200) / 4 = 724 frames.
        const int available = (s.packet->size - s.offset) / 4;
        const int take = std::min(available, frames - done);
        // The destination index is twice `done` because each frame is two int16 samples.
        std::memcpy(samples + static_cast<std::ptrdiff_t>(done) * 2, s.packet->data + s.offset,
                    static_cast<std::size_t>(take) * 4);
        s.offset += take * 4;
        done += take;
        // Fewer than 4 bytes left cannot make a frame, so any trailing bytes go with the packet
        // and the next pass reads a new one.
        if ((s.packet->size - s.offset) < 4) {
            av_packet_unref(s.packet.get());
            s.loaded = false;
        }
    }
    return done;
}

// --- Joining -----------------------------------------------------------------

namespace {

// The output being written: removed unless completed.
struct Output {
    AVFormatContext* format = nullptr;
    std::string temporary;
    // Set only after the rename succeeds; until then the destructor deletes the temporary file.
    bool done = false;

    // The I/O context is closed before the format context is freed. After the join's own close, pb
    // is already null and only the context is freed.
    ~Output() {
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
        // temporary stays empty until CreateTemporaryBeside succeeds, so a failure before then
        // removes nothing.
        if (!done && !temporary.empty())
            ::unlink(temporary.c_str());
    }
};

// A new empty file beside `path`, hidden, for the output to be written to.
bool CreateTemporaryBeside(const std::string& path, std::string* name) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For output out/film.mp4 the pattern is out/.film.mp4.XXXXXX. mkstemp replaces the six X's in
    // place, which is why the string's own buffer is passed.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // The same folder as the output keeps the final rename on one file system.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // The usual permissions rather than mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    *name = pattern;
    return true;
}

// The part's packets in the single make's frame numbers.
bool Renumber(AVPacket& packet, const AVRational from, const AVRational frames,
              const JoinPart& part, std::string* error) {
    // The presentation time is preferred; a packet with only a decode time uses that.
    const std::int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (stamp == AV_NOPTS_VALUE) {
        *error = part.path + " has a picture without a time";
        return false;
    }
    // Converts from the stream's time base into frame periods. With a 1/90000 base at 25 frames a
    // second, a stamp of 7200 gives 7200 * 25 / 90000 = 2.
    const std::int64_t number = av_rescale_q(stamp, from, frames);
    // A binary search, so file_numbers must be sorted ascending, with make_numbers parallel to it.
    const auto at = std::lower_bound(part.file_numbers.begin(), part.file_numbers.end(), number);
    if (at == part.file_numbers.end() || *at != number) {
        *error = part.path + " has a picture at a time no frame of the part has";
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(at - part.file_numbers.begin());
    // The same shift moves pts and dts and keeps their gap. With file_numbers {0, 1, 2} and
    // make_numbers {40, 41, 42}, frame 2 gets shift 40 and pts 42, and a dts of 1 frame period
    // becomes 41.
    const std::int64_t shift = part.make_numbers[index] - number;
    const std::int64_t dts =
        packet.dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(packet.dts, from, frames);
    packet.pts = number + shift;
    packet.dts = dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : dts + shift;
    // A missing or zero duration becomes one frame period.
    packet.duration = packet.duration > 0 ? av_rescale_q(packet.duration, from, frames) : 1;
    return true;
}

} // namespace

// Every failure returns through the Output destructor, which removes the temporary file, so the
// output path is touched only by the final rename.
bool JoinMediaParts(const JoinRequest& request, std::string* error) {
    if (request.parts.empty() || request.rate <= 0) {
        *error = "nothing to join";
        return false;
    }
    // With a 1/rate time base, a frame number and a timestamp are the same value.
    const AVRational frames{1, request.rate};
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, nullptr, request.output.c_str()) <
            0 ||
        !out.format) {
        *error = "no container is known for the name " + request.output;
        return false;
    }
    // The pictures' setup comes from the first part that holds any.
    const JoinPart* setup = nullptr;
    // A part without frames may lack a picture stream, so it cannot supply the codec parameters.
    for (const JoinPart& part : request.parts)
        if (!setup && !part.file_numbers.empty())
            setup = &part;
    Input first;
    if (!setup || !first.Open(setup->path)) {
        *error = setup ? setup->path + " cannot be read" : "no part holds a frame";
        return false;
    }
    const int first_video = first.Stream(AVMEDIA_TYPE_VIDEO);
    AVStream* video = avformat_new_stream(out.format, nullptr);
    if (first_video < 0 || !video ||
        avcodec_parameters_copy(video->codecpar,
                                first.get()->streams[first_video]->codecpar) < 0) {
        *error = "cannot set up the pictures of the joined file";
        return false;
    }
    video->codecpar->codec_tag = 0; // the output container's own tag
    // Set before the header is written. The muxer may choose its own time base there, which is why
    // each packet is rescaled before writing.
    video->time_base = frames;
    video->avg_frame_rate = AVRational{request.rate, 1};
    video->r_frame_rate = video->avg_frame_rate;

    Input sound;
    int sound_stream = -1;
    AVStream* audio = nullptr;
    if (!request.sound.empty()) {
        // The assignment inside the condition records the sound stream index only once opening has
        // succeeded.
        if (!sound.Open(request.sound) ||
            (sound_stream = sound.Stream(AVMEDIA_TYPE_AUDIO)) < 0) {
            *error = "the sound " + request.sound + " cannot be read";
            return false;
        }
        audio = avformat_new_stream(out.format, nullptr);
        const AVStream* in = sound.get()->streams[sound_stream];
        if (!audio || avcodec_parameters_copy(audio->codecpar, in->codecpar) < 0) {
            *error = "cannot set up the sound of the joined file";
            return false;
        }
        audio->codecpar->codec_tag = 0;
        audio->time_base = in->time_base;
    }
    for (const auto& [key, value] : request.metadata)
        av_dict_set(&out.format->metadata, key.c_str(), value.c_str(), 0);

    if (!CreateTemporaryBeside(request.output, &out.temporary)) {
        *error = "cannot create a file beside " + request.output + ": " + std::strerror(errno);
        return false;
    }
    // A muxer that moves its index to the front reads the file back by name.
    av_freep(&out.format->url);
    out.format->url = av_strdup(out.temporary.c_str());
    if (!out.format->url) {
        *error = "out of memory";
        return false;
    }
    int rc = avio_open(&out.format->pb, out.temporary.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        *error = "cannot write beside " + request.output + ": " + AvError(rc);
        return false;
    }
    AVDictionary* options = nullptr;
    // Only MP4 and MOV get faststart, which moves the index to the front when the trailer is
    // written.
    if (std::strcmp(out.format->oformat->name, "mp4") == 0 ||
        std::strcmp(out.format->oformat->name, "mov") == 0)
        av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(out.format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        *error = "cannot start the joined file (" + AvError(rc) +
                 "): its container may not take the parts' pictures or the sound";
        return false;
    }

    PacketPtr packet(av_packet_alloc());
    PacketPtr pending(av_packet_alloc()); // the next sound packet, not yet written
    if (!packet || !pending) {
        *error = "out of memory";
        return false;
    }
    // True while pending holds a sound packet that was read but held back because it lies after
    // the current picture.
    bool sound_waiting = false;
    // With no sound, write_sound finds the sound already ended and returns at once.
    bool sound_ended = !audio;
    const AVRational sound_base =
        audio ? sound.get()->streams[sound_stream]->time_base : AVRational{1, 1};
    // Writes the sound up to `limit` (in frame periods), or all of it.
    const auto write_sound = [&](std::int64_t limit, bool all) -> bool {
        while (!sound_ended) {
            if (!sound_waiting) {
                const int read = av_read_frame(sound.get(), pending.get());
                if (read == AVERROR_EOF) {
                    sound_ended = true;
                    break;
                }
                if (read < 0 || (pending->flags & AV_PKT_FLAG_CORRUPT)) {
                    *error = "the sound " + request.sound + " is damaged";
                    return false;
                }
                if (pending->stream_index != sound_stream) {
                    av_packet_unref(pending.get());
                    continue;
                }
                sound_waiting = true;
            }
            const std::int64_t at = pending->dts != AV_NOPTS_VALUE ? pending->dts : pending->pts;
            // A packet at or after the limit waits in pending for a later picture. At 25 frames a
            // second with a 1/44100 sound base, limit 2 is 0.08 s, so a packet at 3528 is held and
            // one at 3527 is written. Packets without a time are written at once.
            if (!all && at != AV_NOPTS_VALUE && av_compare_ts(at, sound_base, limit, frames) >= 0)
                break;
            pending->stream_index = audio->index;
            av_packet_rescale_ts(pending.get(), sound_base, audio->time_base);
            // The input's byte position means nothing in the output file.
            pending->pos = -1;
            // The interleaving writer takes the packet's data and leaves it blank, so pending can
            // be read into again without an unref.
            const int written = av_interleaved_write_frame(out.format, pending.get());
            sound_waiting = false;
            if (written < 0) {
                *error = "writing the joined file failed: " + AvError(written);
                return false;
            }
        }
        return true;
    };

    // Parts are copied in request order, and each picture's earlier sound goes out just ahead of
    // it, so both streams advance together across parts.
    for (const JoinPart& part : request.parts) {
        if (part.file_numbers.empty())
            continue;
        Input input;
        if (!input.Open(part.path)) {
            *error = part.path + " cannot be read";
            return false;
        }
        const int stream = input.Stream(AVMEDIA_TYPE_VIDEO);
        if (stream < 0) {
            *error = part.path + " holds no pictures";
            return false;
        }
        // Each part keeps its own time base, which Renumber converts from.
        const AVRational base = input.get()->streams[stream]->time_base;
        std::size_t copied = 0;
        for (;;) {
            rc = av_read_frame(input.get(), packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0 || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
                *error = part.path + " is damaged";
                return false;
            }
            if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            }
            if (!Renumber(*packet, base, frames, part, error))
                return false;
            // All sound before this picture's time, now in frame periods, is written first.
            if (!write_sound(packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts, false))
                return false;
            packet->stream_index = video->index;
            // Converts from frame periods to the picture stream's time base as the header fixed
            // it.
            av_packet_rescale_ts(packet.get(), frames, video->time_base);
            packet->pos = -1;
            rc = av_interleaved_write_frame(out.format, packet.get());
            if (rc < 0) {
                *error = "writing the joined file failed: " + AvError(rc);
                return false;
            }
            ++copied;
        }
        // A picture packet count that differs from the part's frame list fails, naming both
        // counts.
        if (copied != part.file_numbers.size()) {
            *error = part.path + " holds " + std::to_string(copied) + " pictures, not " +
                     std::to_string(part.file_numbers.size());
            return false;
        }
    }
    // After the last part, any remaining sound is written whatever its time.
    if (!write_sound(0, true))
        return false;
    rc = av_write_trailer(out.format);
    // A trailer that succeeds may still leave an earlier buffered write error in the I/O context,
    // so that is checked too.
    if (rc >= 0)
        rc = out.format->pb->error;
    // Closing flushes the last bytes and sets pb to null.
    const int closed = avio_closep(&out.format->pb);
    if (rc < 0 || closed < 0) {
        *error = "cannot complete the joined file: " + AvError(rc < 0 ? rc : closed);
        return false;
    }
    // rename replaces any existing output in one step; on failure the destructor removes the
    // temporary file and the old output stays as it was.
    if (::rename(out.temporary.c_str(), request.output.c_str()) != 0) {
        *error = "cannot move the joined file into place: " + std::string(std::strerror(errno));
        return false;
    }
    out.done = true;
    return true;
}

} // namespace vellum
