/*
 * Makes a project into a media file from the command line. RunMakeCommand parses the arguments
 * after --make into a MakeRequest. MakeProject then settles the range in milliseconds and loads
 * the project into a root clip of its own. It decides what is made: audio, video or both, with
 * --segment keeping only pictures and --audio-only only sound. It picks an export plug-in by name
 * or by the output's extension, and for a part writes a tag into the file's comment for the join
 * to read. RunMake writes the frames while ShowProgress reports on stderr, and InterruptStopsMake
 * turns SIGINT and SIGTERM into a stop request only while RunMake runs.
 */
#include "app/headless_make.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "project/clip.h"
#include "app/command_line.h"
#include "app/make_start.h"
#include "make/export_job.h"
#include "make/make_job.h"
#include "make/make_segment.h"
#include "media/ffmpeg_messages.h"
#include "platform/stop_token.h"
#include "plugin/plugin_loader.h"
#include "platform/paths.h"
#include "project/clip_header.h"
#include "render/output_sizes.h"
#include "compose/composite_cache.h"
#include "compose/compositor.h"

namespace vellum {

namespace {

// Exit codes: 2 for a command line that could not be read, 1 for a make that failed, 0 on success.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kExitInterrupted = 130; // what a shell reports for Ctrl-C

// Ctrl-C or a termination request during a make: the make stops between
// frames and is abandoned, so the output is neither replaced nor left half
// written. Only lock-free atomics are touched in the handler.
std::atomic<StopToken*> g_interruptible{nullptr};
// Set by the handler and read after the make ends. RunMakeCommand also reads it to choose exit
// code 130.
volatile std::sig_atomic_t g_interrupted = 0;

// Requests a stop on the token registered for the running make. When no token is registered, the
// signal only sets the flag.
extern "C" void StopMakeOnSignal(int) {
    g_interrupted = 1;
    if (StopToken* stop = g_interruptible.load())
        stop->Request();
}

class InterruptStopsMake {
public:
    // The flag is cleared and the token published before the handler is installed, so a signal
    // that arrives at once finds the token. The previous handlers are kept for the destructor to
    // put back.
    explicit InterruptStopsMake(StopToken& stop) {
        g_interrupted = 0;
        g_interruptible.store(&stop);
        struct sigaction action {};
        action.sa_handler = StopMakeOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_interrupt_);
        sigaction(SIGTERM, &action, &old_terminate_);
    }
    // The old handlers are put back before the token is withdrawn. In MakeProject the token is
    // declared before this object and so outlives it.
    ~InterruptStopsMake() {
        sigaction(SIGINT, &old_interrupt_, nullptr);
        sigaction(SIGTERM, &old_terminate_, nullptr);
        g_interruptible.store(nullptr);
    }
    // A copy's destructor would put the old handlers back a second time.
    InterruptStopsMake(const InterruptStopsMake&) = delete;
    InterruptStopsMake& operator=(const InterruptStopsMake&) = delete;

private:
    struct sigaction old_interrupt_ {};
    struct sigaction old_terminate_ {};
};

constexpr char kUsage[] = "vellum --make PROJECT.vpr -o OUT [--plugin NAME] [--from S --to S] "
                          "[--segment K/N | --audio-only]";

// The general media plug-in writes every format it knows by the output's
// extension, not only the one it names as its own.
constexpr char kMediaPluginFile[] = "mediaout.so";
// Only for these extensions is the general plug-in tried, and only after no plug-in has claimed
// the extension as its own.
constexpr const char* kMediaExtensions[] = {".mp4", ".webm", ".avi", ".wav", ".png"};

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Seconds become whole milliseconds, truncated. Negative values and values over 2,000,000 s are
// refused, which keeps v * 1000 within a 32-bit int: 2,000,000 s is 2,000,000,000 ms, below
// 2,147,483,647.
bool ParseMilliseconds(const std::string& text, int* ms) {
    double v = 0;
    if (!ParseSeconds(text, &v) || v < 0 || v > 2000000.0)
        return false;
    *ms = static_cast<int>(std::trunc(v * 1000.0));
    return true;
}

// A plug-in named on the command line: its file name with or without ".so",
// or its display name, ASCII case ignored; a unique beginning of the display
// name will do.
ExportPlugin* FindNamedPlugin(const PluginLists& lists, const std::string& name,
                              std::string* error) {
    // An exact match on the file name, the file name plus ".so", or the display name returns at
    // once, even after earlier prefix matches. Prefix matches are counted over all records, and
    // two or more count as none. Given "mp", display names "mp4 video" and "mp3 sound" both match,
    // so the name is refused and the installed files are listed.
    const std::string wanted = Lower(name);
    ExportPlugin* prefix_match = nullptr;
    int prefix_matches = 0;
    for (const PluginRecord& record : lists.exports()) {
        const std::string file = Lower(record.file_name);
        const std::string shown = Lower(PluginLists::ExportDisplayName(record));
        if (file == wanted || file == wanted + ".so" || shown == wanted)
            return record.instance;
        if (shown.rfind(wanted, 0) == 0) {
            prefix_match = record.instance;
            ++prefix_matches;
        }
    }
    if (prefix_matches == 1)
        return prefix_match;
    std::string known;
    for (const PluginRecord& record : lists.exports())
        known += (known.empty() ? "" : ", ") + record.file_name;
    *error = "no export plug-in is called " + Quoted(name) +
             (known.empty() ? " (none are installed)" : " (installed: " + known + ")");
    return nullptr;
}

// First comes the plug-in that gives this extension as its own for the same content, in list
// order; only then, for the listed extensions, the general media plug-in by its file name.
// `extension` is expected lower case with its dot, as LowerExtension answers it.
ExportPlugin* FindPluginForExtension(const PluginLists& lists, const std::string& extension,
                                     bool audio, bool video, std::string* error) {
    if (extension.empty()) {
        *error = "the output name has no extension to choose a format by; add one or use --plugin";
        return nullptr;
    }
    for (const PluginRecord& record : lists.exports()) {
        ExportPlugin& p = *record.instance;
        if (ExportCanExport(p, audio, video) &&
            Lower(ExportFileExtension(p, video, audio)) == extension)
            return &p;
    }
    for (const char* known : kMediaExtensions) {
        if (extension != known)
            continue;
        for (const PluginRecord& record : lists.exports())
            if (Lower(record.file_name) == kMediaPluginFile &&
                ExportCanExport(*record.instance, audio, video))
                return record.instance;
    }
    *error = "no export plug-in writes " + Quoted(extension) + " files; name one with --plugin";
    return nullptr;
}

// State kept between ShowProgress calls: the stream, whether it is a terminal, when the make
// began, and the last tenth printed.
struct Progress {
    std::FILE* stream = nullptr;
    bool terminal = false;
    std::chrono::steady_clock::time_point started;
    int last_tenth = -1;
};

// On a terminal each call rewrites one line in place, starting with "\r" and padded with spaces to
// cover a longer line before it. Elsewhere a line is written only when the tenth changes, and
// always for the last frame. For 250 frames, done = 25 gives 10% and tenth 1, so done = 26 to 49
// print nothing to a pipe. The time left assumes the average rate so far holds.
void ShowProgress(void* context, int done, int total) {
    Progress& p = *static_cast<Progress*>(context);
    if (!p.stream || total <= 0)
        return;
    // Computed in long long, so done * 100 cannot overflow an int.
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    // Into a file or a pipe a line for every tenth is plenty.
    const int tenth = percent / 10;
    if (!p.terminal && tenth == p.last_tenth && done != total)
        return;
    p.last_tenth = tenth;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - p.started).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    const double left = rate > 0 ? (total - done) / rate : 0;
    std::fprintf(p.stream, "%smaking: %3d%%  frame %d/%d  %.1f fps  %.0f s left%s",
                 p.terminal ? "\r" : "", percent, done, total, rate, left,
                 p.terminal ? "   " : "\n");
    if (p.terminal && done == total)
        std::fputc('\n', p.stream);
    std::fflush(p.stream);
}

} // namespace

