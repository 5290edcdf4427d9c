/*
 * Puts the parts of a make that was split over several runs into one output file. RunJoinCommand
 * parses the arguments into JoinArguments. JoinMake first refuses an output that is one of its
 * inputs. It then reads and checks every part, requires all of them to come from the same make in
 * the same format, sorts them by their tag's index, and checks that each index from 1 to the
 * tagged count appears exactly once. When a sound is given, EncodeSound turns it into a temporary
 * file through the make's plug-in, and RemovedAfter deletes that file when JoinMake returns.
 * JoinMediaParts then writes the parts' pictures, and the sound, into the output.
 */
#include "app/headless_join.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/command_line.h"
#include "app/headless_make.h"
#include "make/export_job.h"
#include "make/make_job.h"
#include "make/make_segment.h"
#include "media/ffmpeg_messages.h"
#include "media/part_join.h"
#include "platform/paths.h"
#include "plugin/plugin_loader.h"

namespace vellum {

namespace {

// Exit codes: 2 for a command line that could not be read, 1 for a join that failed, 0 on success.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

// Quoted in the error for a join given no parts.
constexpr char kJoinUsage[] = "vellum --join PART... [--audio SOUND.wav] -o OUT";

// Stereo frames handed to the plug-in at a time.
constexpr int kSoundSlice = 4410;

// Compares device and inode numbers, so two names for one file (a link, or a relative and an
// absolute path) count as the same. A path that cannot be stat'ed, such as an output not yet
// written, never matches.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A part file read and its tag checked.
struct ReadPart {
    std::string path;
    // What ReadPartFile found in the container. Its comment carries the text that `tag` is parsed
    // from.
    PartFileInfo file;
    PartTag tag;
};

// Each check names the path when it fails. The file must read; it must carry a part tag in its
// comment that parses; it must hold pictures unless it has no frames; it must hold as many packets
// as the tag's frame count; it must start with a key frame when it holds any; and it must hold no
// sound.
bool ReadAndCheckPart(const std::string& path, ReadPart* part, std::string* error) {
    part->path = path;
    std::string why;
    if (!ReadPartFile(path, &part->file, &why)) {
        *error = "the part " + Quoted(path) + " " + why;
        return false;
    }
    if (part->file.comment.empty()) {
        *error = Quoted(path) + " is not a part of a make (it has no part tag)";
        return false;
    }
    if (!ParsePartTag(part->file.comment, &part->tag, &why)) {
        *error = "the part " + Quoted(path) + " is damaged: " + why;
        return false;
    }
    // A part tagged with zero frames is allowed to lack a picture stream, so it passes here.
    if (!part->file.has_pictures && part->tag.frames > 0) {
        *error = "the part " + Quoted(path) + " holds no pictures";
        return false;
    }
    // The packet count is held against the tag, which catches a part cut short: a part tagged 250
    // frames that holds 240 packets is refused.
    if (part->file.packets != part->tag.frames) {
        *error = "the part " + Quoted(path) + " is cut short or damaged: it holds " +
                 std::to_string(part->file.packets) + " of its " +
                 std::to_string(part->tag.frames) + " frames";
        return false;
    }
    // The parts' pictures are copied as they are coded, so each part must open with a key frame.
    if (part->file.packets > 0 && !part->file.first_is_key) {
        *error = "the part " + Quoted(path) + " does not start with a key frame";
        return false;
    }
    // The sound is added once, from --audio, so a part that carries sound is refused.
    if (part->file.has_sound) {
        *error = "the part " + Quoted(path) + " holds sound; parts hold pictures only";
        return false;
    }
    return true;
}

// A part without frames may have no picture stream to compare.
bool SameCoding(const PartFileInfo& a, const PartFileInfo& b) {
    // The codec setup is compared as well as the codec and size, so two parts that agree in
    // everything but their setup are not joined.
    return !a.has_pictures || !b.has_pictures ||
           (a.codec == b.codec && a.codec_setup == b.codec_setup && a.width == b.width &&
            a.height == b.height);
}

// Whether `b` is a part of the same make as `a`, in the same format.
bool SameMake(const ReadPart& a, const ReadPart& b, std::string* error) {
    // The tags are compared first, then the containers, then the coding. Only the first difference
    // found is reported, and an empty `what` means the parts match.
    const PartTag& x = a.tag;
    const PartTag& y = b.tag;
    std::string what;
    if (x.parts != y.parts)
        what = "a make in " + std::to_string(y.parts) + " parts, not " + std::to_string(x.parts);
    else if (x.width != y.width || x.height != y.height)
        what = "pictures of another size";
    else if (x.rate != y.rate)
        what = "another frame rate";
    else if (x.total != y.total || x.from_ms != y.from_ms || x.to_ms != y.to_ms)
        what = "another range";
    else if (a.file.container != b.file.container)
        what = "another kind of file";
    else if (!SameCoding(a.file, b.file))
        what = "pictures coded another way";
    if (what.empty())
        return true;
    *error = "the part " + Quoted(b.path) + " does not belong with " + Quoted(a.path) + ": " +
             what;
    return false;
}

// The stereo frames a whole make of this range hands its plug-in.
std::int64_t MakeSoundFrames(const PartTag& whole) {
    // Walks the same frame times a make of `total` frames over this range uses. It sums the audio
    // bytes handed over for each frame and divides by kMakeBytesPerFrame only once, at the end.
    const int length = whole.to_ms - whole.from_ms;
    std::int64_t bytes = 0;
    for (int i = 0; i < whole.total; ++i) {
        const int t0 = MakeFrameTime(whole.from_ms, length, whole.total, i);
        const int t1 = MakeFrameTime(whole.from_ms, length, whole.total, i + 1);
        // Each frame contributes the bytes from its start up to the next frame's start, but never
        // more than kMakeAudioOutputMs of them.
        bytes += MakeAudioBytes(t0, t0 + std::min(t1 - t0, kMakeAudioOutputMs));
    }
    return bytes / kMakeBytesPerFrame;
}

// Removes a file when it goes out of scope.
struct RemovedAfter {
    std::string path;
    // An empty path means no sound file was begun, so nothing is removed. EncodeSound sets the
    // path only after ExportBegin succeeded.
    ~RemovedAfter() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// The sound encoded as the make's plug-in encodes it into a file of
// `extension`, which the join then copies.
bool EncodeSound(const std::string& wave, const PartTag& whole, const std::string& extension,
                 const std::string& output, RemovedAfter* encoded, std::string* error) {
    // The sound is read at the make's sample rate. Open fails, with a reason, for a file it cannot
    // use.
    PcmSoundReader reader;
    std::string why;
    if (!reader.Open(wave, kMakeSampleRate, &why)) {
        *error = "the sound " + Quoted(wave) + " " + why;
        return false;
    }
    PluginLists plugins;
    plugins.LoadPlugins(ProgramFolder());
    // Chosen by extension for sound alone (audio true, video false), the way a make without
    // --plugin chooses.
    ExportPlugin* plugin = FindExportPlugin(plugins, {}, extension, true, false, error);
    if (!plugin)
        return false;
    namespace fs = std::filesystem;
    const fs::path target(output);
    // The temporary name sits in the output's folder (the current folder when the output names
    // none), starts with a dot and carries the process id. For output "out/film.mp4", extension
    // ".mp4" and process 4242 it is "out/.film.mp4.4242.sound.mp4".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = (folder / ("." + target.filename().string() + "." +
                                        std::to_string(::getpid()) + ".sound" + extension))
                                 .string();
    ExportJob job;
    job.output_file = name;
    job.audio_present = true;
    job.frames_per_second = whole.rate;
    if (!GiveExportJob(*plugin, job)) {
        *error = "the plug-in refused the sound's name " + Quoted(name);
        return false;
    }
    GiveExportMetaTexts(*plugin, ExportMetaTexts{});
    if (!ExportBegin(*plugin, nullptr)) {
        *error = "the plug-in could not start encoding the sound";
        return false;
    }
    // When the plug-in reports a file name of its own, that name is the one joined and later
    // removed; otherwise the name it was given is used.
    encoded->path = ExportText(plugin->output_file, plugin->output_file_given).empty()
                        ? name
                        : std::string(ExportText(plugin->output_file, plugin->output_file_given));
    // The samples are interleaved stereo, two per frame.
    std::unique_ptr<std::int16_t[]> slice(new std::int16_t[kSoundSlice * 2]);
    std::int64_t frames = 0;
    bool written = true;
    for (;;) {
        const int got = reader.Read(slice.get(), kSoundSlice);
        // Read answers a negative count for a damaged file, zero at the end, and otherwise the
        // number of frames it read.
        if (got < 0) {
            *error = "the sound " + Quoted(wave) + " is damaged";
            written = false;
            break;
        }
        if (got == 0)
            break;
        // The slice's start in milliseconds, from the frames already written, truncated. One full
        // second of frames gives 1000.
        const auto at = static_cast<std::int32_t>(frames * 1000 / kMakeSampleRate);
        if (!ExportWriteAudio(*plugin, at, reinterpret_cast<const std::uint8_t*>(slice.get()),
                              got * kMakeBytesPerFrame)) {
            *error = "the plug-in could not encode the sound";
            written = false;
            break;
        }
        frames += got;
    }
    // An unfinished file is removed when the plug-in's object is.
    const bool ended = ExportEnd(*plugin);
    // ExportEnd has already run even after a failed write. A write failure's reason takes
    // precedence over a failed end.
    if (!written)
        return false;
    if (!ended) {
        *error = "the plug-in could not finish encoding the sound";
        return false;
    }
    // The length is checked only after the whole sound has been encoded. A sound of another length
    // is not this make's sound and is refused.
    const std::int64_t expected = MakeSoundFrames(whole);
    if (frames != expected) {
        *error = "the sound " + Quoted(wave) + " holds " + std::to_string(frames) +
                 " sample frames where the parts' range has " + std::to_string(expected) +
                 ": it is not this make's sound";
        return false;
    }
    return true;
}

} // namespace

