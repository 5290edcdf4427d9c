// The cost of one step of the workspace's undo history on a project of 500
// clips: recording an edit (the project's record written before and after
// it and compared) and undoing it (the earlier record read back into the
// root). The clips are gradients and texts with a few key frames and an
// effect each, so the records are of every size a clip's can be without
// media files.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/edit_history.h"
#include "app/workspace.h"
#include "platform/undo_history.h"
#include "project/clip.h"
#include "project/clip_editing.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "project/open_media.h"

namespace vellum {
namespace {

constexpr int kClips = 500;
constexpr int kOpacityEffect = 103;

void BuildProject(Clip& root) {
    for (int i = 0; i < kClips; ++i) {
        const int type = i % 2 ? kClipTypeText : kClipTypeGradient;
        auto clip = std::make_unique<Clip>(root.frame(), root.engine());
        clip->SetID(type);
        if (!CreateGenerator(*clip, type))
            continue;
        clip->SetRange(i * 200, 1000);
        clip->header().track = i % 5;
        SetDestinationRect(*clip, 0, NormalizedRect{0, 0, 0.5, 0.5});
        SetDestinationRect(*clip, 800, NormalizedRect{0.5, 0.5, 1, 1});
        if (std::unique_ptr<VarItem> effect = CreateVideoEffect(kOpacityEffect, *clip))
            clip->AppendVideoEffect(std::move(effect));
        InsertClip(root, std::move(clip));
    }
    root.Apply();
}

void BM_RecordEdit(benchmark::State& state) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    BuildProject(root);
    Clip* clip = root.clip(kClips / 2);
    for (auto _ : state) {
        RecordEdit(workspace, kCmdDuplicateClip, [&] { return ToggleAudioMute(*clip); });
    }
    state.counters["clips"] = root.clip_count();
    const std::string record = TakeSnapshot(root)->record;
    state.counters["record_bytes"] = static_cast<double>(record.size());
    // What the history keeps per step.
    state.counters["kept_bytes"] = static_cast<double>(PackBytes(record).size());
}
BENCHMARK(BM_RecordEdit)->Unit(benchmark::kMillisecond);

void BM_UndoStep(benchmark::State& state) {
    Workspace workspace(nullptr, nullptr, nullptr);
    Clip& root = workspace.root();
    BuildProject(root);
    RecordEdit(workspace, kCmdDuplicateClip, [&] { return ToggleAudioMute(*root.clip(1)); });
    UndoHistory& history = workspace.undo_history();
    // Undo and redo in turn: each is one step that reads a whole record back.
    bool undo = true;
    for (auto _ : state) {
        if (undo)
            history.Undo();
        else
            history.Redo();
        undo = !undo;
    }
    state.counters["clips"] = root.clip_count();
}
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vellum
