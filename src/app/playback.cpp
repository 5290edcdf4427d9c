/*
 * Runs playback on the worker thread and keeps its bookkeeping on the interface thread. The
 * interface thread fills a PlaybackState::Request, installs RunPlayback as the worker's play job
 * and posts it. RunPlayback opens the follow gate and plays either the arrangement, frame by frame
 * through a FramePacer, or one clip's file through a MediaControl. EndPlayJob then closes the
 * gate, clears the run bit and posts a final status task. Progress reaches the interface thread
 * only as posted FollowPlaybackTime tasks and as atomic figures that either thread may read, and
 * the stop token is how the interface thread ends a job.
 */
#include "app/playback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "app/project_commands.h"
#include "app/workspace.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "compose/mixer.h"
#include "make/make_job.h"
#include "platform/clock.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "render/audio_mix.h"

namespace vellum {

namespace {

// String table ids of the status line's pieces, joined by PlaybackStatusText.
constexpr int kIdsPlaying = 860;
constexpr int kIdsPlayed = 861;
constexpr int kIdsFramesShown = 862;
constexpr int kIdsDropped = 863;
constexpr int kIdsMsAFrame = 864;

// The clip media job polls the player's mode at most this many times, this many ms apart: 1000 ×
// 10 ms gives the player about ten seconds to report playing.
constexpr int kStartupPolls = 1000;
constexpr int kStartupPollMs = 10;

// Copies the worker's job table, points its play entry at RunPlayback and writes it back, so that
// a posted kWorkerPlay runs this file's job.
void InstallPlayJob(Workspace& workspace) {
    WorkerJobs jobs = workspace.worker_jobs();
    jobs.play = RunPlayback;
    workspace.SetWorkerJobs(jobs);
}

// A make and a playing share the worker, so either run bit refuses a new start.
bool Busy(const Workspace& workspace) {
    return (workspace.run_state() & (kRunMaking | kRunPlaying)) != 0;
}

// Clears the stop request, sets the playing bit and posts command 5; the
// request is already in place.
bool PostPlayJob(Workspace& workspace) {
    // Installing waits for the worker, which stops a playing: before the bit.
    InstallPlayJob(workspace);
    // The stop token is cleared before the bit is set, so a Stop left from an earlier playing
    // cannot end this one at once; the figures are zeroed so that the status line counts only this
    // run.
    workspace.stop_token().Clear();
    workspace.playback().ResetFigures();
    workspace.SetRunBits(kRunPlaying);
    // If the worker refuses the command, the bit and the request are undone, leaving the state as
    // if nothing had been asked.
    if (!workspace.worker()->Post(kWorkerPlay)) {
        workspace.ClearRunBits(kRunPlaying);
        workspace.playback().request() = PlaybackState::Request{};
        return false;
    }
    return true;
}

// Starting needs nothing running, a worker that has a thread, and no hold on it.
bool MayStart(Workspace& workspace) {
    return !Busy(workspace) && workspace.worker() && workspace.worker()->has_thread() &&
           workspace.hold_count() == 0;
}

// The file of a clip, a relative one taken from beside the project.
std::string MediaFileOf(Clip& root, const Clip& clip) {
    // A path starting with '/' or holding "://" is taken as it stands; any other non-empty path is
    // joined to the project file's folder, with a slash added only when the folder lacks one. For
    // example, folder /work/show and clip.avi give /work/show/clip.avi.
    std::string path = HeaderText(clip.header().media_path);
    if (!path.empty() && path[0] != '/' && path.find("://") == std::string::npos) {
        const std::string folder = FolderPart(ProjectPath(root));
        if (!folder.empty())
            path = folder + (folder.back() == '/' ? "" : "/") + path;
    }
    return path;
}

// Picture media has no running time, so only other kinds count; a clip without media counts as
// none.
bool HasTimedMedia(const Clip& clip) {
    const ClipMedia* media = clip.media();
    return media && media->kind() != ClipMedia::Kind::Picture;
}

// The end of a job, on the worker: no time move may skip the gate from now
// on, the request is spent, and the interface thread learns where it ended.
void EndPlayJob(Workspace& workspace) {
    PlaybackState& state = workspace.playback();
    {
        // The gate is closed under follow_lock, so a FollowPlaybackTime already inside finishes
        // first and any later one returns without moving the root.
        std::lock_guard<std::mutex> guard(state.follow_lock());
        state.set_follow_open(false);
    }
    // The request is reset and the stop token cleared before the run bit falls, so a new start
    // sees a blank state.
    state.request() = PlaybackState::Request{};
    workspace.stop_token().Clear();
    workspace.ClearRunBits(kRunPlaying);
    // The time and moved flag are copied here on the worker, so the task carries this run's
    // position even if another run starts before the task runs.
    const PlaybackFigures figures = state.figures();
    workspace.PostToInterface([time = figures.time, moved = figures.moved](Workspace& w) {
        // If a newer playing has set the bit in the meantime, this task leaves the root and the
        // status line to it.
        if (w.run_state() & kRunPlaying)
            return; // a newer playing runs already
        if (moved)
            w.root().SetTime(time);
        // The status text is built from the figures as they stand when the task runs; only the
        // root's time comes from the copy.
        w.ShowStatusMessage(PlaybackStatusText(w.playback().figures(), false));
        w.root().HandleResult(kResultHandled);
    });
}

// Each posted time becomes a FollowPlaybackTime task on the interface thread; the worker does not
// move the root itself.
void PostTime(Workspace& workspace, int time) {
    workspace.PostToInterface([time](Workspace& w) { FollowPlaybackTime(w, time); });
}

// The calling thread's processor time so far.
std::uint64_t ThreadCpuMicroseconds() {
    // Reads the POSIX per-thread CPU clock and folds seconds and nanoseconds into microseconds; a
    // failing call gives 0.
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::uint64_t MicrosecondsBetween(FramePacer::Clock::time_point a,
                                  FramePacer::Clock::time_point b) {
    // A negative interval is clamped to 0, so the unsigned sums it feeds never wrap.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(b - a).count();
    return us > 0 ? static_cast<std::uint64_t>(us) : 0;
}

// --- The arrangement in real time ---------------------------------------------------

// Sleeps until frame i is due by the pacer's clock, never longer than a
// period (a clock of the tests may run ahead of the real one).
void WaitUntil(const FramePacer& pacer, std::int64_t frame, PlaybackState::NowFunction now) {
    // A frame already due gives no sleep; otherwise the sleep is capped at one period, which is 40
    // ms at 25 fps.
    const auto wait = pacer.due(frame) - now();
    const auto period = pacer.due(frame + 1) - pacer.due(frame);
    if (wait > FramePacer::Clock::duration::zero())
        std::this_thread::sleep_for(std::min(wait, period));
}

void PlayArrangement(Workspace& workspace) {
    PlaybackState& state = workspace.playback();
    const Clip& root = workspace.root();
    StopToken& stop = workspace.stop_token();
    CompositeCache& cache = workspace.render_cache();
    // Prune and EnsurePictures prepare the cache for this root before the first composite.
    cache.Prune(root);
    cache.EnsurePictures(root);

    const int start = state.request().start_time;
    const int end = root.End();
    // Used only to read the frame rate; the pacer that times frames starts later on the job's own
    // clock.
    const FramePacer probe(FramePacer::Clock::now(), FrameRateById(root.header().frame_rate).fps);
    // One sound period in ms, one more than the frame period: 1000/25+1 = 41 at 25 fps, and
    // 1000/30+1 = 34 at 30 fps.
    const int period_ms = 1000 / probe.fps() + 1;

    bool audio = false;
    bool video = false;
    // The kinds of content found decide whether sound is opened and whether frames are composited
    // at all.
    FindMakeContent(root, &audio, &video);
    AudioMixer mixer;
    std::unique_ptr<SoundOutput> sound;
    std::vector<std::int16_t> samples;
    if (audio) {
        sound = SoundOutput::Open(state.sound_sink());
        mixer.Prepare(root, period_ms);
        // The buffer holds one period's frames for every channel and is reused for each period.
        samples.assign(static_cast<std::size_t>(MixFramesFor(period_ms)) * kMixChannels, 0);
    }

    // Periods of sound queued ahead of the picture (about a fifth of a
    // second), and the next period to mix.
    const std::int64_t sound_lead = probe.fps() / 5 + 1;
    // With the lead above, at 25 fps sound is mixed up to 25/5+1 = 6 periods past the current
    // frame.
    std::int64_t sound_period = 0;

    const PlaybackState::NowFunction now = state.now();
    state.SetPosition(start);
    // The pacer starts only after the set-up above, so set-up time does not count against frame 0.
    const FramePacer pacer(now(), probe.fps());
    for (std::int64_t i = 0; !stop.requested(); ++i) {
        // At 25 fps, frame 10 of a playing started at 2000 falls at 2000 + 10·1000/25 = 2400.
        const int time = pacer.time_of(i, start);
        if (time >= end)
            break;
        // The sound goes first, and a little ahead, so that the device
        // never runs dry: it plays on whether or not the picture is in time.
        for (; sound && sound_period <= i + sound_lead; ++sound_period) {
            // Each period's span is clipped to the end, and a period starting at or past the end
            // stops the sound loop; sound_period keeps counting across frames, so no period is
            // mixed twice.
            const int from = pacer.time_of(sound_period, start);
            const int to = std::min(pacer.time_of(sound_period + 1, start), end);
            if (from >= end)
                break;
            const int frames = MixFramesFor(to - from);
            // Only this period's frames are zeroed before mixing, since the last period may be
            // shorter than the buffer.
            std::fill_n(samples.begin(), static_cast<std::size_t>(frames) * kMixChannels, 0);
            mixer.MixArrangement(root, root.LocalTimeAt(from), to - from, samples.data());
            // Only a successful write is counted; heard is false while the output is silent.
            if (sound->Write(samples.data(), frames))
                state.CountSound(static_cast<std::uint64_t>(frames), !sound->silent());
        }
        // Without video the loop only keeps time: it waits for each frame, records the position
        // and posts it on every fifth frame.
        if (!video) {
            WaitUntil(pacer, i, now);
            state.SetPosition(time);
            if ((i % 5) == 0)
                PostTime(workspace, time);
            continue;
        }
        // A frame already late before compositing is dropped unrendered, so a slow stretch catches
        // up instead of piling up.
        if (!pacer.in_time(i, now())) {
            state.CountDropped();
            continue;
        }
        const auto began = now();
        // Wall time and the thread's CPU time are both measured around the composite.
        const std::uint64_t cpu_began = ThreadCpuMicroseconds();
        const bool drawn = CompositeRoot(root, time, cache);
        const std::uint64_t cpu = ThreadCpuMicroseconds() - cpu_began;
        const auto ready = now();
        state.CountComposite(MicrosecondsBetween(began, ready), cpu);
        // A frame that failed to draw, or was finished after the next one fell due, is dropped
        // rather than shown late.
        if (!drawn || !pacer.in_time(i, ready)) {
            state.CountDropped();
            continue;
        }
        WaitUntil(pacer, i, now);
        Surface* picture = cache.picture(root, kPictureOutput);
        // When there is no output picture or Publish refuses it, the frame counts as dropped.
        if (picture && workspace.preview_handover().Publish(*picture, time)) {
            state.CountShown(time);
            PostTime(workspace, time);
        } else {
            state.CountDropped();
        }
    }
}

// --- One clip's media file ----------------------------------------------------------

void PlayClipMedia(Workspace& workspace) {
    PlaybackState& state = workspace.playback();
    const PlaybackState::Request request = state.request();
    StopToken& stop = workspace.stop_token();
    // Without a window, a chosen clip, a playing clip or a file path, the job returns at once;
    // EndPlayJob still runs after it.
    if (!workspace.window() || !request.clip || !request.playing || request.path.empty())
        return;

    // Pictures are wanted when the playing file has video or when frames are drawn from the chosen
    // clip; the player's own frame sink publishes them only in the first case.
    const bool picture = request.playing->has_video() || request.draw_frames;
    MediaControl control(state.sound_sink());
    if (picture && !request.draw_frames) {
        const int offset = request.offset;
        // The sink turns the player's file position into the root's time by subtracting the
        // offset.
        control.SetFrameSink([&workspace, &state, offset](Surface& frame, int position) {
            // The follow loop's next time move paints it.
            if (workspace.preview_handover().Publish(frame, position - offset))
                state.CountShown(position - offset);
        });
    }

    char command[64];
    // If the file does not open, nothing else is sent, including the close.
    if (control.Send("open \"" + request.path + "\" alias clip") != kMediaOk)
        return;
    control.Send("set clip time format milliseconds");
    if (picture) {
        // The player hands its pictures to the preview; the handle only says
        // that a window shows them.
        std::snprintf(command, sizeof command, "window clip handle %d", 1);
        // The destination is set only when the window command succeeds.
        if (control.Send(command) == kMediaOk) {
            const Rect& d = request.destination;
            std::snprintf(command, sizeof command, "put clip destination at %d %d %d %d", d.left,
                          d.top, d.width(), d.height());
            control.Send(command);
        }
    }
    // request.from is the root's time plus the offset, that is, a position in the file.
    std::snprintf(command, sizeof command, "play clip from %d", request.from);
    control.Send(command);

    std::string mode;
    // Waits until the player reports playing, a stop is requested or the polls run out; the loop
    // below runs only if the mode reached playing.
    for (int i = 0; i < kStartupPolls && !stop.requested(); ++i) {
        if (control.Send("status clip mode", &mode) == kMediaOk && mode == "playing")
            break;
        SleepMs(kStartupPollMs);
    }

    // The chosen clip's frames, drawn in step with the sound that plays:
    // each one a pass's average duration ahead, so that it matches the sound
    // when it is shown.
    Clip* drawn = request.draw_frames ? request.clip : nullptr;
    std::uint32_t pass_sum = 0;
    std::uint32_t passes = 0;
    std::string position;
    int last_position = 0;
    while (!stop.requested() && mode == "playing") {
        if (control.Send("status clip mode", &mode) == kMediaOk && mode == "stopped")
            break;
        if (control.Send("status clip position", &position) == kMediaOk) {
            // A position of 0, or one equal to the last, is skipped, so each new position is
            // handled once.
            const int p = std::atoi(position.c_str());
            if (p != 0 && p != last_position) {
                last_position = p;
                const std::uint32_t began = NowMs();
                const int time = p - request.offset;
                state.SetPosition(time);
                PostTime(workspace, time);
                if (drawn && drawn->media()) {
                    // The frame is picked ahead by the average duration of earlier passes: passes
                    // of 12 and 18 ms give 15 ms ahead, and the first pass uses none.
                    const int ahead = passes ? static_cast<int>(pass_sum / passes) : 0;
                    const int clip_time = drawn->LocalTimeAt(time + ahead);
                    ClipMedia& media = *drawn->media();
                    const int media_time = MediaTimeAt(*drawn, clip_time);
                    Surface* frame = media.FrameAt(media_time) ? media.frame_surface() : nullptr;
                    if (frame) {
                        // The compositor trusts what the media says it holds.
                        media.set_held_frame(media_time);
                        if (workspace.preview_handover().Publish(*frame, time))
                            state.CountShown(time);
                    }
                    // Only passes that had a drawn clip with media count toward the average.
                    pass_sum += NowMs() - began;
                    ++passes;
                }
            }
        }
        // Each poll waits for the vertical blank, which paces the loop to the display.
        WaitForVerticalBlank();
    }
    // Reached on every path after a successful open, including a stop.
    control.Send("close clip");
}

} // namespace

// --- PlaybackState ----------------------------------------------------------------------

PlaybackFigures PlaybackState::figures() const {
    // Each field is loaded on its own, so a read made while the worker counts may mix figures from
    // slightly different moments.
    PlaybackFigures f;
    f.shown = shown_.load();
    f.dropped = dropped_.load();
    f.composite_us = composite_us_.load();
    f.composited = composited_.load();
    f.worst_composite_us = worst_us_.load();
    f.composite_cpu_us = cpu_us_.load();
    f.sound_frames = sound_frames_.load();
    f.sound_heard = sound_heard_.load();
    f.time = time_.load();
    f.moved = moved_.load();
    return f;
}

// time_ is kept; moved_ false marks it meaningless until the next SetPosition.
void PlaybackState::ResetFigures() {
    shown_.store(0);
    dropped_.store(0);
    composite_us_.store(0);
    composited_.store(0);
    worst_us_.store(0);
    cpu_us_.store(0);
    sound_frames_.store(0);
    sound_heard_.store(false);
    moved_.store(false);
}

void PlaybackState::CountSound(std::uint64_t frames, bool heard) {
    sound_frames_.fetch_add(frames);
    // heard is overwritten on each call, so it reflects the last write.
    sound_heard_.store(heard);
}

// A shown frame also moves the position to its time.
void PlaybackState::CountShown(int time) {
    shown_.fetch_add(1);
    SetPosition(time);
}

void PlaybackState::CountDropped() { dropped_.fetch_add(1); }

void PlaybackState::CountComposite(std::uint64_t us, std::uint64_t cpu_us) {
    composite_us_.fetch_add(us);
    cpu_us_.fetch_add(cpu_us);
    composited_.fetch_add(1);
    // The worst time is raised with a compare-exchange loop so that concurrent updates keep the
    // largest; a failed exchange reloads worst, and the loop ends once us is no longer greater.
    std::uint64_t worst = worst_us_.load();
    while (us > worst && !worst_us_.compare_exchange_weak(worst, us)) {
    }
}

void PlaybackState::SetPosition(int time) {
    time_.store(time);
    moved_.store(true);
}

// --- Interface thread ---------------------------------------------------------------------

bool StartArrangementPlayback(Workspace& workspace) {
    if (!MayStart(workspace))
        return false;
    // Waits for the worker to go idle before writing the request that the job reads.
    workspace.WaitWorkerIdle();
    Clip& root = workspace.root();
    PlaybackState::Request request;
    request.kind = PlaybackState::Kind::kArrangement;
    request.start_time = root.time();
    // A time before the start, or at or past the end, restarts from the start: with start 0 and
    // end 10000, time 10000 starts at 0.
    if (request.start_time < root.GetStart() || request.start_time >= root.End())
        request.start_time = root.GetStart();
    workspace.playback().request() = request;
    return PostPlayJob(workspace);
}

bool StartClipPlayback(Workspace& workspace, Clip& clip) {
    if (!MayStart(workspace))
        return false;
    workspace.WaitWorkerIdle();
    Clip& root = workspace.root();
    PlaybackState::Request request;
    request.kind = PlaybackState::Kind::kClipMedia;
    request.clip = &clip;
    // Only timed media with a window fills in the file fields; otherwise the request has no path
    // and the job returns at once.
    if (HasTimedMedia(clip) && workspace.window()) {
        // With an exclusive sound, that sound plays and the chosen clip's
        // pictures are drawn from its reader in step with it.
        Clip* playing = &clip;
        Clip* parent = dynamic_cast<Clip*>(clip.parent());
        Clip* solo = parent ? parent->audio_master() : nullptr;
        // An AVI clip with video, under a parent whose audio master is another clip with timed
        // media, plays the master's file and draws the chosen clip's frames.
        if (solo && solo != &clip && HasTimedMedia(*solo) && clip.has_video() &&
            clip.media()->kind() == ClipMedia::Kind::Avi) {
            playing = solo;
            request.draw_frames = true;
        }
        // A negative playing time moves the whole root forward before the offset and start
        // position are computed.
        if (playing->time() < 0)
            root.MoveGlobalTime(-playing->time());
        request.playing = playing;
        // For example, an offset of 500 at root time 2000 gives from = 2500 in the file.
        request.offset = playing->CompareTime(root);
        request.from = root.time() + request.offset;
        request.path = MediaFileOf(root, *playing);
        request.destination = workspace.layout().preview;
    }
    workspace.playback().request() = request;
    return PostPlayJob(workspace);
}

bool StopPlayback(Workspace& workspace) {
    if (!(workspace.run_state() & kRunPlaying))
        return false;
    // Only sets the request; the job notices it between frames or polls, and the run bit falls in
    // EndPlayJob.
    workspace.stop_token().Request();
    return true;
}

bool TogglePlayback(Workspace& workspace) {
    if (StopPlayback(workspace))
        return true;
    return StartArrangementPlayback(workspace);
}

bool RunPlaybackCommand(Workspace& workspace, int command_id) {
    switch (command_id) {
    case kCmdPlayStop:
        // Both commands count as handled even when the start is refused.
        TogglePlayback(workspace);
        return true;
    case kCmdPlayClip:
        if (Clip* clip = workspace.root().current_clip())
            StartClipPlayback(workspace, *clip);
        return true;
    default:
        return false;
    }
}

void FollowPlaybackTime(Workspace& workspace, int time) {
    PlaybackState& state = workspace.playback();
    {
        std::lock_guard<std::mutex> guard(state.follow_lock());
        // A closed gate means the job has ended, so a stale time does nothing.
        if (!state.follow_open())
            return;
        // The flag marks this SetTime as a follow move only for the length of the call.
        workspace.set_following_playback(true);
        workspace.root().SetTime(time);
        workspace.set_following_playback(false);
    }
    // One paint a frame: it shows the newest picture handed over as well.
    if (MainWindow* window = workspace.window())
        workspace.root().Layout(window->ClientRect());
}

std::string PlaybackStatusText(const PlaybackFigures& figures, bool playing) {
    // Negative times show as 0; the text reads minutes:seconds.tenths, so 83450 ms gives 1:23.4.
    const int t = std::max(figures.time, 0);
    // The average wall time of a composite in ms; it is 0 when nothing was composited.
    const double per_frame =
        figures.composited ? static_cast<double>(figures.composite_us) / figures.composited / 1000.0
                           : 0.0;
    char time[32];
    std::snprintf(time, sizeof time, " %d:%02d.%d  ", t / 60000, (t / 1000) % 60, (t / 100) % 10);
    char shown[24];
    std::snprintf(shown, sizeof shown, "%llu ", static_cast<unsigned long long>(figures.shown));
    char dropped[24];
    std::snprintf(dropped, sizeof dropped, ", %llu ",
                  static_cast<unsigned long long>(figures.dropped));
    char cost[24];
    std::snprintf(cost, sizeof cost, "  %.1f ", per_frame);
    // Numbers and string table texts alternate; only the first text depends on whether a playing
    // runs.
    return StringById(playing ? kIdsPlaying : kIdsPlayed) + time + shown +
           StringById(kIdsFramesShown) + dropped + StringById(kIdsDropped) + cost +
           StringById(kIdsMsAFrame);
}

// --- Worker -----------------------------------------------------------------------------------

void RunPlayback(Workspace& workspace) {
    PlaybackState& state = workspace.playback();
    {
        // The gate opens before either job runs, so the times it posts may move the root.
        std::lock_guard<std::mutex> guard(state.follow_lock());
        state.set_follow_open(true);
    }
    // kNone plays nothing but still passes through EndPlayJob.
    switch (state.request().kind) {
    case PlaybackState::Kind::kArrangement:
        PlayArrangement(workspace);
        break;
    case PlaybackState::Kind::kClipMedia:
        PlayClipMedia(workspace);
        break;
    case PlaybackState::Kind::kNone:
        break;
    }
    // Runs after every kind, including a job that returned early, so the run bit always falls.
    EndPlayJob(workspace);
}

} // namespace vellum
