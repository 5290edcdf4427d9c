// The clip record, read one part after the other into a clip that is
// emptied first.

#include <memory>
#include <string>
#include <vector>

#include "project/clip.h"
#include "platform/paths.h"
#include "platform/sized_block.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"
#include "project/project_file.h"
#include "render/effect_factory.h"
#include "variables/variable_store.h"
#include "variables/variable_table.h"

namespace vellum {

namespace {

enum class Outcome {
    kOk,
    // Read completely, but something in it could not be honoured (a media
    // file that did not open, a generator that does not exist).
    kFailed,
    // Read completely, but a part of it could not be kept (a plug-in effect
    // whose library is not loaded): saving what is shown would lose it.
    kDropped,
    // The stream could not be interpreted past some point; nothing after it
    // was read.
    kBroken,
    // Not even the header could be read: the clip holds nothing of the record.
    kNoHeader,
};

Outcome Worse(Outcome a, Outcome b) {
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

using MakeEffectItem = std::unique_ptr<VarItem> (*)(int, VarItem&);
using EffectAppender = bool (Clip::*)(std::unique_ptr<VarItem>);

// The stream and what went wrong first, in words a user can act on: which
// clip record (counted from 1, the root, in file order) and why.
struct ReadState {
    std::FILE* stream;
    ProjectReadReport* report;
    int records = 0;
    // Reading into the root of a tree: the records below it put their
    // offsets back without re-timing the tree, which re-timed all of it once
    // per record; the root re-times it once when its children are in.
    bool into_root = false;
    int untimed_offsets = 0;

    void Note(int record, const Clip& clip, const std::string& why) {
        if (!report || !report->problem.empty())
            return;
        std::string where = "clip record " + std::to_string(record);
        const std::string name = HeaderText(clip.header().name);
        if (!name.empty())
            where += " (\"" + name + "\")";
        report->problem = where + ": " + why;
    }
};

std::unique_ptr<ClipHeader> ReadHeader(std::FILE* stream) {
    std::vector<std::uint8_t> image(kClipHeaderBytes);
    if (!ReadSizedBlock(stream, image))
        return nullptr;
    return std::make_unique<ClipHeader>(DecodeClipHeader(
        std::span<const std::uint8_t, kClipHeaderBytes>(image.data(), kClipHeaderBytes)));
}

// What the clip is, by the type its header gives: a generated clip, a sub
// arrangement, or a media clip whose file is opened now.
Outcome TakeClipType(ReadState& in, int record, Clip& clip, const ClipHeader& work) {
    const int type = work.clip_type;
    if (type == kClipTypeText || type == kClipTypeGradient) {
        const bool made = CreateGenerator(clip, type);
        clip.header() = work;
        if (!made)
            in.Note(record, clip, "its generated picture cannot be made");
        return made ? Outcome::kOk : Outcome::kFailed;
    }
    if (type == kClipTypeSubArrangement) {
        RegisterArrangementVariables(clip);
        clip.set_arrangement(true);
        SetVideoFormat(clip, work.video_format);
        return Outcome::kOk;
    }
    clip.set_arrangement(work.arrangement != 0 || clip.is_workspace());
    const std::string name = HeaderText(work.name);
    const std::string path = HeaderText(work.media_path);
    if (clip.is_arrangement() || name.empty() || path.empty())
        return Outcome::kOk;
    if (OpenMedia(clip, path))
        return Outcome::kOk;
    in.Note(record, clip, "the media file \"" + path + "\" cannot be opened");
    // The clip's key frames are kept for when its file is back: they are
    // read into the variables a media clip has, and saved again with it.
    RegisterMediaClipVariables(clip, true);
    return Outcome::kFailed;
}

// The library a stored plug-in effect names, read ahead of its record, which
// stays where it is for the effect's own Load.
bool PeekPluginFileName(std::FILE* stream, std::string* file_name) {
    const long at = std::ftell(stream);
    if (at < 0)
        return false;
    std::vector<std::uint8_t> block(kPluginEffectPrivateBytes);
    const bool read = ReadSizedBlock(stream, block);
    if (std::fseek(stream, at, SEEK_SET) != 0 || !read)
        return false;
    *file_name = PluginFileNameOf(block);
    return true;
}

// A plug-in effect whose library is not loaded: its record is read past, so
// the rest of the project still opens.
bool SkipPluginEffectRecord(std::FILE* stream) {
    std::vector<std::uint8_t> block(kPluginEffectPrivateBytes);
    VariableTable dropped;
    return ReadSizedBlock(stream, block) && ReadVariableTable(stream, dropped);
}

// The effect records of one list (video or audio), in list order.
Outcome ReadEffectRecords(ReadState& in, int record, Clip& clip, int count, const std::int32_t* types,
                    MakeEffectItem make, EffectAppender append) {
    std::FILE* stream = in.stream;
    // A conforming file never holds more; past that the stream's layout is
    // unknown.
    if (count < 0 || count > kMaxEffectsPerList) {
        in.Note(record, clip, std::to_string(count) + " effects in one list, more than a clip holds");
        return Outcome::kBroken;
    }
    Outcome outcome = Outcome::kOk;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<VarItem> effect;
        if (types[i] == effect_type::kPluginEffects) {
            // The record names its plug-in; asking the user which one it is
            // would be asking them to guess.
            std::string file_name;
            if (!PeekPluginFileName(stream, &file_name)) {
                in.Note(record, clip, "effect " + std::to_string(i + 1) + " is damaged");
                return Outcome::kBroken;
            }
            const StoredPluginEffect stored(file_name);
            effect = make(types[i], clip);
            if (!effect) {
                if (!SkipPluginEffectRecord(stream))
                    return Outcome::kBroken;
                in.Note(record, clip,
                        "the plug-in \"" + file_name + "\" of effect " + std::to_string(i + 1) +
                            " is not loaded; the effect was left out");
                outcome = Outcome::kDropped;
                continue;
            }
        } else {
            effect = make(types[i], clip);
        }
        // An unknown type's record has no length of its own to skip by.
        if (!effect) {
            in.Note(record, clip,
                    "effect " + std::to_string(i + 1) + " is of an unknown type (" +
                        std::to_string(types[i]) + ")");
            return Outcome::kBroken;
        }
        VarItem* kept = effect.get();
        if (!(clip.*append)(std::move(effect)) || kept->Load(stream) == 0) {
            in.Note(record, clip, "effect " + std::to_string(i + 1) + " is damaged or cut short");
            return Outcome::kBroken;
        }
    }
    return outcome;
}

Outcome ReadClip(ReadState& in, Clip& clip, int depth);
Outcome ReadClipUnderGate(ReadState& in, Clip& clip, int depth);

// The children, each a whole record of its own.
Outcome ReadChildRecords(ReadState& in, int record, Clip& clip, const ClipHeader& work, int depth) {
    const int count = work.child_count;
    if (count < 0 || count > kMaxChildClips) {
        in.Note(record, clip, std::to_string(count) + " clips in one arrangement, more than it holds");
        return Outcome::kBroken;
    }
    if (count > 0 && depth + 1 >= kMaxNestingDepth) {
        in.Note(record, clip, "arrangements nest deeper than " +
                                  std::to_string(kMaxNestingDepth) + " levels");
        return Outcome::kBroken;
    }
    Outcome outcome = Outcome::kOk;
    for (int i = 0; i < count; ++i) {
        Clip* child = clip.AppendClip(std::make_unique<Clip>(clip.frame(), clip.engine()));
        if (!child)
            return Outcome::kBroken;
        clip.set_current_clip(child);
        const Outcome read = ReadClip(in, *child, depth + 1);
        if (read == Outcome::kNoHeader) {
            clip.DestroyClip(child);
            return Outcome::kBroken;
        }
        if (i == work.audio_master_index && !child->has_video() && child->has_audio())
            clip.SetAudioMaster(child);
        outcome = Worse(outcome, read);
        if (read == Outcome::kBroken)
            return outcome;
    }
    return outcome;
}

Outcome ReadBody(ReadState& in, int record, Clip& clip, const ClipHeader& work, int depth) {
    Outcome outcome = TakeClipType(in, record, clip, work);

    // The header once more, keeping where the media was found.
    const bool opened = clip.media() != nullptr;
    const std::string name = HeaderText(clip.header().name);
    const std::string path = HeaderText(clip.header().media_path);
    clip.header() = work;
    if (opened) {
        SetHeaderText(clip.header().name, name);
        SetHeaderText(clip.header().media_path, path);
    }
    clip.tempo_grid().Restore(work.tempo_grid);

    if (!ReadVariableTable(in.stream, clip.variables())) {
        in.Note(record, clip, "its settings are damaged or cut short");
        return Outcome::kBroken;
    }

    clip.SetLength(work.length);
    clip.SetStart(work.start);
    if (in.into_root && depth > 0) {
        clip.RestoreOffsetUntimed(work.offset);
        ++in.untimed_offsets;
    } else {
        clip.RestoreOffset(work.offset);
    }

    outcome =
        Worse(outcome, ReadEffectRecords(in, record, clip, work.video_effect_count,
                                   work.video_effect_types, CreateVideoEffect,
                                   &Clip::AppendVideoEffect));
    if (outcome == Outcome::kBroken)
        return outcome;
    outcome =
        Worse(outcome, ReadEffectRecords(in, record, clip, work.audio_effect_count,
                                   work.audio_effect_types, CreateAudioEffect,
                                   &Clip::AppendAudioEffect));
    if (outcome == Outcome::kBroken || !clip.is_arrangement())
        return outcome;
    outcome = Worse(outcome, ReadChildRecords(in, record, clip, work, depth));
    if (in.into_root && depth == 0) {
        clip.RetimeTree(in.untimed_offsets);
        in.untimed_offsets = 0;
    }
    return outcome;
}

// Whatever was read is made whole: an arrangement's music time, format and
// rate, and the envelope view that suits the clip.
void CompleteClip(Clip& clip) {
    if (clip.is_arrangement()) {
        MusicTimeChange(clip);
        SetVideoFormat(clip, clip.header().video_format);
        SetFrameRate(clip, clip.header().frame_rate);
    }
    if (HasVideo(clip))
        clip.view().envelope_view = kEnvelopeOpacities;
    else if (HasAudio(clip))
        clip.view().envelope_view = kEnvelopeVolumes;
}

Outcome ReadClip(ReadState& in, Clip& clip, int depth) {
    Outcome outcome;
    {
        EditScope edit(clip, EditScope::kHoldJobs);
        outcome = ReadClipUnderGate(in, clip, depth);
    }
    clip.Apply();
    return outcome;
}

Outcome ReadClipUnderGate(ReadState& in, Clip& clip, int depth) {
    const int record = ++in.records;
    clip.DestroyClips();
    clip.DestroyEffects();
    // The record says what the clip is; nothing of what it was before stays
    // (a workspace that loaded a project with variables or a generator of
    // its own would otherwise carry them into the next project).
    clip.SetGenerator(nullptr);
    clip.SetMedia(nullptr);
    clip.variables().remove_all();

    Outcome outcome;
    if (std::unique_ptr<ClipHeader> work = ReadHeader(in.stream)) {
        clip.header() = *work;
        clip.SetID(work->clip_type);
        outcome = ReadBody(in, record, clip, *work, depth);
    } else {
        // Nothing of the record is known; the clip starts over empty rather
        // than keep a header (and a project path) that no longer matches it.
        clip.Reset();
        in.Note(record, clip, record == 1 ? "the file is not a project, or is cut short"
                                          : "the record is missing or cut short");
        outcome = Outcome::kNoHeader;
    }
    CompleteClip(clip);
    return outcome;
}

} // namespace

bool ReadClipRecord(std::FILE* stream, Clip& clip, ProjectReadReport* report) {
    if (!stream)
        return false;
    ReadState in{stream, report};
    in.into_root = clip.parent() == nullptr;
    const Outcome outcome = ReadClip(in, clip, 0);
    if ((outcome == Outcome::kBroken || outcome == Outcome::kDropped) && clip.is_workspace()) {
        // Only part of the file is shown. Saving that under the file's own
        // name would throw the rest away; the project has to be saved under
        // a name the user chooses.
        for (ClipHeader* h : {&clip.header(), &clip.committed()}) {
            SetHeaderText(h->media_path, "");
            SetHeaderText(h->name, "");
        }
    }
    return outcome == Outcome::kOk;
}

ProjectRead ReadProjectFile(const std::string& path, Clip& root, ProjectReadReport* report) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        return ProjectRead::kCannotOpen;
    const ProjectFolderScope folder(FolderPart(path));
    const bool whole = ReadClipRecord(stream, root, report);
    std::fclose(stream);
    return whole ? ProjectRead::kWhole : ProjectRead::kPartly;
}

} // namespace vellum
