/*
 * Opens a media file with libavformat and sums it up for tests. ProbeMedia copies each stream's
 * codec parameters, the container's tags and its duration, then reads every packet to count how
 * many belong to each stream. ReadPcmSamples joins the packet payloads into 16-bit samples. Both
 * calls open and close their own format context, so each one stands alone and leaves nothing open.
 * A file that cannot be opened gives an empty result rather than an error.
 */
#pragma once
// Reading a written media file back with libav: its streams, how many
// packets each holds, its duration and tags, and (for PCM sound) the samples.

#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vellum::test {

struct ProbedStream {
    AVMediaType kind = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;
    int width = 0;
    int height = 0;
    int level = 0; // the codec's level, as H.264 numbers it (40 for 4.0)
    int sample_rate = 0;
    int channels = 0;
    // Counted by ProbeMedia while it reads the whole file, not taken from the stream's header.
    long packets = 0;
};

struct ProbedFile {
    // Set only once the file has opened and its stream info was found; a failed probe leaves every
    // other field empty or zero.
    bool ok = false;
    std::string format;
    double duration_seconds = 0;
    std::vector<ProbedStream> streams;
    std::map<std::string, std::string> tags;

    // Returns the first stream of that kind in file order, or nullptr when there is none; the
    // pointer stays valid only while streams is not changed.
    const ProbedStream* Find(AVMediaType kind) const {
        for (const ProbedStream& s : streams)
            if (s.kind == kind)
                return &s;
        return nullptr;
    }
};

inline ProbedFile ProbeMedia(const std::string& path) {
    ProbedFile file;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return file;
    // Fills in codec parameters that the header alone may not hold; on failure the opened context
    // is closed before returning.
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return file;
    }
    file.format = format->iformat->name;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        ProbedStream s;
        s.kind = p->codec_type;
        s.codec = avcodec_get_name(p->codec_id);
        s.width = p->width;
        s.height = p->height;
        s.level = p->level;
        s.sample_rate = p->sample_rate;
        s.channels = p->ch_layout.nb_channels;
        file.streams.push_back(s);
    }
    const AVDictionaryEntry* tag = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so passing the last entry back
    // steps through all the container's tags.
    while ((tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        file.tags[tag->key] = tag->value;
    AVPacket* packet = av_packet_alloc();
    // Packets are counted by stream_index; the bounds check skips any packet whose index has no
    // stream recorded above.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index >= 0 &&
            static_cast<std::size_t>(packet->stream_index) < file.streams.size())
            ++file.streams[static_cast<std::size_t>(packet->stream_index)].packets;
        // The packet is unreferenced before the next read reuses it.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The duration is in AV_TIME_BASE units (microseconds), so 2500000 gives 2.5 seconds; an
    // unknown duration leaves 0.
    if (format->duration != AV_NOPTS_VALUE)
        file.duration_seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    file.ok = true;
    return file;
}

// The interleaved 16-bit samples of a PCM file's first sound stream.
inline std::vector<std::int16_t> ReadPcmSamples(const std::string& path) {
    std::vector<std::int16_t> samples;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return samples;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const auto* data = reinterpret_cast<const std::int16_t*>(packet->data);
        // The packet size is in bytes at two per sample, so an 8-byte packet adds 4 samples.
        samples.insert(samples.end(), data, data + packet->size / 2);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return samples;
}

} // namespace vellum::test
