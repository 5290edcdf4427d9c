#pragma once
// Playing on the worker, two ways:
//
// - The arrangement in real time (Play / Stop, Space): frames composited at
//   their wall-clock times through the workspace's render cache and shown
//   through the preview hand-over, the mixed sound pushed to a sound output.
//   A frame that cannot be shown within its period is dropped, never queued;
//   the sound plays on regardless.
// - One clip's media file at its natural speed (the clip menu's Play, worker
//   command 5) through a MediaControl, its pictures into the preview.
//
// Either way the root's time follows on the interface thread: the worker
// posts the time, a task moves the root there (the job does not read what
// that move writes: it renders at explicit times). The interface thread never
// waits for the job: Stop sets the stop request and the job ends between
// frames; an edit while playing stops it first.

#include "app/workspace_commands.h"
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/geometry.h"
#include "platform/media_control.h"

namespace vellum {

class Clip;
class Workspace;

inline constexpr int kCmdPlayStop = 740;
inline constexpr int kCmdPlayClip = 183;

// What a playing shows and how it went, readable from any thread.
struct PlaybackFigures {
    std::uint64_t shown = 0;
    std::uint64_t dropped = 0;
    // Time spent compositing the frames shown or dropped late, in
    // microseconds, and how many were composited.
    std::uint64_t composite_us = 0;
    std::uint64_t composited = 0;
    std::uint64_t worst_composite_us = 0;
    // The worker's own processor time in those, which other programs on a
    // busy machine do not stretch.
    std::uint64_t composite_cpu_us = 0;
    std::uint64_t sound_frames = 0; // stereo frames handed to the sound output
    bool sound_heard = false;       // false with the silent sink
    bool moved = false;             // whether anything played: `time` means something
    int time = 0; // the root's time of the last frame shown (or the position played)
};

// The workspace's playback: what the interface thread asks for, and the
// figures the worker keeps. One per workspace.
class PlaybackState {
public:
    enum class Kind { kNone, kArrangement, kClipMedia };

    // Set by the interface thread before it posts the job; the job's
    // afterwards (the interface thread does not touch them until the run
    // bit is clear again).
    struct Request {
        Kind kind = Kind::kNone;
        int start_time = 0;        // arrangement: the root's time to start at
        Clip* clip = nullptr;      // clip media: the clip chosen
        Clip* playing = nullptr;   // clip media: the clip whose file plays
        bool draw_frames = false;  // clip media: pictures from the chosen clip's reader
        int offset = 0;            // clip media: playing clip's time minus the root's
        int from = 0;              // clip media: where the file starts, ms
        std::string path;          // clip media: the file
        Rect destination;          // clip media: the preview's rectangle
    };
    Request& request() { return request_; }

    // Where the sound goes; from VELLUM_AUDIO_SINK unless set.
    SoundSink sound_sink() const { return sound_sink_; }
    void set_sound_sink(SoundSink sink) { sound_sink_ = sink; }

    // The clock that paces the frames (tests give one that runs ahead).
    using NowFunction = std::chrono::steady_clock::time_point (*)();
    NowFunction now() const { return now_; }
    void set_now(NowFunction now) { now_ = now ? now : &std::chrono::steady_clock::now; }

    PlaybackFigures figures() const;
    void ResetFigures();
    void CountSound(std::uint64_t frames, bool heard);
    void CountShown(int time);
    void CountDropped();
    void CountComposite(std::uint64_t us, std::uint64_t cpu_us);
    void SetPosition(int time);

    // The interface thread moves the root's time while the job runs only
    // under this lock and only while the job says it may; the job withdraws
    // that leave under the same lock before it ends, so that no move skips
    // the edit gate once the worker may run something else.
    std::mutex& follow_lock() { return follow_lock_; }
    bool follow_open() const { return follow_open_; }
    void set_follow_open(bool open) { follow_open_ = open; }

private:
    Request request_;
    SoundSink sound_sink_ = SoundSinkFromEnvironment();
    std::atomic<std::uint64_t> shown_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> composite_us_{0};
    std::atomic<std::uint64_t> composited_{0};
    std::atomic<std::uint64_t> worst_us_{0};
    std::atomic<std::uint64_t> cpu_us_{0};
    std::atomic<std::uint64_t> sound_frames_{0};
    std::atomic<bool> sound_heard_{false};
    std::atomic<int> time_{0};
    std::atomic<bool> moved_{false};
    NowFunction now_ = &std::chrono::steady_clock::now;
    std::mutex follow_lock_;
    bool follow_open_ = false;
};

// --- Interface thread ----------------------------------------------------------------

// Starts the arrangement playing from the root's time (from its start when
// the time is at or past its end). False while a make or a playing runs, the
// worker is held or missing.
bool StartArrangementPlayback(Workspace& workspace);
// Starts playing the clip's media file (worker command 5). Same refusals.
bool StartClipPlayback(Workspace& workspace, Clip& clip);
// Asks a running playing to end; answers whether one was running.
bool StopPlayback(Workspace& workspace);
// Space: stops a playing, else starts the arrangement.
bool TogglePlayback(Workspace& workspace);
// Play / Stop, Play (the current clip) and Stop; false for any other id.
bool RunPlaybackCommand(Workspace& workspace, int command_id);

// Moves the root to a time the worker played (a task the job posts); does
// nothing once the playing is over and the time is stale.
void FollowPlaybackTime(Workspace& workspace, int time);

// The status line's text while playing and after: time, frames shown and
// dropped.
std::string PlaybackStatusText(const PlaybackFigures& figures, bool playing);

// --- Worker ----------------------------------------------------------------------------

// Worker command 5: whichever playing was asked for.
void RunPlayback(Workspace& workspace);

// The pacing of the arrangement's frames, apart from the job so that it can
// be tested with a clock of its own: frame i is due at start + i periods and
// is shown only when it is ready before frame i + 1 is due.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    FramePacer(Clock::time_point start, int frames_per_second)
        : start_(start), fps_(frames_per_second > 0 ? frames_per_second : 1) {}
    Clock::time_point due(std::int64_t frame) const {
        return start_ + std::chrono::microseconds(frame * 1000000 / fps_);
    }
    // Whether frame i, ready at `now`, may still be shown.
    bool in_time(std::int64_t frame, Clock::time_point now) const { return now < due(frame + 1); }
    // The root's time of frame i when the playing started at `start_time`.
    int time_of(std::int64_t frame, int start_time) const {
        return static_cast<int>(start_time + frame * 1000 / fps_);
    }
    int fps() const { return fps_; }

private:
    Clock::time_point start_;
    int fps_;
};

} // namespace vellum
