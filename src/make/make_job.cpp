#include "make/make_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "compose/composite_cache.h"
#include "compose/compositor.h"
#include "compose/mixer.h"
#include "make/export_job.h"
#include "make/frame_output.h"
#include "media/shared_media.h"
#include "media/stream_reader.h"
#include "platform/stop_token.h"
#include "platform/surface.h"
#include "platform/usable_cores.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/clip_media.h"
#include "render/audio_mix.h"
#include "render/pixel_ops.h"

namespace vellum {

namespace {

// The make picture: the output surface is copied here before the plug-in
// sees it, so a plug-in that keeps the pointer never sees the next frame
// being drawn over it.
constexpr int kPictureMake = kPictureScratchB;

// The first clip below `arrangement` whose media is the file `target`.
std::string MediaAt(const Clip& arrangement, const struct stat& target, int depth) {
    if (depth > 64)
        return {};
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip* clip = arrangement.clip(i);
        if (!clip)
            continue;
        if (clip->media()) {
            const std::string path = HeaderText(clip->header().media_path);
            struct stat in {};
            if (!path.empty() && ::stat(path.c_str(), &in) == 0 && in.st_dev == target.st_dev &&
                in.st_ino == target.st_ino)
                return path;
        }
        std::string found = MediaAt(*clip, target, depth + 1);
        if (!found.empty())
            return found;
    }
    return {};
}

void FindContentBelow(const Clip& arrangement, bool* audio, bool* video, int depth) {
    // A project cannot nest deeper than its reader allows; this bounds a
    // damaged tree all the same.
    if (depth > 64)
        return;
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip* clip = arrangement.clip(i);
        if (!clip)
            continue;
        if (clip->is_arrangement()) {
            if (clip->header().audio_mute == 0)
                FindContentBelow(*clip, audio, nullptr, depth + 1);
        } else if (clip->has_audio() && clip->header().audio_mute == 0) {
            *audio = true;
        }
        if (video && !*video && ShowsVideo(*clip))
            *video = true;
    }
}

} // namespace

int MakeFrameCount(int frames_per_second, int length_ms) {
    if (frames_per_second <= 0 || length_ms <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(frames_per_second) * length_ms / 1000.0);
}

int MakeFrameTime(int start_ms, int length_ms, int frames, int i) {
    if (frames <= 0)
        return start_ms;
    return start_ms + static_cast<int>(static_cast<std::int64_t>(length_ms) * i / frames);
}

int MakeAudioBytes(int t0, int t1) {
    const std::int64_t samples = (static_cast<std::int64_t>(t1) - t0) * kMakeSampleRate / 1000;
    return static_cast<int>(samples * kMakeBytesPerFrame);
}

void FindMakeContent(const Clip& arrangement, bool* audio_present, bool* video_present) {
    *audio_present = false;
    *video_present = false;
    FindContentBelow(arrangement, audio_present, video_present, 0);
}

namespace {

// What the frame loop draws into: the make picture and sound block of each
// hand-over slot. The overlapped make has pictures of its own, since the
// root's make picture doubles as the compositor's scratch surface.
struct MakeBuffers {
    std::unique_ptr<Surface> own_pictures[FrameHandover::kSlots];
    Surface* pictures[FrameHandover::kSlots] = {};
    std::unique_ptr<std::int16_t[]> audio;
    int slots = 1;

    std::int16_t* audio_of(int slot) {
        return audio ? audio.get() + static_cast<std::size_t>(slot) * kMakeAudioOutputBytes / 2
                     : nullptr;
    }
};

// Without the memory for more slots the make runs on one thread; without the
// memory for sound it goes on silent.
void AllocateBuffers(const Clip& root, const CompositeCache& cache, const MakeSettings& settings,
                     bool video, MakeBuffers* buffers) {
    Surface* output = cache.picture(root, kPictureOutput);
    buffers->pictures[0] = cache.picture(root, kPictureMake);
    if (settings.pipelined) {
        buffers->slots = FrameHandover::kSlots;
        for (int i = 0; i < FrameHandover::kSlots && video; ++i) {
            buffers->own_pictures[i] = Surface::Create(output->width(), output->height());
            buffers->pictures[i] = buffers->own_pictures[i].get();
            if (!buffers->pictures[i]) {
                buffers->slots = 1;
                buffers->pictures[0] = cache.picture(root, kPictureMake);
                break;
            }
        }
    }
    if (settings.audio_present) {
        const std::size_t samples =
            static_cast<std::size_t>(buffers->slots) * kMakeAudioOutputBytes / 2;
        buffers->audio.reset(new (std::nothrow) std::int16_t[samples]());
    }
}

} // namespace

std::string InputAtOutput(const Clip& root, const std::string& project_path,
                          const std::string& output) {
    struct stat out {};
    // A file that does not exist yet cannot be one that is read.
    if (output.empty() || ::stat(output.c_str(), &out) != 0)
        return {};
    struct stat project {};
    if (!project_path.empty() && ::stat(project_path.c_str(), &project) == 0 &&
        project.st_dev == out.st_dev && project.st_ino == out.st_ino)
        return project_path;
    return MediaAt(root, out, 0);
}

