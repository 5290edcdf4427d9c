#pragma once
// Undo and redo of the workspace's edits, one step per edit, kept in the
// workspace's UndoHistory.
//
// A step is two snapshots of the project: its file record before and after
// the edit (with the current clip and time, which the file does not keep).
// Undoing reads the earlier record back into the root, redoing the later
// one, so a step restores exactly what a save would have written. An edit
// that leaves the record as it was records nothing. The project's path and
// name are not part of a step: saving under a new name stays saved there.

#include <functional>
#include <memory>
#include <string>

#include "item/item.h"

namespace vellum {

class Clip;
class Workspace;

struct ProjectSnapshot {
    std::string record; // the root's project record
    int current_index = -1;
    int time = 0;
    // The same, packed (PackBytes) as the history keeps it; none until the
    // snapshot is recorded.
    std::shared_ptr<const ProjectSnapshot> packed;
};

// None when the record cannot be written.
std::shared_ptr<ProjectSnapshot> TakeSnapshot(const Clip& root);
// Reads the snapshot into the root under the edit gate, keeping the root's
// project path and name. False when the record did not read whole.
bool RestoreSnapshot(Clip& root, const ProjectSnapshot& snapshot);

// Runs an edit of the project and records it as one undo step named by the
// caption of `caption_id` when the project's record changed. Answers the
// edit's flags.
ResultFlags RecordEdit(Workspace& workspace, int caption_id,
                       const std::function<ResultFlags()>& edit);

// An edit spread over several messages (a drag): the state before it is
// taken when it begins, and the step is recorded when it ends, when the
// project's record changed in between. Begin answers none when the record
// cannot be written; End with none records nothing.
std::shared_ptr<const ProjectSnapshot> BeginSpreadEdit(Workspace& workspace);
void EndSpreadEdit(Workspace& workspace, int caption_id,
                   const std::shared_ptr<const ProjectSnapshot>& before);

// One step back or forward; kResultHandled when a step was taken, else 0.
ResultFlags UndoEdit(Workspace& workspace);
ResultFlags RedoEdit(Workspace& workspace);

} // namespace vellum
