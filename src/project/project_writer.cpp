// The clip record, written one part after the other.

#include "project/clip.h"
#include "platform/sized_block.h"
#include "project/clip_model.h"
#include "project/project_file.h"
#include "variables/variable_store.h"

namespace vellum {

namespace {

// The header as stored: the clip's own, with what only the tree knows filled
// in. The live header is left as it is, so saving changes nothing a running
// preview reads.
ClipHeader FilledHeader(const Clip& clip) {
    ClipHeader h = clip.header();
    h.block_size = static_cast<std::int32_t>(kClipHeaderBytes);
    h.child_count = clip.clip_count();
    h.arrangement = clip.is_arrangement() ? 1 : 0;
    h.video_effect_count = clip.video_effect_count();
    h.audio_effect_count = clip.audio_effect_count();
    for (int i = 0; i < kMaxEffectsPerList; ++i) {
        const VarItem* video = clip.video_effect(i);
        const VarItem* audio = clip.audio_effect(i);
        h.video_effect_types[i] = video ? video->GetID() : 0;
        h.audio_effect_types[i] = audio ? audio->GetID() : 0;
    }
    clip.tempo_grid().Store(h.tempo_grid);
    h.audio_master_index = AudioMasterIndex(clip);
    h.clip_type = clip.GetID();
    h.auto_adjust_make_strip = clip.auto_adjust_make_strip() ? 1 : 0;
    return h;
}

bool WriteHeader(std::FILE* stream, const Clip& clip) {
    ClipHeaderImage image = EncodeClipHeader(FilledHeader(clip));
    return WriteSizedBlock(stream, image);
}

bool WriteEffects(std::FILE* stream, const Clip& clip) {
    // Save is not const on an item, but writing changes nothing in it.
    for (int i = 0; i < clip.video_effect_count(); ++i)
        if (clip.video_effect(i)->Save(stream) == 0)
            return false;
    for (int i = 0; i < clip.audio_effect_count(); ++i)
        if (clip.audio_effect(i)->Save(stream) == 0)
            return false;
    return true;
}

} // namespace

bool WriteClipRecord(std::FILE* stream, const Clip& clip) {
    if (!stream || !WriteHeader(stream, clip) || !WriteVariableTable(stream, clip.variables()) ||
        !WriteEffects(stream, clip))
        return false;
    for (int i = 0; i < clip.clip_count(); ++i)
        if (!WriteClipRecord(stream, *clip.clip(i)))
            return false;
    return true;
}

} // namespace vellum