MakeResult RunMake(const Clip& root, const MakeSettings& settings, StopToken& stop,
                   CompositeCache& cache, MakeProgressSink progress, void* progress_context) {
    MakeResult result;
    if (!settings.plugin)
        return result;
    ExportPlugin& plugin = *settings.plugin;

    const int start = settings.start_ms;
    const int length = settings.end_ms - settings.start_ms;
    const int frames = MakeFrameCount(settings.frames_per_second, length);
    const int first = std::clamp(settings.first_frame, 0, frames);
    const int count =
        settings.frame_count < 0 ? frames - first : std::min(settings.frame_count, frames - first);
    result.frames = count;

    cache.EnsurePictures(root);
    Surface* output = cache.picture(root, kPictureOutput);
    const bool video = settings.video_present && output && cache.picture(root, kPictureMake);
    MakeBuffers buffers;
    AllocateBuffers(root, cache, settings, video, &buffers);
    // More picture layers than cores: the layers decode side by side on the
    // media pool, one thread each, which costs less than every decoder
    // running frame threads of its own once the cores are taken anyway.
    // With one core there is nothing to decode beside. Decoders opened before
    // the make keep their threads.
    using DecodeAhead = MakeSettings::DecodeAhead;
    const int cores = UsableCores();
    const bool many_layers = settings.decode_ahead == DecodeAhead::kAuto && video &&
                             cores > 1 && PictureLayersAt(root, start) > cores;
    const bool decode_ahead = settings.decode_ahead == DecodeAhead::kOn || many_layers;
    struct DecoderThreads {
        explicit DecoderThreads(bool one) : one_(one) {
            if (one_)
                LimitPictureDecoderThreads(1);
        }
        ~DecoderThreads() {
            if (one_)
                LimitPictureDecoderThreads(0);
        }
        bool one_;
    } decoder_threads(many_layers);
    AudioMixer mixer;
    // Frame periods differ by at most a millisecond.
    if (buffers.audio && frames > 0)
        mixer.Prepare(root, MakeFrameTime(0, length, frames, 1) + 1);

    ExportJob job;
    job.output_file = settings.output_file;
    job.video_present = video;
    job.audio_present = buffers.audio != nullptr;
    job.width = output ? output->width() : 0;
    job.height = output ? output->height() : 0;
    job.frames_per_second = settings.frames_per_second;
    if (!GiveExportJob(plugin, job)) {
        result.job_refused = true;
        return result;
    }
    const ClipHeader& header = root.header();
    ExportMetaTexts texts;
    texts.title.assign(header.title, strnlen(header.title, sizeof header.title));
    texts.author.assign(header.author, strnlen(header.author, sizeof header.author));
    texts.copyright.assign(header.copyright, strnlen(header.copyright, sizeof header.copyright));
    texts.comment = settings.comment;
    GiveExportMetaTexts(plugin, texts);

    result.output_file = settings.output_file;
    result.begun = ExportBegin(plugin, settings.owner_window);
    if (result.begun) {
        const std::string_view written = ExportText(plugin.output_file, plugin.output_file_given);
        if (!written.empty())
            result.output_file = std::string(written);
        FrameWriter writer(plugin, stop, result, count, progress, progress_context);
        std::optional<FrameHandover> handover;
        if (buffers.slots > 1 && count > 1)
            handover.emplace(writer);
        for (int i = first; i < first + count && !stop.requested(); ++i) {
            const int t0 = MakeFrameTime(start, length, frames, i);
            const int t1 = MakeFrameTime(start, length, frames, i + 1);
            const int slot = handover ? handover->Acquire() : 0;
            MakeFrame frame;
            frame.t0 = t0;
            if (video) {
                frame.picture = buffers.pictures[slot];
                // A slot's own picture takes the frame straight from the
                // compositor; the cache's make picture is one of its scratch
                // pictures and gets a copy.
                const bool own = buffers.own_pictures[slot].get() == frame.picture;
                CompositeOptions options;
                options.root_target = own ? frame.picture : nullptr;
                CompositeRoot(root, t0, cache, options);
                // The next frame's pictures decode while this one is
                // finished and handed over.
                if (decode_ahead && i + 1 < frames)
                    DecodeAheadRoot(root, t1);
                if (!own)
                    CopySurface(*output, *frame.picture);
            }
            if (std::int16_t* audio = buffers.audio_of(slot)) {
                // Periods stay under two seconds at any rate of 1 fps or more;
                // the bound keeps a stranger rate inside the block too.
                const int span = std::min(t1 - t0, kMakeAudioOutputMs);
                frame.audio = audio;
                frame.audio_bytes = MakeAudioBytes(t0, t0 + span);
                std::memset(audio, 0, static_cast<std::size_t>(frame.audio_bytes));
                mixer.MixArrangement(root, t0, span, audio);
            }
            if (handover)
                handover->Publish(slot, frame);
            else if (!writer.Write(frame))
                break;
        }
        // A stop leaves nothing decoding for frames that will not be drawn.
        SettleDecodeAhead();
        if (handover)
            handover->Finish();
        result.stopped = result.frames_done < count;
        if (!(result.stopped && settings.abandon_when_stopped))
            result.ended_well = plugin.operations->end(&plugin) != 0;
    }
    return result;
}

} // namespace vellum