// The extension of the last path component, dot included and lower-cased: "out/Film.MP4" gives
// ".mp4". For "a.dir/film" it gives nothing, because the last dot lies before the last slash.
std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return Lower(path.substr(dot));
}

ExportPlugin* FindExportPlugin(const PluginLists& plugins, const std::string& name,
                               const std::string& extension, bool audio, bool video,
                               std::string* error) {
    // Used by the join as well, with an empty name, to choose a plug-in by extension.
    return name.empty() ? FindPluginForExtension(plugins, extension, audio, video, error)
                        : FindNamedPlugin(plugins, name, error);
}

// As with --frame, the project comes first and options follow in pairs. The exception is
// --audio-only, which takes no value. `seen` is indexed like kOptions, so seen[4] is --segment and
// seen[5] is --audio-only.
bool ParseMakeArguments(const std::vector<std::string>& arguments, MakeRequest* request,
                        std::string* error) {
    *request = MakeRequest{};
    if (arguments.empty() || arguments[0].rfind("-", 0) == 0) {
        *error = std::string("--make needs a project: ") + kUsage;
        return false;
    }
    request->project = arguments[0];
    constexpr int kValueOptions = 5;
    bool seen[kValueOptions + 1] = {};
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        static const char* const kOptions[] = {"-o", "--plugin", "--from", "--to", "--segment",
                                               "--audio-only"};
        int which = -1;
        for (int k = 0; k <= kValueOptions; ++k)
            if (option == kOptions[k])
                which = k;
        if (which < 0) {
            *error = "unexpected argument " + Quoted(option) + " after --make";
            return false;
        }
        if (seen[which]) {
            *error = option + " is given twice";
            return false;
        }
        seen[which] = true;
        if (which == kValueOptions) { // a switch without a value
            request->audio_only = true;
            // Undoes half of the loop's step of two. For {"p.vpr", "--audio-only", "-o", "a.wav"},
            // i goes 1 → 0 → 2 and reaches "-o".
            --i;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            *error = option + " needs a value";
            return false;
        }
        std::string* fields[] = {&request->output, &request->plugin, &request->from, &request->to,
                                 &request->segment};
        *fields[which] = arguments[i + 1];
    }
    if (seen[4] && seen[5]) {
        *error = "--segment makes pictures and --audio-only sound: give one of them";
        return false;
    }
    // The segment is parsed here only so that a bad K/N is reported with the other usage errors.
    // MakeProject parses it again to use it.
    if (seen[4]) {
        int index = 0;
        int parts = 0;
        if (!ParseSegment(request->segment, &index, &parts, error))
            return false;
    }
    if (!seen[0]) {
        *error = "-o OUT is missing";
        return false;
    }
    // --from and --to must come together. MakeProject checks their values.
    if (seen[2] != seen[3]) {
        *error = seen[2] ? "--from needs --to as well" : "--to needs --from as well";
        return false;
    }
    return true;
}

