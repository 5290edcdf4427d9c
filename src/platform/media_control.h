#pragma once
// A player for one media file at its natural speed, driven by short command
// texts with a device alias, and answering two status queries:
//
//   open "PATH" alias NAME            open a file (a path or a URL)
//   set NAME time format milliseconds positions are milliseconds (the only format)
//   window NAME handle N              show the pictures in the program's window
//   put NAME destination at L T W H   where in the window (kept for the caller)
//   play NAME [from MS]               start, from a position
//   pause NAME / resume NAME / stop NAME
//   status NAME mode                  "playing", "paused", "stopped" or "not ready"
//   status NAME position | length     milliseconds, a decimal number
//   close NAME                        end
//
// Words are matched without regard to case; a path with spaces is quoted.
// One device at a time: a second open before close is refused.
//
// Pictures go to the frame sink when one is set (the window shows them; the
// player never draws into a window itself), else nowhere. Sound goes to the
// sound device, or to a silent sink that still keeps the natural pace (tests,
// machines without sound, VELLUM_AUDIO_SINK=null).
//
// Threads: Send from one thread at a time. The frame sink runs on a thread of
// the player's own, while a file plays.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace vellum {

class Surface;

// What Send answers: 0 done, else why not.
enum MediaControlError : int {
    kMediaOk = 0,
    kMediaUnknownCommand = 1,   // the first word, or a word after the alias
    kMediaUnknownAlias = 2,     // no open device has that name
    kMediaCannotOpen = 3,       // the file is missing or nothing can play it
    kMediaAlreadyOpen = 4,      // close the open device first
    kMediaBadArgument = 5,      // a number or a word missing or malformed
    kMediaNoWindow = 6,         // "window" without a frame sink
    kMediaFailed = 7,           // the player refused (a seek, a state change)
};

// Where the sound of a player or a sound output goes.
enum class SoundSink {
    kDevice, // the machine's sound device; the silent sink when none opens
    kSilent, // heard by no one, at the natural pace
};

// The sink VELLUM_AUDIO_SINK asks for: "null" (or "fake", "none") gives the
// silent one, anything else the device.
SoundSink SoundSinkFromEnvironment();

// Receives each picture as it is due (a surface of the player's own, valid
// only for the call) with its position in milliseconds.
using MediaFrameSink = std::function<void(Surface& frame, int position_ms)>;

class MediaControl {
public:
    explicit MediaControl(SoundSink sound = SoundSink::kSilent);
    ~MediaControl(); // closes the open device
    MediaControl(const MediaControl&) = delete;
    MediaControl& operator=(const MediaControl&) = delete;

    // Runs one command; the answer of a status query goes to *answer (cleared
    // for other commands and on failure).
    int Send(std::string_view command, std::string* answer = nullptr);

    // Set before "open"; a player that is open keeps the sink it opened with.
    void SetFrameSink(MediaFrameSink sink);

    // What "put ... destination" gave (empty before).
    Rect destination() const;
    // The window handle "window" gave (0 before).
    std::int64_t window_handle() const;
    // Whether a device is open.
    bool is_open() const;

private:
    struct Player;
    int Open(const std::string& path, const std::string& alias);
    int Status(std::string_view what, std::string* answer);
    void Close();

    std::unique_ptr<Player> player_;
    MediaFrameSink frame_sink_;
    SoundSink sound_;
};

// --- Sound made by the program ------------------------------------------------------

// A stream of 44100 Hz, 16-bit, stereo samples played as they are written.
// Writes never wait: they queue, and the device plays the queue out in order.
// With the silent sink the samples are taken at once.
class SoundOutput {
public:
    // None only when no sink at all could be made; a device that does not
    // open falls back to the silent sink.
    static std::unique_ptr<SoundOutput> Open(SoundSink sink);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Queues `frame_count` interleaved stereo frames; false when the stream
    // failed (the samples are lost then).
    bool Write(const std::int16_t* frames, int frame_count);

    // Whether the sound is heard by no one (asked for, or no device opened).
    bool silent() const { return silent_; }
    std::uint64_t frames_written() const { return frames_written_; }

private:
    struct Stream;
    SoundOutput() = default;

    std::unique_ptr<Stream> stream_;
    bool silent_ = true;
    std::uint64_t frames_written_ = 0;
};

} // namespace vellum
