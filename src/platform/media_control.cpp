/*
 * Plays one media file at a time through GStreamer's playbin, driven by short text commands, and
 * sends sound the program makes to a small appsrc pipeline. Send splits a command into words,
 * checks the verb and the alias, then opens a Player, answers a status query or changes the
 * pipeline's state. A Player owns its pipeline; when a frame sink was set before Open, decoded
 * BGRx pictures arrive on the streaming thread and are copied into an opaque Surface handed to the
 * sink with the position in milliseconds. End of stream and errors are not watched but popped from
 * the bus when status or play asks. SoundOutput::Open builds a stream to the sound device or,
 * failing that, to a silent sink; Write stamps each block with a time taken from the frames
 * written before it.
 */
#include "platform/media_control.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/surface.h"
#include "platform/text.h"

namespace vellum {

namespace {

// How long opening a file may take to show its first picture, and how long
// a position change may take before playing goes on regardless.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
constexpr GstClockTime kSeekTimeout = 5 * GST_SECOND;

// These describe the S16LE interleaved format SoundOutput feeds in: 2 channels of 2-byte samples
// give the 4 bytes per frame that Write multiplies by.
constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;
constexpr int kSoundBytesPerFrame = 4;

// GStreamer is initialised once per process; a failed init is remembered, so every later call
// answers false without trying again.
bool InitGStreamer() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = gst_init_check(nullptr, nullptr, nullptr) != FALSE; });
    return ready;
}

// Words separated by blanks; a word in double quotes may hold blanks (the
// quotes are not part of it). An unclosed quote runs to the end.
std::vector<std::string_view> SplitCommand(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            words.push_back(text.substr(i + 1, stop - i - 1));
            // Skips the closing quote; for an unclosed quote stop is text.size() and i ends one
            // past it, which still ends the loop. Text right after a closing quote starts a new
            // word, so "a"b gives a and b.
            i = stop + 1;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// A whole decimal number (a sign allowed) that fits in 64 bits.
bool ParseNumber(std::string_view word, std::int64_t* value) {
    // Words longer than 19 characters are refused before any digit is read; a lone sign is refused
    // below, and "+5" gives 5.
    if (word.empty() || word.size() > 19)
        return false;
    std::size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (i == word.size())
        return false;
    std::int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return false;
        v = v * 10 + (word[i] - '0');
    }
    *value = word[0] == '-' ? -v : v;
    return true;
}

// A fakesink throws the data away; with sync it still waits for the clock, so a file plays at its
// own pace, while SoundOutput passes false so pushed sound is dropped at once.
GstElement* SilentSink(bool sync) {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink)
        g_object_set(sink, "sync", sync ? TRUE : FALSE, nullptr);
    return sink;
}

// The machine's sound device, when one opens; else none.
GstElement* DeviceSink() {
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!sink)
        return nullptr;
    // Makes the floating reference a full one, so the unref on failure frees the element and the
    // caller receives a reference it owns.
    gst_object_ref_sink(sink);
    // Going to READY opens the device; dropping back to NULL at once releases it until a pipeline
    // starts it.
    const bool opens = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    if (!opens) {
        gst_object_unref(sink);
        return nullptr;
    }
    return sink; // a full reference: the bin that takes it adds its own
}

