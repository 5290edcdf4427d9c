#pragma once
// The make: the make strip of the arrangement, frame by frame, composited and
// mixed, handed to an export plug-in that writes the output file.
//
// RunMake is the whole job. The workspace's worker runs it with what the
// interface thread prepared; the command line runs it directly. It renders
// at the frame times it works out itself, through the caller's compositor
// cache and a mixer of its own, so the project's current time and view stay where the
// user left them. Everything it needs is allocated before the frame loop: the
// composite goes to the cache's output picture, then into one of the make
// pictures, and the audio of each frame period into a block made up front
// (one of each, or one per hand-over slot when the plug-in writes on its own
// thread).
//
// Threads: whichever thread runs it reads the tree for the run (the worker,
// with the interface thread kept out by the workspace's edit gate).

#include <cstdint>
#include <string>

#include "render/audio_mix.h"

namespace vellum {

class Clip;
class CompositeCache;
class StopToken;
struct ExportPlugin;

// The output area of the make's audio block holds two seconds; at 1 fps or
// more a frame period is always shorter.
inline constexpr int kMakeAudioOutputMs = 2000;
inline constexpr int kMakeAudioOutputBytes = kMakeAudioOutputMs / 1000 * kMixBytesPerSecond;

struct MakeSettings {
    ExportPlugin* plugin = nullptr;
    std::string output_file;
    bool audio_present = false;
    bool video_present = false;
    int start_ms = 0; // the make strip
    int end_ms = 0;
    int frames_per_second = 15;
    // Only frames [first_frame, first_frame + frame_count) of the strip's
    // frames, at the times the whole make gives them (a part of a make split
    // over machines); a negative count makes every frame from the first.
    int first_frame = 0;
    int frame_count = -1;
    // Handed to the plug-in as the file's comment (a part's tag); empty for
    // none.
    std::string comment;
    void* owner_window = nullptr; // the main QWidget, or none headless
    // The plug-in encodes frame n on a thread of its own while frame n + 1
    // is composited; the file is the same as without.
    bool pipelined = true;
    // Whether the next frame's media pictures decode on the media's own
    // threads while this frame is finished; every picture is the same either
    // way. kAuto does it for more picture layers than cores, with decoders
    // of one thread each (opened during the make); for fewer, the decoders'
    // own frame threads keep the cores busier.
    enum class DecodeAhead { kAuto, kOn, kOff };
    DecodeAhead decode_ahead = DecodeAhead::kAuto;
    // A stopped make is abandoned rather than ended: End is not called, and
    // the plug-in's object, destroyed unended, leaves no file. For a command
    // line interrupted by its user, where a shorter file in place of the
    // output would be taken for the real one.
    bool abandon_when_stopped = false;
};

// Told after every frame period the plug-in was given (on the thread that
// gave it): frames done and the frames of the make.
using MakeProgressSink = void (*)(void* context, int done, int total);

struct MakeResult {
    bool job_refused = false; // a setting the plug-in would not take; nothing else ran
    bool begun = false;       // Begin succeeded (End ran)
    bool stopped = false;     // a stop request ended the loop early
    bool made = false;        // at least one picture or slice was written
    int frames = 0;           // frames of the make strip (or of the part made)
    int frames_done = 0;      // frame periods handed over
    // What the interactive make does not look at, but a command line must
    // not report as success: writes the plug-in refused, and whether End
    // said the file was completed.
    int write_failures = 0;
    bool ended_well = false;
    // The file the plug-in writes, as it named it once begun (its format may
    // have changed the extension); the settings' output before that.
    std::string output_file;
};

// Frames of a strip of `length_ms`: trunc(fps x length / 1000.0); 0 for an
// empty or reversed strip.
int MakeFrameCount(int frames_per_second, int length_ms);

// Start of frame i: start + (length x i) / frames, the product in 64 bits.
int MakeFrameTime(int start_ms, int length_ms, int frames, int i);

// Bytes of make audio from t0 to t1: the whole frames of the mix rate,
// ((t1 - t0) x rate / 1000) x 4.
int MakeAudioBytes(int t0, int t1);

// Whether some clip below `arrangement` would sound (has audio, not muted, not
// under a muted arrangement) and whether some clip shows a picture.
void FindMakeContent(const Clip& arrangement, bool* audio_present, bool* video_present);

// The file the output would destroy: the project file or a media file some
// clip of the tree reads, when `output` already exists as that same file
// (device and inode, links followed). Empty when the output is safe to write.
std::string InputAtOutput(const Clip& root, const std::string& project_path,
                          const std::string& output);

// The make of the root clip's arrangement with these settings, until the
// range ends or `stop` is requested (read between frames; a picture that
// cannot be locked requests it too). It composites through `cache` (the
// worker's own, or one made for a command-line make).
MakeResult RunMake(const Clip& root, const MakeSettings& settings, StopToken& stop,
                   CompositeCache& cache, MakeProgressSink progress = nullptr,
                   void* progress_context = nullptr);

} // namespace vellum
