#pragma once
// The pointer and keys on the time line: the rulers set the time, a press on
// a clip selects it and a drag moves it in time and between tracks, its grips
// trim it, the make strip's handles move the make range, the clip-info boxes
// show the clip's information and toggle its mutes, the right button opens
// the clip menu, F1 shows the help of what is under the pointer, the zoom
// buttons, the scroller and the lanes' slider change the view, and a dropped
// media file lands at the time and lane under the drop point.
//
// Everything it hits comes from the geometry the time line was painted with
// (ComputeTimelineGeometry over the region of the last paint).

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "item/item.h"
#include "ui/popup_menu.h"
#include "view/timeline_geometry.h"
#include "view/timeline_hit.h"
#include "view/timeline_thumbnails.h"

namespace vellum {

struct ProjectSnapshot;

class Clip;
class MainWindow;
class Workspace;

// The clip edits a drag makes, one small function each, so that they can go
// through the editing operations once those exist. Each takes the edit gate.
void SetClipStart(Clip& clip, int start);
void SetClipLength(Clip& clip, int length);
// Moves where the content begins; the clip's end stays where it is.
void SetClipOffset(Clip& clip, int offset);
void SetClipTrack(Clip& clip, int track);
// Selects the clip (adds it to the extended selection with `extend`); it
// becomes the current clip.
void SelectTimelineClip(Clip& arrangement, Clip& clip, bool extend);
// Whether the clip could lie on `track` over [start, start + length) without
// overlapping another child there.
bool TimelineSpanIsFree(const Clip& arrangement, const Clip* clip, int track, int start, int length);

// The clip menu for a clip of the arrangement (right press), as it is shown.
PopupMenuList ClipMenu(const Clip& arrangement, const Clip& clip);

class TimelineInput {
public:
    explicit TimelineInput(Workspace& workspace);

    // A message of the main window: handled here when it lies inside the
    // time line, or while a drag begun here goes on. Answers whether it was
    // handled, with the flags HandleResult answered in *result.
    bool Message(MainWindow* window, uint32_t message, int x, int y, WParam wparam,
                 ResultFlags* result);

    TimelineState& state() { return state_; }
    const TimelineState& state() const { return state_; }
    TimelineThumbnails& thumbnails() { return thumbnails_; }
    bool dragging() const { return drag_.kind != DragKind::kNone; }
    // Someone else set the pointer's shape: the next hover here sets it again.
    void ForgetCursor() { last_cursor_ = -1; }

    // The geometry of the region as last painted, for the model as it is now.
    TimelineGeometry Geometry() const;

    // The view changes of the zoom buttons (505-509), View Item Only (24) and
    // Full View (23); false for another id.
    bool ViewCommand(int id, Clip* clip);

private:
    enum class DragKind {
        kNone,
        kTime,
        kMoveClip,
        kTrimLeft,
        kTrimRight,
        kMakeStart,
        kMakeEnd,
        kMakeBar,
        kScroller,
        kSlider,
    };
    struct Drag {
        DragKind kind = DragKind::kNone;
        int press_x = 0;
        int press_y = 0;
        Clip* clip = nullptr;
        int start = 0;
        int length = 0;
        int offset = 0;
        int track = 0;
        int max_track = 0;
        int make_start = 0;
        int make_end = 0;
        int view_start = 0;
        int lane_scroll = 0;
        bool changed = false;
        // The project before a drag that edits it: its undo step's start.
        std::shared_ptr<const ProjectSnapshot> before;
        // The other clips of the selection, which a move takes along, each
        // with where it lay at the press.
        struct Member {
            Clip* clip = nullptr;
            int start = 0;
            int track = 0;
        };
        std::vector<Member> group;
        // A plain press on a clip of a wider selection keeps the selection for
        // a move; let go without moving, it selects the clip alone.
        bool select_alone_on_click = false;
    };

    ResultFlags Press(MainWindow* window, const TimelineHit& hit, int x, int y, WParam wparam);
    ResultFlags RightPress(MainWindow* window, const TimelineHit& hit);
    ResultFlags DragTo(int x, int y);
    // A move of the current clip together with the rest of the selection.
    ResultFlags MoveGroupTo(int x, int y);
    ResultFlags Release();
    // Esc during a drag: the clip or the make strip goes back where it was.
    ResultFlags CancelDrag();
    // True, with a status text, while a make or a playing runs: the drags
    // that edit the project wait for it to end.
    bool RefusedWhileAJobRuns(int caption_id);
    ResultFlags InfoBoxPress(MainWindow* window, const TimelineHit& hit);
    ResultFlags TempoFieldPress(int id);
    ResultFlags MakeTimePress(int id);
    ResultFlags Drop(MainWindow* window, WParam wparam, const TimelineHit& hit);
    ResultFlags RunMenuChoice(MainWindow* window, int id, Clip* clip);
    // Answers a redraw when what is lit changes.
    ResultFlags Hover(const TimelineHit& hit);
    int DragTimeDelta(int x) const;

    Workspace& workspace_;
    TimelineState state_;
    TimelineThumbnails thumbnails_;
    Drag drag_;
    std::string last_status_;
    int last_cursor_ = 0;
    // Set while a handler runs: a menu or dialog it opens runs its own event
    // loop, and input arriving meanwhile must not start a second interaction.
    bool in_handler_ = false;
};

} // namespace vellum