// Pops every pending end-of-stream and error message without waiting: either sets *ended, only an
// error sets *failed, and either pointer may be null.
void DrainErrors(GstElement* pipeline, bool* ended, bool* failed) {
    GstBus* bus = gst_element_get_bus(pipeline);
    if (!bus)
        return;
    while (GstMessage* message = gst_bus_pop_filtered(
               bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && failed)
            *failed = true;
        if (ended)
            *ended = true;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

} // namespace

SoundSink SoundSinkFromEnvironment() {
    // "null", "fake" or "none" in any letter case pick the silent sink; an unset variable or any
    // other value picks the device.
    const char* value = std::getenv("VELLUM_AUDIO_SINK");
    if (value && (EqualsNoCase(value, "null") || EqualsNoCase(value, "fake") ||
                  EqualsNoCase(value, "none")))
        return SoundSink::kSilent;
    return SoundSink::kDevice;
}

// --- The player ------------------------------------------------------------------

struct MediaControl::Player {
    enum class Mode { kStopped, kPlaying, kPaused };

    // The playbin, a full reference the Player owns and drops in its destructor.
    GstElement* pipeline = nullptr;
    std::string alias;
    Mode mode = Mode::kStopped;
    // Set from the bus by Status and play; cleared only when play starts again.
    bool ended = false;
    // Once a play reached the playing state it answers "playing" until it
    // ends or is told otherwise: a moment of catching up (the pipeline
    // waiting for a late buffer) is not the end of playing.
    bool reached = false;
    // Stored by "put destination at" and only handed back through destination().
    Rect destination;
    // Stored by "window handle"; accepted only when the Player has a frame sink.
    std::int64_t window = 0;

    // The streaming thread's alone.
    MediaFrameSink sink;
    std::unique_ptr<Surface> frame;

    // The pipeline is brought down to NULL before the last reference is dropped, so playing stops
    // before the Player goes away.
    ~Player() {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    // Called on the streaming thread with the Player given to gst_app_sink_set_callbacks; it
    // always answers OK, so a picture that cannot be copied does not stop playing.
    static GstFlowReturn NewSample(GstAppSink* appsink, gpointer data) {
        auto* self = static_cast<Player*>(data);
        GstSample* sample = gst_app_sink_pull_sample(appsink);
        if (!sample)
            return GST_FLOW_OK;
        self->Deliver(sample);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    void Deliver(GstSample* sample) {
        GstVideoInfo info;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
            return;
        const int width = GST_VIDEO_INFO_WIDTH(&info);
        const int height = GST_VIDEO_INFO_HEIGHT(&info);
        // The surface is made again only when the picture size changes; otherwise each frame
        // reuses it.
        if (!frame || frame->width() != width || frame->height() != height)
            frame = Surface::Create(width, height);
        if (!frame)
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
        bool copied = false;
        // The last row needs only its own bytes, not a whole stride: for 640 x 480 with stride
        // 2560 the buffer must hold 2560 * 479 + 2560 = 1228800 bytes.
        if (stride > 0 && map.size >= static_cast<std::size_t>(stride) * (height - 1) + row_bytes) {
            SurfaceLock lock(*frame);
            if (lock) {
                // The fourth byte of BGRx is padding: pictures are opaque.
                for (int y = 0; y < height; ++y) {
                    const auto* in = reinterpret_cast<const std::uint32_t*>(
                        map.data + static_cast<std::size_t>(y) * stride);
                    std::uint32_t* out = lock.row(y);
                    for (int x = 0; x < width; ++x)
                        out[x] = in[x] | 0xFF000000u;
                }
                copied = true;
            }
        }
        gst_buffer_unmap(buffer, &map);
        if (!copied)
            return;
        // Stays 0 when the buffer has no time; stream time is in nanoseconds, so 1.5 s
        // (1500000000) gives 1500.
        int position = 0;
        const GstSegment* segment = gst_sample_get_segment(sample);
        if (GST_BUFFER_PTS_IS_VALID(buffer) && segment) {
            const guint64 stream =
                gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
            if (stream != GST_CLOCK_TIME_NONE)
                position = static_cast<int>(stream / GST_MSECOND);
        }
        sink(*frame, position);
    }
};

MediaControl::MediaControl(SoundSink sound) : sound_(sound) {}

MediaControl::~MediaControl() { Close(); }

void MediaControl::SetFrameSink(MediaFrameSink sink) { frame_sink_ = std::move(sink); }

Rect MediaControl::destination() const { return player_ ? player_->destination : Rect{}; }

std::int64_t MediaControl::window_handle() const { return player_ ? player_->window : 0; }

bool MediaControl::is_open() const { return player_ != nullptr; }

// Dropping the Player sets its pipeline to NULL and frees it; a later command for the alias then
// answers kMediaUnknownAlias.
void MediaControl::Close() { player_.reset(); }

int MediaControl::Open(const std::string& path, const std::string& alias) {
    if (player_)
        return kMediaAlreadyOpen;
    if (path.empty() || alias.empty() || !InitGStreamer())
        return kMediaCannotOpen;
    std::string uri;
    // A path holding "://" is taken as a URI as it stands; any other path must name an existing
    // regular file.
    if (path.find("://") != std::string::npos) {
        uri = path;
    } else {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return kMediaCannotOpen;
        gchar* made = gst_filename_to_uri(path.c_str(), nullptr);
        if (!made)
            return kMediaCannotOpen;
        uri = made;
        g_free(made);
    }

    auto player = std::make_unique<Player>();
    player->alias = alias;
    player->pipeline = gst_element_factory_make("playbin", nullptr);
    if (!player->pipeline)
        return kMediaCannotOpen;
    gst_object_ref_sink(player->pipeline);
    // Pictures and sound only: no subtitles, no deinterlacing.
    constexpr guint kPlayVideo = 0x1, kPlayAudio = 0x2, kPlaySoftVolume = 0x10;
    g_object_set(player->pipeline, "uri", uri.c_str(), "flags",
                 kPlayVideo | kPlayAudio | kPlaySoftVolume, nullptr);

    GstElement* video = nullptr;
    // The appsink is made only when a frame sink was set before Open; the Player keeps its own
    // copy, so a later SetFrameSink does not reach an open file.
    if (frame_sink_) {
        video = gst_element_factory_make("appsink", nullptr);
        if (video) {
            GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx",
                                                nullptr);
            // With one buffer at most and dropping on, a late picture is replaced by the newest
            // rather than queued.
            g_object_set(video, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE,
                         nullptr);
            gst_caps_unref(caps);
            player->sink = frame_sink_;
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = &Player::NewSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, player.get(), nullptr);
        }
    }
    // A clocked fakesink keeps playing at its real pace when no pictures are wanted.
    if (!video)
        video = SilentSink(true);
    GstElement* audio = sound_ == SoundSink::kDevice ? DeviceSink() : nullptr;
    if (audio) {
        // The device sink came as a full reference, so ours is dropped once playbin holds it; the
        // fakesink below is still floating and the property takes it.
        g_object_set(player->pipeline, "audio-sink", audio, nullptr);
        gst_object_unref(audio);
    } else if ((audio = SilentSink(true))) {
        g_object_set(player->pipeline, "audio-sink", audio, nullptr);
    }
    if (video)
        g_object_set(player->pipeline, "video-sink", video, nullptr);

    // Opening ends with the first picture ready: a file nothing can play
    // fails here, not at "play".
    if (gst_element_set_state(player->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return kMediaCannotOpen;
    GstState state = GST_STATE_NULL;
    const GstStateChangeReturn ready =
        gst_element_get_state(player->pipeline, &state, nullptr, kOpenTimeout);
    bool failed = false;
    DrainErrors(player->pipeline, nullptr, &failed);
    // ASYNC means the 10 second wait ran out before the first picture; on every failure the local
    // player is destroyed, freeing its pipeline, and player_ stays empty.
    if (ready == GST_STATE_CHANGE_FAILURE || ready == GST_STATE_CHANGE_ASYNC || failed)
        return kMediaCannotOpen;
    player_ = std::move(player);
    return kMediaOk;
}

// Called only from Send after the alias matched, so player_ is set.
int MediaControl::Status(std::string_view what, std::string* answer) {
    Player& p = *player_;
    bool failed = false;
    DrainErrors(p.pipeline, &p.ended, &failed);
    if (EqualsNoCase(what, "mode")) {
        const char* mode = "stopped";
        if (p.mode == Player::Mode::kPaused) {
            mode = "paused";
        } else if (p.mode == Player::Mode::kPlaying && !p.ended) {
            GstState state = GST_STATE_NULL;
            gst_element_get_state(p.pipeline, &state, nullptr, 0);
            p.reached = p.reached || state == GST_STATE_PLAYING;
            mode = p.reached ? "playing" : "seeking";
        }
        *answer = mode;
        return kMediaOk;
    }
    const bool position = EqualsNoCase(what, "position");
    if (!position && !EqualsNoCase(what, "length"))
        return kMediaUnknownCommand;
    gint64 value = 0;
    // Once the file has ended, position asks for the duration, so position then equals length.
    const bool known =
        position && !p.ended
            ? gst_element_query_position(p.pipeline, GST_FORMAT_TIME, &value)
            : gst_element_query_duration(p.pipeline, GST_FORMAT_TIME, &value);
    if (!known || value < 0)
        return kMediaFailed;
    *answer = std::to_string(value / static_cast<gint64>(GST_MSECOND));
    return kMediaOk;
}

// answer may be null; whatever it points to is cleared before anything else.
int MediaControl::Send(std::string_view command, std::string* answer) {
    std::string scratch;
    std::string& out = answer ? *answer : scratch;
    out.clear();
    const std::vector<std::string_view> w = SplitCommand(command);
    // Every command needs a verb and a second word (the path or the alias).
    if (w.size() < 2)
        return kMediaUnknownCommand;
    auto is = [&](std::size_t i, std::string_view word) {
        return i < w.size() && EqualsNoCase(w[i], word);
    };

    // "open" is checked before the alias because it creates the alias.
    if (is(0, "open")) {
        if (w.size() != 4 || !is(2, "alias"))
            return kMediaBadArgument;
        return Open(std::string(w[1]), std::string(w[3]));
    }

    static constexpr std::string_view kVerbs[] = {"set",  "window", "put",    "play",  "pause",
                                                  "resume", "stop", "status", "close"};
    bool known = false;
    for (std::string_view verb : kVerbs)
        known = known || is(0, verb);
    if (!known)
        return kMediaUnknownCommand;
    // The alias is compared without regard to letter case.
    if (!player_ || !EqualsNoCase(w[1], player_->alias))
        return kMediaUnknownAlias;
    Player& p = *player_;

    if (is(0, "close")) {
        Close();
        return kMediaOk;
    }
    if (is(0, "set")) {
        // Only milliseconds are accepted, and nothing changes, since every time here is already in
        // milliseconds.
        if (w.size() == 5 && is(2, "time") && is(3, "format") &&
            (is(4, "milliseconds") || is(4, "ms")))
            return kMediaOk;
        return kMediaBadArgument;
    }
    if (is(0, "window")) {
        std::int64_t handle = 0;
        if (w.size() != 4 || !is(2, "handle") || !ParseNumber(w[3], &handle))
            return kMediaBadArgument;
        if (!p.sink)
            return kMediaNoWindow;
        p.window = handle;
        return kMediaOk;
    }
    if (is(0, "put")) {
        std::int64_t v[4] = {};
        if (w.size() != 8 || !is(2, "destination") || !is(3, "at"))
            return kMediaBadArgument;
        for (int i = 0; i < 4; ++i)
            if (!ParseNumber(w[4 + i], &v[i]) || v[i] < INT32_MIN || v[i] > INT32_MAX)
                return kMediaBadArgument;
        if (v[2] < 0 || v[3] < 0)
            return kMediaBadArgument;
        // Width and height become the far corner: 10 20 300 200 gives (10, 20, 310, 220).
        p.destination = Rect{static_cast<int>(v[0]), static_cast<int>(v[1]),
                             static_cast<int>(v[0] + v[2]), static_cast<int>(v[1] + v[3])};
        return kMediaOk;
    }
    if (is(0, "status")) {
        if (w.size() != 3)
            return kMediaBadArgument;
        return Status(w[2], &out);
    }
    if (is(0, "play")) {
        std::int64_t from = -1;
        if (w.size() == 4 && is(2, "from")) {
            if (!ParseNumber(w[3], &from) || from < 0)
                return kMediaBadArgument;
        } else if (w.size() != 2) {
            return kMediaBadArgument;
        }
        // A finished file starts again from its beginning unless told where.
        DrainErrors(p.pipeline, &p.ended, nullptr);
        if (from < 0 && p.ended)
            from = 0;
        if (from >= 0) {
            // Seeking is done from PAUSED, waiting up to 5 s before and after; the bus is then
            // emptied so an old end of stream does not mark the new play as ended.
            gst_element_set_state(p.pipeline, GST_STATE_PAUSED);
            gst_element_get_state(p.pipeline, nullptr, nullptr, kSeekTimeout);
            if (!gst_element_seek_simple(
                    p.pipeline, GST_FORMAT_TIME,
                    static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                    from * static_cast<gint64>(GST_MSECOND)))
                return kMediaFailed;
            gst_element_get_state(p.pipeline, nullptr, nullptr, kSeekTimeout);
            DrainErrors(p.pipeline, nullptr, nullptr);
        }
        p.ended = false;
        p.reached = false;
        if (gst_element_set_state(p.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return kMediaFailed;
        p.mode = Player::Mode::kPlaying;
        return kMediaOk;
    }
    if (w.size() != 2)
        return kMediaBadArgument;
    // Both leave the pipeline paused at its position; only the mode differs, so after "stop"
    // status reads "stopped" and "resume" does nothing.
    if (is(0, "pause") || is(0, "stop")) {
        if (gst_element_set_state(p.pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return kMediaFailed;
        p.mode = is(0, "pause") ? Player::Mode::kPaused : Player::Mode::kStopped;
        return kMediaOk;
    }
    // resume
    if (p.mode != Player::Mode::kPaused)
        return kMediaOk;
    p.reached = false;
    if (gst_element_set_state(p.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return kMediaFailed;
    p.mode = Player::Mode::kPlaying;
    return kMediaOk;
}

// --- Sound made by the program ----------------------------------------------------

struct SoundOutput::Stream {
    // A pipeline taking raw sound from the program, owned by one SoundOutput.
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr; // owned by the pipeline

    // End of stream is sent before the pipeline goes to NULL; source is null when Build failed
    // early.
    ~Stream() {
        if (!pipeline)
            return;
        if (source)
            gst_app_src_end_of_stream(GST_APP_SRC(source));
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }

    // appsrc ! audioconvert ! audioresample ! sink; false when an element
    // is missing or the pipeline does not start.
    bool Build(GstElement* sink) {
        pipeline = gst_pipeline_new(nullptr);
        if (pipeline)
            gst_object_ref_sink(pipeline);
        source = gst_element_factory_make("appsrc", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        if (!pipeline || !source || !convert || !resample || !sink) {
            // ref_sink then unref frees a floating element and leaves a caller's full reference as
            // it was, so this suits both the fresh elements and a device sink the caller still
            // holds.
            for (GstElement* e : {source, convert, resample, sink})
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            source = nullptr;
            return false;
        }
        GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE",
                                            "rate", G_TYPE_INT, kSoundRate, "channels", G_TYPE_INT,
                                            kSoundChannels, "layout", G_TYPE_STRING,
                                            "interleaved", nullptr);
        // Not live and not blocking: push_buffer returns at once, and the time format matches the
        // PTS Write sets.
        g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, "is-live", FALSE, "block",
                     FALSE, nullptr);
        gst_caps_unref(caps);
        gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, sink, nullptr);
        // On a failed link the elements already belong to the pipeline, which the destructor
        // frees.
        if (!gst_element_link_many(source, convert, resample, sink, nullptr))
            return false;
        return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
};

// Answers null only when GStreamer cannot start or even the silent pipeline cannot be built;
// silent_ records which sink is used.
std::unique_ptr<SoundOutput> SoundOutput::Open(SoundSink sink) {
    if (!InitGStreamer())
        return nullptr;
    std::unique_ptr<SoundOutput> output(new SoundOutput());
    if (sink == SoundSink::kDevice) {
        if (GstElement* device = DeviceSink()) {
            auto stream = std::make_unique<Stream>();
            const bool built = stream->Build(device);
            // Build's bin took its own reference, so ours is dropped whether it succeeded or not.
            gst_object_unref(device);
            if (built) {
                output->stream_ = std::move(stream);
                output->silent_ = false;
                return output;
            }
        }
    }
    auto stream = std::make_unique<Stream>();
    if (!stream->Build(SilentSink(false)))
        return nullptr;
    output->stream_ = std::move(stream);
    output->silent_ = true;
    return output;
}

SoundOutput::~SoundOutput() = default;

bool SoundOutput::Write(const std::int16_t* frames, int frame_count) {
    // Zero frames answers true even without a stream; a negative count or a missing stream answers
    // false.
    if (!stream_ || !stream_->source || frame_count <= 0)
        return frame_count == 0;
    const gsize bytes = static_cast<gsize>(frame_count) * kSoundBytesPerFrame;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    if (!buffer)
        return false;
    gst_buffer_fill(buffer, 0, frames, bytes);
    // Times come from the frames already written: after 44100 frames the next buffer starts at 1
    // s, and 441 frames last 10 ms.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(frames_written_, GST_SECOND, kSoundRate);
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(static_cast<guint64>(frame_count), GST_SECOND, kSoundRate);
    frames_written_ += static_cast<std::uint64_t>(frame_count);
    // push_buffer takes the buffer, so it is not unreffed here.
    return gst_app_src_push_buffer(GST_APP_SRC(stream_->source), buffer) == GST_FLOW_OK;
}

} // namespace vellum
