#pragma once
// What the clip tree asks of whoever holds its root: the workspace, which has
// the window, the worker and the status line. The model knows it only through
// this interface; a tree without a host (a clip built on its own, a project
// read for the command line) edits freely and shows nothing.
//
// The edit gate: a job on the worker reads the tree, so the interface thread
// takes the gate before it changes anything a job reads. Taking it waits for
// a running job to end and withdraws a preview that has not started; since
// only the interface thread posts jobs, none starts until it posts again. An
// edit of many steps (loading, tearing down) also holds the jobs, so that a
// wake-up in the middle of it posts nothing.

#include <string_view>

#include "item/item.h"

namespace vellum {

class Clip;
class Surface;

class ClipHost {
public:
    // The gate (see above). Enter and leave pair up; holds nest.
    virtual void EnterEdit(bool hold_jobs) = 0;
    virtual void LeaveEdit(bool hold_jobs) = 0;

    // The root's own share of its item operations.
    virtual void BeforeInput() = 0;
    virtual ResultFlags HandleResult(ResultFlags flags) = 0;
    virtual Rect Layout(const Rect& area) = 0;
    virtual int ShowHelp(int topic_id) = 0;
    virtual bool ShowStatus(std::string_view text, const Rect& where) = 0;
    virtual Surface* GetSurface() = 0;
    // The root's time moved: the preview follows it.
    virtual void TimeChanged() = 0;
    // A command of a clip of the tree (its Command operation): true when the
    // id is one of the clip's own commands, with the flags for HandleResult.
    virtual bool ClipCommand(Clip& /*clip*/, MainWindow* /*owner*/, int /*command_id*/,
                             ResultFlags* /*out_flags*/) {
        return false;
    }
    // A pointer or key message of the window that the host's own regions
    // take before the root's items see it; false leaves it to the root.
    virtual bool InterceptMessage(MainWindow* window, uint32_t message, int x, int y,
                                  WParam wparam, ResultFlags* result) {
        (void)window, (void)message, (void)x, (void)y, (void)wparam, (void)result;
        return false;
    }

protected:
    ~ClipHost() = default;
};

// Takes the gate of the clip's tree for the scope; nothing without a host.
class EditScope {
public:
    enum Mode { kWait, kHoldJobs };
    explicit EditScope(Clip& any_clip_of_tree, Mode mode = kWait);
    ~EditScope();
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    ClipHost* host_;
    bool hold_;
};

} // namespace vellum
