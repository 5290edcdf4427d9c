/*
 * Records undo and redo as whole-project snapshots. The root clip is written to an in-memory
 * record before an edit and again after it; when the two differ, both are packed and pushed onto
 * the undo history with closures that restore them. The workspace's last snapshot tracks the
 * latest recorded state, so consecutive steps reuse the packed form of the state they share. A
 * spread edit splits the before snapshot and the recording across two calls. A restore keeps the
 * current project's media path and name.
 */
#include "app/edit_history.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/workspace.h"
#include "platform/string_table.h"
#include "platform/undo_history.h"
#include "project/clip.h"
#include "project/clip_header.h"
#include "project/project_file.h"

namespace vellum {

std::shared_ptr<ProjectSnapshot> TakeSnapshot(const Clip& root) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // The memory stream grows its own buffer; buffer and size are valid only after fclose.
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
        return nullptr;
    const bool written = WriteClipRecord(stream, root);
    const bool closed = std::fclose(stream) == 0;
    auto snapshot = std::make_shared<ProjectSnapshot>();
    if (written && closed && buffer)
        snapshot->record.assign(buffer, size);
    // The buffer is freed on every path after the stream is closed, including the failing ones.
    std::free(buffer);
    if (!written || !closed)
        return nullptr;
    snapshot->current_index = root.IndexOfClip(root.current_clip());
    snapshot->time = root.time();
    return snapshot;
}

bool RestoreSnapshot(Clip& root, const ProjectSnapshot& snapshot) {
    // Path and name are read before the record overwrites the header, then written back into both
    // the header and the committed copy, so a restore does not rename the project.
    const std::string path = HeaderText(root.header().media_path);
    const std::string name = HeaderText(root.header().name);
    // fmemopen refuses an empty buffer; a record is never empty.
    std::string bytes = snapshot.record;
    if (bytes.empty())
        return false;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!stream)
        return false;
    bool read = false;
    {
        EditScope edit(root, EditScope::kHoldJobs);
        read = ReadClipRecord(stream, root);
        std::fclose(stream);
        for (ClipHeader* h : {&root.header(), &root.committed()}) {
            SetHeaderText(h->media_path, path);
            SetHeaderText(h->name, name);
        }
        // When the stored index still names a clip, the selection becomes that clip alone.
        if (Clip* current = root.clip(snapshot.current_index)) {
            root.set_current_clip(current);
            root.ClearSelection();
            root.AddToSelection(current);
        }
        root.SetGlobalTime(snapshot.time);
    }
    // Only the read's outcome is returned; names, selection and time are set even when the read
    // failed.
    return read;
}

namespace {

std::shared_ptr<const ProjectSnapshot> Packed(const ProjectSnapshot& snapshot) {
    auto packed = std::make_shared<ProjectSnapshot>();
    // Only the record is packed; the index and time are copied as they are.
    packed->record = PackBytes(snapshot.record);
    packed->current_index = snapshot.current_index;
    packed->time = snapshot.time;
    return packed;
}

// Restores a packed snapshot; the workspace's last snapshot becomes it.
void RestorePacked(Workspace& workspace, const std::shared_ptr<const ProjectSnapshot>& packed) {
    std::optional<std::string> record = UnpackBytes(packed->record);
    // A record that does not unpack leaves the project and the last snapshot unchanged.
    if (!record)
        return;
    auto snapshot = std::make_shared<ProjectSnapshot>();
    snapshot->record = std::move(*record);
    snapshot->current_index = packed->current_index;
    snapshot->time = packed->time;
    // Keeping the packed form lets the next RecordStep reuse it as its before state.
    snapshot->packed = packed;
    RestoreSnapshot(workspace.root(), *snapshot);
    workspace.last_snapshot() = snapshot;
}

} // namespace

namespace {

void RecordStep(Workspace& workspace, int caption_id,
                const std::shared_ptr<const ProjectSnapshot>& before) {
    std::shared_ptr<ProjectSnapshot> after = TakeSnapshot(workspace.root());
    // No step is pushed when either snapshot failed or the edit changed nothing in the record.
    if (!before || !after || before->record == after->record)
        return;
    // Consecutive steps share the state between them.
    const std::shared_ptr<const ProjectSnapshot>& last = workspace.last_snapshot();
    std::shared_ptr<const ProjectSnapshot> packed_before =
        last && last->packed && last->record == before->record ? last->packed : Packed(*before);
    std::shared_ptr<const ProjectSnapshot> packed_after = Packed(*after);
    after->packed = packed_after;
    workspace.last_snapshot() = after;
    // The closures keep a plain pointer, so they rely on the workspace outliving its undo history.
    Workspace* owner = &workspace;
    workspace.undo_history().Push(
        StringById(caption_id), [owner, packed_before] { RestorePacked(*owner, packed_before); },
        [owner, packed_after] { RestorePacked(*owner, packed_after); });
}

} // namespace

ResultFlags RecordEdit(Workspace& workspace, int caption_id,
                       const std::function<ResultFlags()>& edit) {
    // The step is recorded whenever the project changed, whatever flags the edit returns.
    std::shared_ptr<const ProjectSnapshot> before = TakeSnapshot(workspace.root());
    const ResultFlags flags = edit();
    RecordStep(workspace, caption_id, before);
    return flags;
}

// The returned snapshot must be passed to EndSpreadEdit to record the step.
std::shared_ptr<const ProjectSnapshot> BeginSpreadEdit(Workspace& workspace) {
    return TakeSnapshot(workspace.root());
}

void EndSpreadEdit(Workspace& workspace, int caption_id,
                   const std::shared_ptr<const ProjectSnapshot>& before) {
    RecordStep(workspace, caption_id, before);
}

ResultFlags UndoEdit(Workspace& workspace) {
    return workspace.undo_history().Undo() ? kResultHandled : 0;
}

ResultFlags RedoEdit(Workspace& workspace) {
    return workspace.undo_history().Redo() ? kResultHandled : 0;
}

} // namespace vellum