// Every argument that is not an option becomes a part, in the order given. A lone "-" counts as a
// part name, because only strings longer than one character are taken as options.
bool ParseJoinArguments(const std::vector<std::string>& arguments, JoinArguments* request,
                        std::string* error) {
    *request = JoinArguments{};
    bool output_seen = false;
    bool sound_seen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "-o" || a == "--audio") {
            bool& seen = a == "-o" ? output_seen : sound_seen;
            if (seen) {
                *error = a + " is given twice";
                return false;
            }
            if (i + 1 >= arguments.size()) {
                *error = a + " needs a value";
                return false;
            }
            seen = true;
            (a == "-o" ? request->output : request->sound) = arguments[++i];
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            *error = "unexpected argument " + Quoted(a) + " after --join";
            return false;
        } else {
            request->parts.push_back(a);
        }
    }
    if (request->parts.empty()) {
        *error = std::string("--join needs the parts: ") + kJoinUsage;
        return false;
    }
    if (!output_seen) {
        *error = "-o OUT is missing";
        return false;
    }
    return true;
}

bool JoinMake(const JoinArguments& request, std::string* error) {
    // These checks run before any part is read, so an output that would overwrite an input stops
    // the join at once.
    for (const std::string& input : request.parts)
        if (SameFile(input, request.output)) {
            *error = "the output " + Quoted(request.output) + " is one of the parts";
            return false;
        }
    if (!request.sound.empty() && SameFile(request.sound, request.output)) {
        *error = "the output " + Quoted(request.output) + " is the sound";
        return false;
    }
    std::vector<ReadPart> parts(request.parts.size());
    const ReadPart* coded = nullptr; // the first part with pictures
    // Each part is compared with the first part and also with the first part that has pictures.
    // The first part may hold no frames and so no coding (SameCoding lets it pass), and the coded
    // part is what settles the picture format.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!ReadAndCheckPart(request.parts[i], &parts[i], error))
            return false;
        if (i > 0 && !SameMake(parts[0], parts[i], error))
            return false;
        if (!coded && parts[i].file.has_pictures)
            coded = &parts[i];
        if (coded && !SameMake(*coded, parts[i], error))
            return false;
    }
    // The metadata is copied before the sort, because sorting moves the parts and `coded` would
    // then point at another one.
    const std::vector<std::pair<std::string, std::string>> metadata =
        coded ? coded->file.metadata : parts[0].file.metadata;
    // stable_sort keeps parts with equal indexes in the order they were given, so the message
    // below names them in that order.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const ReadPart& a, const ReadPart& b) { return a.tag.index < b.tag.index; });
    // SameMake has already checked that every part gives the same count.
    const int count = parts[0].tag.parts;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].tag.index == parts[i - 1].tag.index) {
            *error = "part " + std::to_string(parts[i].tag.index) + "/" + std::to_string(count) +
                     " is given twice (" + Quoted(parts[i - 1].path) + " and " +
                     Quoted(parts[i].path) + ")";
            return false;
        }
    // With the parts sorted and free of duplicates, a walk over 1..count must meet each index in
    // turn. For count 3 and indexes {1, 3}, k = 2 finds parts[1] holding 3 and reports part 2/3
    // missing.
    for (int k = 1, at = 0; k <= count; ++k) {
        if (at < static_cast<int>(parts.size()) && parts[static_cast<std::size_t>(at)].tag.index == k) {
            ++at;
            continue;
        }
        *error = "part " + std::to_string(k) + "/" + std::to_string(count) + " is missing";
        return false;
    }

    const PartTag& whole = parts[0].tag;
    JoinRequest join;
    join.rate = whole.rate;
    join.output = request.output;
    join.metadata = metadata;
    for (const ReadPart& part : parts) {
        JoinPart p;
        p.path = part.path;
        // MakeFrameNumbers numbers the part's frames over the whole range twice: here with the
        // part's first frame as the origin, and below with 0 as the origin.
        p.file_numbers = MakeFrameNumbers(whole, part.tag.first_frame, part.tag.first_frame,
                                          part.tag.frames);
        // The single make's numbers count from its first frame.
        p.make_numbers = MakeFrameNumbers(whole, 0, part.tag.first_frame, part.tag.frames);
        join.parts.push_back(std::move(p));
    }
    // Declared outside the if, so the encoded sound lives until JoinMediaParts has used it and is
    // removed on every return after that.
    RemovedAfter encoded;
    if (!request.sound.empty()) {
        // The sound is encoded in the format of the first part on the command line, judged by its
        // extension, before the sort.
        if (!EncodeSound(request.sound, whole, LowerExtension(request.parts[0]), request.output,
                         &encoded, error))
            return false;
        join.sound = encoded.path;
    }
    std::string why;
    if (!JoinMediaParts(join, &why)) {
        *error = Quoted(request.output) + " was not written: " + why;
        return false;
    }
    return true;
}

int RunJoinCommand(const std::vector<std::string>& arguments) {
    RouteFfmpegMessages();
    JoinArguments request;
    std::string error;
    if (!ParseJoinArguments(arguments, &request, &error)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        return kExitUsage;
    }
    if (!JoinMake(request, &error)) {
        std::fprintf(stderr, "vellum: %s\n", error.c_str());
        return kExitFailure;
    }
    // Success is reported on stderr, like the errors.
    std::fprintf(stderr, "joined %s\n", request.output.c_str());
    return 0;
}

} // namespace vellum