bool MakeProject(const MakeRequest& request, std::FILE* progress, std::string* error,
                 std::string* written) {
    int from_ms = 0;
    int to_ms = 0;
    const bool range_given = !request.from.empty();
    if (range_given) {
        // When one of the two fails, --from is parsed again to tell which one was wrong. A value
        // that reads as seconds but is negative gets its own message.
        if (!ParseMilliseconds(request.from, &from_ms) || !ParseMilliseconds(request.to, &to_ms)) {
            const std::string& wrong =
                ParseMilliseconds(request.from, &from_ms) ? request.to : request.from;
            double seconds = 0;
            *error = ParseSeconds(wrong, &seconds) && seconds < 0
                         ? "--from and --to are times in the project, which are not negative: " +
                               Quoted(wrong)
                         : "--from and --to take seconds, not " + Quoted(wrong);
            return false;
        }
    }
    Clip root(nullptr, nullptr, nullptr);
    if (!LoadCommandLineProject(request.project, root, error) ||
        !OutputSparesTheInputs(root, request.project, request.output, error))
        return false;

    const int length = root.GetLength();
    // Without --from and --to, the range saved in the project's header is used.
    if (!range_given) {
        from_ms = root.header().make_start;
        to_ms = root.header().make_end;
        // A project saved without a make strip makes the whole arrangement.
        if (to_ms <= from_ms) {
            from_ms = 0;
            to_ms = length;
        }
    }
    // The range must lie within the arrangement and must not be empty: --from 5 --to 5 is refused.
    if (from_ms < 0 || to_ms > length || to_ms <= from_ms) {
        char range[160];
        std::snprintf(range, sizeof range,
                      "the range %.3f to %.3f s is empty or outside the project (0 to %.3f s)",
                      from_ms / 1000.0, to_ms / 1000.0, length / 1000.0);
        *error = range;
        return false;
    }
    const int fps = FrameRateById(root.header().frame_rate).fps;
    // A range can be non-empty and still give MakeFrameCount zero frames at the project's rate.
    if (MakeFrameCount(fps, to_ms - from_ms) == 0) {
        *error = "the range is shorter than one frame at " + std::to_string(fps) + " fps";
        return false;
    }

    bool audio = false;
    bool video = false;
    FindMakeContent(root, &audio, &video);
    if (!audio && !video) {
        *error = "No Audio and no Video available for making.";
        return false;
    }
    // A part carries pictures only, the sound is made once for all parts.
    if (!request.segment.empty()) {
        if (!video) {
            *error = "the project shows no pictures to make in parts; make its sound with "
                     "--audio-only";
            return false;
        }
        audio = false;
    }
    if (request.audio_only) {
        if (!audio) {
            *error = "the project has no sound to make";
            return false;
        }
        // --audio-only drops the pictures even of a project that shows some.
        video = false;
    }

    PluginLists plugins;
    plugins.LoadPlugins(ProgramFolder());
    // A program folder with no export plug-ins is reported before any lookup, naming the folder
    // searched.
    if (plugins.exports().empty()) {
        *error = "no export plug-ins found in " + ProgramFolder() + kPluginFolder;
        return false;
    }
    ExportPlugin* plugin =
        request.plugin.empty()
            ? FindPluginForExtension(plugins, LowerExtension(request.output), audio, video, error)
            : FindNamedPlugin(plugins, request.plugin, error);
    if (!plugin)
        return false;
    // A plug-in chosen by name has not been checked against the content, so it is checked here.
    // One found by extension already passed ExportCanExport.
    if (!ExportCanExport(*plugin, audio, video)) {
        *error = "the plug-in " + Quoted(plugin->display_name ? plugin->display_name : "") +
                 " cannot write this project's " +
                 (audio && video ? "audio and video"
                  : audio        ? "audio"
                                 : "video");
        return false;
    }
    // A plug-in that writes its own extension writes beside the given name;
    // that file must not be one of the inputs either.
    const std::string own_extension = ExportFileExtension(*plugin, video, audio);
    if (!own_extension.empty() && LowerExtension(request.output) != Lower(own_extension) &&
        !OutputSparesTheInputs(root, request.project,
                               ReplaceMakeExtension(request.output, own_extension), error))
        return false;

    MakeSettings settings;
    settings.plugin = plugin;
    settings.output_file = request.output;
    settings.audio_present = audio;
    settings.video_present = video;
    settings.start_ms = from_ms;
    settings.end_ms = to_ms;
    settings.frames_per_second = fps;
    // The part tag holds the whole range's frame count, size, rate and range alongside this part's
    // index and frames. These are what the join compares across parts and uses to number the
    // frames.
    if (!request.segment.empty()) {
        PartTag tag;
        if (!ParseSegment(request.segment, &tag.index, &tag.parts, error))
            return false;
        tag.total = MakeFrameCount(fps, to_ms - from_ms);
        // Of the tag.total frames split over tag.parts parts, only the span of part tag.index is
        // written.
        const FrameSpan span = SegmentFrames(tag.total, tag.index, tag.parts);
        tag.first_frame = span.first;
        tag.frames = span.count;
        const OutputSize& size = OutputSizeById(root.header().video_format);
        tag.width = size.width;
        tag.height = size.height;
        tag.rate = fps;
        tag.from_ms = from_ms;
        tag.to_ms = to_ms;
        settings.first_frame = span.first;
        settings.frame_count = span.count;
        settings.comment = FormatPartTag(tag);
    }
    StopToken stop;
    if (video)
        NoteUnknownOutputSize(root, request.project, "making");

    Progress shown;
    shown.stream = progress;
    shown.terminal = progress && ::isatty(::fileno(progress));
    shown.started = std::chrono::steady_clock::now();
    settings.abandon_when_stopped = true;
    MakeResult result;
    {
        // Signals stop the make only inside this block. The old handlers are back in place before
        // the result is looked at.
        const InterruptStopsMake interruptible(stop);
        CompositeCache cache;
        result = RunMake(root, settings, stop, cache, ShowProgress, &shown);
    }
    // An interrupt outranks every other outcome. On a terminal the progress line is ended first,
    // so the error starts on a line of its own.
    if (g_interrupted) {
        if (shown.terminal)
            std::fputc('\n', progress);
        *error = "stopped: " + Quoted(request.output) + " was not written";
        return false;
    }
    if (result.job_refused) {
        *error = "the plug-in refused the output name " + Quoted(request.output);
        return false;
    }
    if (!result.begun) {
        // The system's reason, when WhyCannotWriteBeside finds one, follows after a colon.
        const std::string why = WhyCannotWriteBeside(request.output);
        *error = "the plug-in could not start writing " + Quoted(request.output) +
                 (why.empty() ? "" : ": " + why);
        return false;
    }
    // A part of more parts than the range has frames holds none, and is
    // written all the same, so that every part of the join is there.
    const bool nothing_made = !result.made && result.frames > 0;
    if (nothing_made || result.write_failures > 0 || !result.ended_well) {
        std::string why =
            nothing_made ? "nothing was made"
            : result.write_failures > 0
                ? "the plug-in refused " + std::to_string(result.write_failures) + " of the writes"
                : "the plug-in could not finish the file";
        // A full or read-only disk is the usual cause; the system names it.
        if (result.made) {
            const std::string system = WhyCannotWriteBeside(request.output);
            if (!system.empty())
                why += ": " + system;
        }
        *error = "The Vellum make operation failed: " + Quoted(request.output) +
                 " was not written (" + why + ")";
        return false;
    }
    // The file the make wrote, which can differ from -o when the plug-in writes under its own
    // extension.
    if (written)
        *written = result.output_file;
    return true;
}

int RunMakeCommand(const std::vector<std::string>& arguments) {
    // The plug-ins write through the same FFmpeg libraries as this process;
    // their chatter would bury the progress and break the one-line errors.
    RouteFfmpegMessages();
    MakeRequest request;
    std::string error;
    if (!ParseMakeArguments(arguments, &request, &error)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        return kExitUsage;
    }
    std::string written;
    if (!MakeProject(request, stderr, &error, &written)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        // A make stopped by a signal exits with 130 rather than 1.
        return g_interrupted ? kExitInterrupted : kExitFailure;
    }
    std::fprintf(stderr, "made %s\n", written.c_str());
    return 0;
}

} // namespace vellum
