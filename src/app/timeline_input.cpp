/*
 * Turns pointer and key messages on the time line into edits of the root arrangement. These cover
 * setting the time, moving, trimming and group-moving clips, dragging the make strip, scrolling,
 * zooming, the clip and lane context menus, and dropped files. TimelineInput::Message hands a drag
 * in progress to DragTo, Release or CancelDrag; otherwise it hit-tests the point and calls Hover,
 * Press, RightPress, InfoBoxPress or Drop. A press records the starting values in drag_, and every
 * later move is worked out from them, not from the last move. Clip and strip drags open a spread
 * edit that Release closes with a caption.
 */
#include "app/timeline_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/edit_history.h"
#include "app/workspace.h"
#include "app/workspace_commands.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/string_table.h"
#include "project/clip.h"
#include "project/clip_media.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "ui/popup_menu.h"
#include "ui/status_line.h"
#include "view/ruler.h"

namespace vellum {

namespace {

// The caption of a clip drag's undo step.
constexpr int kIdsCurrentClip = 384;
constexpr int kIdsImportVideoClip = 1;

constexpr int kIdsPlay = 183;
constexpr int kIdsMakeAudioMaster = 219;
constexpr int kIdsUp = 2;
constexpr int kIdsDown = 3;
constexpr int kIdsTop = 4;
constexpr int kIdsBottom = 5;
constexpr int kIdsDuplicate = 227;
constexpr int kIdsSplit = 228;
constexpr int kIdsDelete = 8;
constexpr int kIdsViewItemOnly = 24;
constexpr int kIdsFullView = 23;
constexpr int kIdsFileMenu = 97;
constexpr int kIdsClipMenu = 229;
constexpr int kIdsViewMenu = 230;
constexpr int kIdsFromClipStrip = 176;
constexpr int kIdsToClipStrip = 175;
constexpr int kIdsResetEnvelope = 208;
constexpr int kIdsAddPoint = 232;
constexpr int kIdsParameters = 124;
constexpr int kIdsImport = 1;
constexpr int kIdsNewMediaClip = 387;
constexpr int kIdsMuteAudio = 368;
constexpr int kIdsMuteVideo = 369;
constexpr int kIdsTempoChanged = 636;
constexpr int kIdsQuestion = 302;

// View command ids shared by the menus, the zoom buttons and ViewCommand.
constexpr int kZoomIn = 505, kZoomOut = 506, kLanesTaller = 507, kLanesLower = 508, kFull = 509;
constexpr int kMinViewSpan = 200;   // ms across the lanes at the closest zoom
constexpr int kMinClipLength = 10;  // ms a trim leaves at least
// Pixels the lane height changes by for each taller or lower command.
constexpr int kLaneStep = 8;

// The name field may lack a terminator, so at most its size is read; an empty name falls back to
// the string of the clip's id.
std::string HeaderName(const Clip& clip) {
    const ClipHeader& h = clip.header();
    std::string name(h.name, strnlen(h.name, sizeof h.name));
    return name.empty() ? StringById(clip.GetID()) : name;
}

// True for a clip with media other than a picture, which is when ClipMenu offers Play.
bool HasReader(const Clip& clip) {
    const ClipMedia* media = clip.media();
    return media && media->kind() != ClipMedia::Kind::Picture;
}

// The envelope commands are offered only when the clip has the envelope kind on show: opacities
// need video, volumes need audio.
bool EnvelopeApplies(const Clip& arrangement, const Clip& clip) {
    const int view = arrangement.view().envelope_view;
    return (view == kEnvelopeOpacities && clip.has_video()) ||
           (view == kEnvelopeVolumes && clip.has_audio());
}

// Converts seconds to whole milliseconds, with the half added before truncation rounding
// symmetrically about zero: 1.5 s gives 1500 and -1.5 s gives -1500. SaturatedTime then bounds the
// result.
int ToTime(double seconds) {
    return SaturatedTime(static_cast<std::int64_t>(seconds * 1000.0 + (seconds < 0 ? -0.5 : 0.5)));
}

// Without a quantize grid, a dragged edge that comes within a few pixels of
// another clip's edge, the time cursor or the arrangement's start sticks to
// it. Answers how far to move `t` (0 when nothing is near).
constexpr int kStickPixels = 6;

// `moving` is sorted: a selection may hold hundreds of clips, asked about
// for every other clip on every move of the pointer.
bool IsMoving(const std::vector<const Clip*>& moving, const Clip* clip) {
    // std::less gives a total order on pointers, the same order the callers sort by, which
    // binary_search needs.
    return std::binary_search(moving.begin(), moving.end(), clip, std::less<const Clip*>());
}

// The clips that move together (sorted) are passed over: their edges go
// with them.
int StickDistance(const Clip& arrangement, const std::vector<const Clip*>& moving, int t,
                  int reach_ms) {
    // The gap starts one beyond the reach, so only edges within reach can win. Ties keep the first
    // edge considered, so the arrangement's start (0) beats the time cursor, and the cursor beats
    // the clip edges.
    int best = 0;
    std::int64_t best_gap = std::int64_t{reach_ms} + 1;
    auto consider = [&](int edge) {
        // The gap is signed and 64-bit, and it is how far t must move: t 1000 with an edge at 1004
        // and a reach of 10 gives +4.
        const std::int64_t gap = std::int64_t{edge} - t;
        const std::int64_t size = gap < 0 ? -gap : gap;
        if (size < best_gap) {
            best_gap = size;
            best = static_cast<int>(gap);
        }
    };
    consider(0);
    consider(arrangement.time());
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip* other = arrangement.clip(i);
        if (IsMoving(moving, other))
            continue;
        consider(other->GetStart());
        consider(other->End());
    }
    // A best_gap still past the reach means no edge was near enough.
    return best_gap <= reach_ms ? best : 0;
}

// A single moving clip is passed as a one-element list, which counts as sorted.
int StickDistance(const Clip& arrangement, const Clip* moving, int t, int reach_ms) {
    return StickDistance(arrangement, std::vector<const Clip*>{moving}, t, reach_ms);
}

// Whether [start, start + length) on the track overlaps no clip but those
// that move (sorted).
bool SpanIsFreeBeside(const Clip& arrangement, const std::vector<const Clip*>& moving, int track,
                      int start, int length) {
    // The end is computed in 64 bits, so start + length cannot overflow.
    const std::int64_t end = std::int64_t{start} + length;
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip* other = arrangement.clip(i);
        if (other->header().track != track || IsMoving(moving, other))
            continue;
        if (other->GetStart() < end && start < other->End())
            return false;
    }
    return true;
}

// Grips, make-strip ends and the scroller thumb resize left-right; the slider thumb moves up-down;
// whole clips and the make strip move in any direction.
CursorShape CursorFor(TimelinePart part) {
    switch (part) {
    case TimelinePart::kClipLeftGrip:
    case TimelinePart::kClipRightGrip:
    case TimelinePart::kMakeStart:
    case TimelinePart::kMakeEnd:
    case TimelinePart::kScrollerThumb:
        return CursorShape::SizeWE;
    case TimelinePart::kSliderThumb:
        return CursorShape::SizeNS;
    case TimelinePart::kClip:
    case TimelinePart::kMakeStrip:
        return CursorShape::SizeAll;
    default:
        return CursorShape::Arrow;
    }
}

} // namespace

// --- The edits a drag makes ---------------------------------------------------

void SetClipStart(Clip& clip, int start) { clip.SetStart(start); }

void SetClipLength(Clip& clip, int length) { clip.SetLength(length); }

void SetClipOffset(Clip& clip, int offset) {
    EditScope edit(clip);
    clip.SetOffset(offset);
}

// A negative track is stored as 0.
void SetClipTrack(Clip& clip, int track) {
    EditScope edit(clip);
    clip.header().track = std::max(0, track);
}

// Without extend, the selection is emptied first. Either way the clip joins the selection and
// becomes the current clip, all inside one edit scope on the arrangement.
void SelectTimelineClip(Clip& arrangement, Clip& clip, bool extend) {
    EditScope edit(arrangement);
    if (!extend)
        arrangement.ClearSelection();
    arrangement.AddToSelection(&clip);
    arrangement.set_current_clip(&clip);
}

// The given clip is skipped (none when null), so a clip never blocks its own new place; [100, 200)
// and [200, 300) on one track count as free of each other.
bool TimelineSpanIsFree(const Clip& arrangement, const Clip* clip, int track, int start, int length) {
    const std::int64_t end = std::int64_t{start} + length;
    for (int i = 0; i < arrangement.clip_count(); ++i) {
        const Clip* other = arrangement.clip(i);
        if (other == clip || other->header().track != track)
            continue;
        // Intervals that only touch do not overlap.
        if (other->GetStart() < end && start < other->End())
            return false;
    }
    return true;
}

// Play and the audio master are offered only for a clip directly in the workspace's root
// arrangement. The audio master also needs audio, with neither video nor a frame surface.
PopupMenuList ClipMenu(const Clip& arrangement, const Clip& clip) {
    PopupMenuList menu;
    const bool in_root = arrangement.is_workspace() && arrangement.IndexOfClip(&clip) >= 0;
    const int track = clip.header().track;
    if (in_root && HasReader(clip))
        menu.AddMenuItem(kIdsPlay);
    if (in_root && !clip.frame_surface() && !clip.has_video() && clip.has_audio())
        menu.AddMenuItem(kIdsMakeAudioMaster);
    // Top and Up are offered only when the clip is not already on track 0.
    if (track != 0) {
        menu.AddMenuItem(kIdsTop);
        menu.AddMenuItem(kIdsUp);
    }
    // Down and Bottom: while the clip shares its lane or has lanes below it,
    // so that the move changes something.
    const bool lanes_below = track < UsedTracks(arrangement) - 1;
    // The widest span, from INT32_MIN/2 for INT32_MAX, asks whether any other clip is on the
    // clip's lane at all; the 64-bit end keeps that sum from overflowing.
    const bool shares_lane = !TimelineSpanIsFree(arrangement, &clip, track, INT32_MIN / 2, INT32_MAX);
    if (lanes_below || shares_lane) {
        menu.AddMenuItem(kIdsDown);
        menu.AddMenuItem(kIdsBottom);
    }
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kIdsDuplicate);
    // Split only where the time cursor lies inside the clip.
    const std::int64_t into = std::int64_t{arrangement.time()} - clip.GetStart();
    // The cursor must be strictly inside the clip: at its start or end no Split is offered, since
    // one part would be empty.
    if (into > 0 && into < clip.GetLength())
        menu.AddMenuItem(kIdsSplit);
    menu.AddMenuItem(kMenuSeparator);
    menu.AddMenuItem(kIdsDelete);
    menu.AddMenuItem(kIdsViewItemOnly);
    menu.AddMenuItem(kIdsFullView);

    // The submenus are filled on the first call and kept in statics, so the addresses handed to
    // the menu stay valid after this returns.
    static PopupMenuList file, clip_commands, view;
    static bool built = false;
    if (!built) {
        for (int id : {99, 25, 26, 27, 306})
            file.AddMenuItem(static_cast<uint32_t>(id));
        for (int id : {kIdsImport, kIdsNewMediaClip, kIdsMuteAudio, kIdsMuteVideo, 342, 343})
            clip_commands.AddMenuItem(static_cast<uint32_t>(id));
        for (int id : {kZoomIn, kZoomOut, kLanesTaller, kLanesLower, kFull, 209, 210})
            view.AddMenuItem(static_cast<uint32_t>(id));
        built = true;
    }
    menu.AddMenuItem(kIdsFileMenu, &file);
    menu.AddMenuItem(kIdsClipMenu, &clip_commands);
    menu.AddMenuItem(kIdsViewMenu, &view);
    if (EnvelopeApplies(arrangement, clip)) {
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kIdsFromClipStrip);
        menu.AddMenuItem(kIdsToClipStrip);
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kIdsResetEnvelope);
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kIdsAddPoint);
        static PopupMenuList parameters; // filled by the parameters panel once it exists
        menu.AddMenuItem(kIdsParameters, &parameters);
    }
    return menu;
}

// --- The handler -----------------------------------------------------------------

namespace {

// The milliseconds kStickPixels cover at the view's zoom.
int StickReach(const TimelineGeometry& g) {
    // An empty lane area gives no reach. Otherwise the reach is the view's span per pixel times
    // kStickPixels, so 10000 ms over 1000 pixels reaches 60 ms.
    if (g.lanes.width() <= 0)
        return 0;
    return SaturatedTime((std::int64_t{g.range.end} - g.range.start) * kStickPixels / g.lanes.width());
}

} // namespace

TimelineInput::TimelineInput(Workspace& workspace) : workspace_(workspace) {}

// Recomputed from the area, the root and the state on every call, so it follows zoom and scroll
// changes made during a drag.
TimelineGeometry TimelineInput::Geometry() const {
    return ComputeTimelineGeometry(state_.area, workspace_.root(), state_);
}

bool TimelineInput::Message(MainWindow* window, uint32_t message, int x, int y, WParam wparam,
                            ResultFlags* result) {
    *result = 0;
    // A message that arrives while another is still being handled is answered as handled and
    // dropped; the guard clears the flag on every return.
    if (in_handler_)
        return true;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(in_handler_);
    Clip& root = workspace_.root();
    // A clip deleted while it was dragged (a key, a command) ends the drag.
    if (drag_.clip && root.IndexOfClip(drag_.clip) < 0) {
        drag_ = Drag{};
        root.set_capture(nullptr);
    }
    // One deleted from the clips it took along is left behind.
    std::erase_if(drag_.group, [&](const Drag::Member& m) { return root.IndexOfClip(m.clip) < 0; });
    if (dragging()) {
        switch (message) {
        // During a drag, moves never reach Hover, so the cursor and status text stay as they were
        // at the press.
        case kMsgMouseMove:
            *result = root.HandleResult(DragTo(x, y));
            return true;
        case kMsgLButtonUp:
            // The release first applies the final position and only then ends the drag.
            DragTo(x, y);
            *result = root.HandleResult(Release());
            return true;
        case kMsgKeyUp:
            // Esc puts back what the drag changed; the key then goes on to
            // the root (which stops what runs).
            if (static_cast<int>(wparam) == kVkEscape) {
                root.HandleResult(CancelDrag());
                return false;
            }
            break;
        default:
            break;
        }
    }
    // Outside the time line nothing is handled. Only a move clears the cursor and the hover state,
    // and only when some of it is set.
    if (!state_.area.contains(x, y)) {
        // Leaving the time line gives the pointer back its arrow.
        if (message == kMsgMouseMove && (last_cursor_ != 0 || state_.hover_clip || state_.hover_id)) {
            CurrentDesktop().SetCursor(CursorShape::Arrow);
            last_cursor_ = 0;
            last_status_.clear();
            // A redraw is asked for only when a clip or control was lit.
            const bool lit = state_.hover_clip || state_.hover_id;
            state_.hover_clip = nullptr;
            state_.hover_id = 0;
            if (lit)
                root.HandleResult(kResultRedraw);
        }
        return false;
    }
    const TimelineGeometry g = Geometry();
    const TimelineHit hit = HitTestTimeline(g, root, x, y);
    switch (message) {
    case kMsgMouseMove:
        // A move that changes neither the lit clip nor the lit control asks for nothing.
        if (const ResultFlags flags = Hover(hit))
            *result = root.HandleResult(flags);
        return true;
    case kMsgLButtonDown:
        *result = root.HandleResult(Press(window, hit, x, y, wparam));
        return true;
    // A double click acts only on the info box and the mute marks; anywhere else it is taken and
    // ignored.
    case kMsgLButtonDblClk:
        if (hit.part == TimelinePart::kClipInfo || hit.part == TimelinePart::kClipAudioMute ||
            hit.part == TimelinePart::kClipVideoMute) {
            *result = root.HandleResult(InfoBoxPress(window, hit));
        }
        return true;
    case kMsgLButtonUp:
        return true;
    case kMsgRButtonDown:
        *result = root.HandleResult(RightPress(window, hit));
        return true;
    case kMsgRButtonUp:
        return true;
    case kMsgKeyUp:
        // F1 shows help for the part under the pointer when it has a topic; other keys go on.
        if (static_cast<int>(wparam) == kVkF1) {
            const int topic = HelpTopicFor(hit);
            if (topic)
                root.ShowHelp(topic);
            return true;
        }
        return false;
    case kMsgDropFiles:
        // An import like the menu's: one undo step, and not beside a job.
        if (RefusedWhileAJobRuns(kIdsImportVideoClip))
            return true;
        *result = root.HandleResult(RecordEdit(
            workspace_, kIdsImportVideoClip, [&] { return Drop(window, wparam, hit); }));
        return true;
    default:
        return false;
    }
}

// The cursor is cached as its shape plus one, so 0 can mean that none is set, as after leaving the
// time line, and the platform is called only on a change.
ResultFlags TimelineInput::Hover(const TimelineHit& hit) {
    const int cursor = static_cast<int>(CursorFor(hit.part)) + 1;
    if (cursor != last_cursor_) {
        CurrentDesktop().SetCursor(CursorFor(hit.part));
        last_cursor_ = cursor;
    }
    std::string text;
    char time[32];
    FormatSeconds(hit.time, time, sizeof time);
    if (hit.clip) {
        // "%s: %s", with " (%s)" naming the clip's current effect.
        text = StringById(hit.id) + ": " + HeaderName(*hit.clip);
        const VarItem* effect = hit.clip->current_video_effect() ? hit.clip->current_video_effect()
                                                                 : hit.clip->current_audio_effect();
        if (effect)
            text += " (" + StringById(effect->GetID()) + ")";
    } else if (hit.part == TimelinePart::kTopRuler || hit.part == TimelinePart::kBottomRuler ||
               hit.part == TimelinePart::kLane) {
        text = StringById(hit.id) + ": " + time;
    } else if (hit.id) {
        text = StringById(hit.id);
    }
    // The status text is sent only when it changed; an empty text leaves the last message on show.
    if (text != last_status_) {
        last_status_ = text;
        if (!text.empty())
            ShowStatusMessage(text);
    }
    // Only these controls light up on hover; for any other part the lit id is 0.
    const bool control = hit.part == TimelinePart::kTempoField || hit.part == TimelinePart::kZoomButton ||
                         hit.part == TimelinePart::kMakeStartTime || hit.part == TimelinePart::kMakeEndTime;
    const int id = control ? hit.id : 0;
    // A redraw only when the lit clip or the lit control changed.
    if (hit.clip == state_.hover_clip && id == state_.hover_id)
        return 0;
    state_.hover_clip = hit.clip;
    state_.hover_id = id;
    return kResultRedraw;
}

// The pixels moved since the press, scaled by the view's milliseconds per pixel: 50 pixels right
// on a 1000-pixel lane area showing 20000 ms gives +1000 ms. The sum is worked in 64 bits and
// saturated.
int TimelineInput::DragTimeDelta(int x) const {
    const TimelineGeometry g = Geometry();
    if (g.lanes.width() <= 0)
        return 0;
    const std::int64_t span = std::int64_t{g.range.end} - g.range.start;
    return SaturatedTime((std::int64_t{x} - drag_.press_x) * span / g.lanes.width());
}

// Every press first notes the pointer, the make strip's ends, the view start and the lane scroll,
// so that a drag can be measured from them and Esc can restore them.
ResultFlags TimelineInput::Press(MainWindow* window, const TimelineHit& hit, int x, int y,
                                 WParam wparam) {
    Clip& root = workspace_.root();
    Drag d;
    d.press_x = x;
    d.press_y = y;
    const ClipHeader& h = root.header();
    d.make_start = h.make_start;
    d.make_end = h.make_end;
    d.view_start = ViewRange(root).start;
    d.lane_scroll = Geometry().lane_scroll;
    switch (hit.part) {
    case TimelinePart::kTopRuler:
    case TimelinePart::kBottomRuler:
    case TimelinePart::kLane:
    case TimelinePart::kLaneHead: {
        // Ruler and lane presses set the time; a press on a lane head starts the time drag without
        // moving the time.
        d.kind = DragKind::kTime;
        drag_ = d;
        // The view stays put while the pointer sets the time (the model keeps
        // the time in view only while the scroller is not held).
        root.set_capture(root.controls().find(kCtlArrangementScroller));
        if (hit.part == TimelinePart::kLaneHead)
            return 0;
        // The time snaps to the tempo grid.
        root.SetTime(root.tempo_grid().SnapTime(hit.time));
        return kResultRedraw;
    }
    case TimelinePart::kTempoField:
        return TempoFieldPress(hit.id);
    case TimelinePart::kMakeStartTime:
    case TimelinePart::kMakeEndTime:
        return MakeTimePress(hit.id);
    // The time display asks for a time in seconds between 0 and the arrangement's length.
    case TimelinePart::kTimeDisplay: {
        NumberEntryRequest request;
        request.title = StringById(346);
        request.prompt = StringById(346);
        request.initial = root.time() / 1000.0;
        request.minimum = 0;
        request.maximum = root.GetLength() / 1000.0;
        if (std::optional<double> seconds = CurrentDesktop().AskNumber(request)) {
            root.SetTime(ToTime(*seconds));
            return kResultRedraw;
        }
        return 0;
    }
    case TimelinePart::kZoomButton:
        return ViewCommand(hit.id, root.current_clip()) ? kResultRedraw : 0;
    case TimelinePart::kMakeStart:
    case TimelinePart::kMakeEnd:
    case TimelinePart::kMakeStrip:
        // The make strip cannot be dragged while a make or a playback runs.
        if (RefusedWhileAJobRuns(kCtlMakeStrip))
            return 0;
        // The state before the drag is kept for the edit that Release closes.
        d.before = BeginSpreadEdit(workspace_);
        d.kind = hit.part == TimelinePart::kMakeStart ? DragKind::kMakeStart
                 : hit.part == TimelinePart::kMakeEnd ? DragKind::kMakeEnd
                                                      : DragKind::kMakeBar;
        drag_ = d;
        return 0;
    case TimelinePart::kScrollerThumb:
        d.kind = DragKind::kScroller;
        drag_ = d;
        root.set_capture(root.controls().find(kCtlArrangementScroller));
        return 0;
    case TimelinePart::kSliderThumb:
        d.kind = DragKind::kSlider;
        drag_ = d;
        return 0;
    case TimelinePart::kScroller: {
        // A page towards the press.
        const TimeRange range = ViewRange(root);
        const int span = range.end - range.start;
        const bool left = x < ScrollerThumb(Geometry()).left;
        EditScope edit(root);
        ClipHeader& hh = root.header();
        hh.view_span = span;
        // The view moves by its own span, clamped so it stays within the length. A 5000 ms span
        // starting at 2000, pressed right of the thumb on a 20000 ms arrangement, goes to 7000.
        hh.view_start = std::clamp(range.start + (left ? -span : span), 0,
                                   std::max(0, root.GetLength() - span));
        return kResultRedraw;
    }
    case TimelinePart::kSlider: {
        const TimelineGeometry g = Geometry();
        // A press above the thumb scrolls one lane-area height up, and a press below it one height
        // down, within MaxLaneScroll.
        const bool up = y < SliderThumb(g).top;
        state_.lane_scroll = std::clamp(g.lane_scroll + (up ? -1 : 1) * g.lanes.height(), 0,
                                        MaxLaneScroll(g));
        return kResultRedraw;
    }
    case TimelinePart::kClipInfo:
    case TimelinePart::kClipAudioMute:
    case TimelinePart::kClipVideoMute:
        return InfoBoxPress(window, hit);
    case TimelinePart::kClip:
    case TimelinePart::kClipLeftGrip:
    case TimelinePart::kClipRightGrip: {
        Clip& clip = *hit.clip;
        // Control adds to the selection.
        const bool extend = (wparam & kMkControl) != 0;
        const bool was_current = root.current_clip() == &clip;
        // A plain press on one clip of several selected keeps them all, so
        // that a drag moves them together.
        const auto& selection = root.selection();
        const bool keep_selection = !extend && hit.part == TimelinePart::kClip &&
                                    selection.size() > 1 &&
                                    std::find(selection.begin(), selection.end(), &clip) != selection.end();
        if (keep_selection) {
            EditScope edit(root);
            root.set_current_clip(&clip);
        } else {
            SelectTimelineClip(root, clip, extend);
        }
        // Selecting goes on beside a make or a playing; moving does not.
        if (RefusedWhileAJobRuns(kIdsCurrentClip)) {
            // When the selection was kept for a group move that cannot happen now, the press
            // selects this clip alone, as a click would.
            if (keep_selection)
                SelectTimelineClip(root, clip, false);
            return kResultRedraw;
        }
        d.before = BeginSpreadEdit(workspace_);
        // The grips trim and the body moves.
        d.kind = hit.part == TimelinePart::kClipLeftGrip    ? DragKind::kTrimLeft
                 : hit.part == TimelinePart::kClipRightGrip ? DragKind::kTrimRight
                                                            : DragKind::kMoveClip;
        d.clip = &clip;
        d.start = clip.GetStart();
        d.length = clip.GetLength();
        d.offset = clip.offset();
        d.track = std::max(0, clip.header().track);
        d.max_track = UsedTracks(root);
        // The clips that move with it are the rest of the selection still in the root, each with
        // its own start and track at the press.
        if (d.kind == DragKind::kMoveClip) {
            for (Clip* other : root.selection())
                if (other != &clip && root.IndexOfClip(other) >= 0)
                    d.group.push_back({other, other->GetStart(), std::max(0, other->header().track)});
        }
        // A release without any movement will then make this clip the only one selected.
        d.select_alone_on_click = keep_selection;
        drag_ = d;
        return was_current && !extend ? kResultRedraw : kResultHandled;
    }
    default:
        return 0;
    }
}

ResultFlags TimelineInput::DragTo(int x, int y) {
    Clip& root = workspace_.root();
    Drag& d = drag_;
    const TimelineGeometry g = Geometry();
    const TempoGrid& grid = root.tempo_grid();
    // A press and release on a clip without moving chooses it: the grid or
    // a nearby edge must not move or trim it then.
    const bool clip_drag = d.kind == DragKind::kMoveClip || d.kind == DragKind::kTrimLeft ||
                           d.kind == DragKind::kTrimRight;
    if (clip_drag && !d.changed && x == d.press_x && y == d.press_y)
        return 0;
    switch (d.kind) {
    case DragKind::kTime: {
        // The time follows the pointer on the grid; there is no redraw when it lands on the same
        // time.
        const int t = grid.SnapTime(g.XTime(x));
        if (t == root.time())
            return 0;
        root.SetTime(t);
        return kResultRedraw;
    }
    case DragKind::kMoveClip: {
        if (!d.group.empty())
            return MoveGroupTo(x, y);
        Clip& clip = *d.clip;
        // The new start is the start at the press plus the pointer's time delta, snapped to the
        // grid and held at 0 or later.
        int start = std::max(0, grid.SnapTime(SaturatedTime(std::int64_t{d.start} + DragTimeDelta(x))));
        if (!grid.QuantizeStep()) {
            // The nearer of the clip's two ends sticks.
            const int reach = StickReach(g);
            const int at_start = StickDistance(root, &clip, start, reach);
            const int at_end = StickDistance(root, &clip, SaturatedTime(std::int64_t{start} + d.length), reach);
            // The smaller of the two stick distances wins, and a zero means no edge near that end.
            // With start 1000, length 500 and edges at 1004 and 1497, the start is 4 away and the
            // end 3, so the clip moves by -3 to 997.
            const int by = at_start && (!at_end || std::abs(at_start) <= std::abs(at_end)) ? at_start : at_end;
            start = std::max(0, SaturatedTime(std::int64_t{start} + by));
        }
        int track = d.track;
        // Lanes change by whole lanes between the press and the pointer, from 0 up to the
        // UsedTracks count taken at the press.
        if (g.lane_height > 0) {
            const int lanes_moved = g.LaneAt(y) - g.LaneAt(d.press_y);
            track = std::clamp(d.track + lanes_moved, 0, d.max_track);
        }
        // Where the clip would overlap another, it stays where it last fitted:
        // first the new time on the new lane, then the new time on its lane.
        int take_track = -1;
        if (TimelineSpanIsFree(root, &clip, track, start, d.length))
            take_track = track;
        else if (TimelineSpanIsFree(root, &clip, clip.header().track, start, d.length))
            take_track = clip.header().track;
        // Nothing is done when neither place fits or the clip is already there.
        if (take_track < 0 || (start == clip.GetStart() && take_track == clip.header().track))
            return 0;
        SetClipStart(clip, start);
        SetClipTrack(clip, take_track);
        d.changed = true;
        return kResultChanged;
    }
    case DragKind::kTrimLeft: {
        Clip& clip = *d.clip;
        // The right end stays where it was at the press while the left edge moves.
        const std::int64_t end = std::int64_t{d.start} + d.length;
        std::int64_t start = grid.SnapTime(SaturatedTime(std::int64_t{d.start} + DragTimeDelta(x)));
        if (!grid.QuantizeStep())
            start += StickDistance(root, &clip, static_cast<int>(start), StickReach(g));
        // The clip keeps at least kMinClipLength and never starts before 0.
        start = std::min<std::int64_t>(start, end - kMinClipLength);
        start = std::max<std::int64_t>(start, 0);
        // Media has nothing before its beginning.
        if (clip.media())
            start = std::max<std::int64_t>(start, std::int64_t{d.start} - d.offset);
        // With media, the start cannot go back past the offset held at the press: an offset of 300
        // at start 1000 allows 700 at the earliest. The trim is made through the offset alone, and
        // SetClipOffset moves the start and the length with it.
        const int moved = static_cast<int>(start - d.start);
        if (!TimelineSpanIsFree(root, &clip, clip.header().track, static_cast<int>(start),
                                static_cast<int>(end - start)) ||
            d.offset + moved == clip.offset())
            return 0;
        SetClipOffset(clip, d.offset + moved);
        d.changed = true;
        return kResultChanged;
    }
    case DragKind::kTrimRight: {
        Clip& clip = *d.clip;
        // The right end follows the pointer; the start and the offset stay as they are.
        std::int64_t end = grid.SnapTime(SaturatedTime(std::int64_t{d.start} + d.length + DragTimeDelta(x)));
        if (!grid.QuantizeStep())
            end += StickDistance(root, &clip, SaturatedTime(end), StickReach(g));
        // The length never goes below kMinClipLength.
        const int length = SaturatedTime(std::max<std::int64_t>(end - d.start, kMinClipLength));
        if (length == clip.GetLength() || !TimelineSpanIsFree(root, &clip, clip.header().track, d.start, length))
            return 0;
        SetClipLength(clip, length);
        d.changed = true;
        return kResultChanged;
    }
    case DragKind::kMakeStart:
    case DragKind::kMakeEnd:
    case DragKind::kMakeBar: {
        // The strip's ends are worked out from their values at the press.
        const int dt = DragTimeDelta(x);
        int s = d.make_start, e = d.make_end;
        // The start stays between 0 and kMinClipLength before the end; the end stays at least
        // kMinClipLength after the start.
        if (d.kind == DragKind::kMakeStart)
            s = std::clamp(grid.SnapTime(SaturatedTime(std::int64_t{s} + dt)), 0, std::max(0, e - kMinClipLength));
        else if (d.kind == DragKind::kMakeEnd)
            e = std::max(grid.SnapTime(SaturatedTime(std::int64_t{e} + dt)), s + kMinClipLength);
        else {
            // Moving the whole strip keeps its length, and the shift is cut so the start stays at
            // 0 or later. Without a grid, a strip at 500 to 1500 dragged 800 ms left goes to 0 to
            // 1000.
            const int moved = std::max(grid.SnapTime(SaturatedTime(std::int64_t{s} + dt)), 0) - s;
            s += moved;
            e = SaturatedTime(std::int64_t{e} + moved);
        }
        ClipHeader& h = root.header();
        if (s == h.make_start && e == h.make_end)
            return 0;
        EditScope edit(root);
        h.make_start = s;
        h.make_end = e;
        // Dragging the strip's ends takes it off the arrangement's length.
        h.auto_adjust_make_strip = 0;
        d.changed = true;
        return kResultChanged;
    }
    case DragKind::kScroller: {
        // The scroller's width stands for the whole length (or the span, when that is longer), so
        // the view follows the thumb: 100 pixels on a 1000-pixel scroller over 60000 ms move the
        // view 6000 ms.
        if (g.scroller.width() <= 0)
            return 0;
        const std::int64_t span = std::int64_t{g.range.end} - g.range.start;
        const std::int64_t total = std::max<std::int64_t>(root.GetLength(), span);
        const std::int64_t moved = (std::int64_t{x} - d.press_x) * total / g.scroller.width();
        const int start = static_cast<int>(std::clamp<std::int64_t>(d.view_start + moved, 0, std::max<std::int64_t>(0, total - span)));
        ClipHeader& h = root.header();
        if (start == h.view_start && h.view_span == span)
            return 0;
        EditScope edit(root);
        h.view_span = static_cast<int>(span);
        h.view_start = start;
        return kResultRedraw;
    }
    case DragKind::kSlider: {
        if (g.slider.height() <= 0)
            return 0;
        // The slider's height stands for the height of all lanes in the same way.
        const std::int64_t total = std::int64_t{g.lane_count} * g.lane_height;
        const int scroll = static_cast<int>(std::clamp<std::int64_t>(
            d.lane_scroll + (std::int64_t{y} - d.press_y) * total / g.slider.height(), 0, MaxLaneScroll(g)));
        if (scroll == state_.lane_scroll)
            return 0;
        state_.lane_scroll = scroll;
        return kResultRedraw;
    }
    case DragKind::kNone:
        break;
    }
    return 0;
}

// The dragged clip and its group move by one shift in time and one shift in lanes, both worked out
// from their places at the press.
ResultFlags TimelineInput::MoveGroupTo(int x, int y) {
    Clip& root = workspace_.root();
    Drag& d = drag_;
    const TimelineGeometry g = Geometry();
    const TempoGrid& grid = root.tempo_grid();
    std::vector<const Clip*> moving{d.clip};
    int earliest = d.start;
    int top_track = d.track;
    int bottom_track = d.track;
    for (const Drag::Member& m : d.group) {
        moving.push_back(m.clip);
        earliest = std::min(earliest, m.start);
        top_track = std::min(top_track, m.track);
        bottom_track = std::max(bottom_track, m.track);
    }
    // Sorted for the binary search in IsMoving.
    std::sort(moving.begin(), moving.end(), std::less<const Clip*>());
    // The dragged clip leads: the grid and the edges it comes near set the
    // time every clip moves by, as they would for it alone.
    int start = std::max(0, grid.SnapTime(SaturatedTime(std::int64_t{d.start} + DragTimeDelta(x))));
    if (!grid.QuantizeStep()) {
        const int reach = StickReach(g);
        const int at_start = StickDistance(root, moving, start, reach);
        const int at_end = StickDistance(root, moving, SaturatedTime(std::int64_t{start} + d.length), reach);
        const int by = at_start && (!at_end || std::abs(at_start) <= std::abs(at_end)) ? at_start : at_end;
        start = std::max(0, SaturatedTime(std::int64_t{start} + by));
    }
    // None of them goes before the time line's start or off its lanes.
    const int shift = std::max(start - d.start, -earliest);
    int lanes = 0;
    // Lanes shift only as far as keeps the top clip on lane 0 or below and the bottom clip within
    // max_track.
    if (g.lane_height > 0)
        lanes = std::clamp(g.LaneAt(y) - g.LaneAt(d.press_y), -top_track, d.max_track - bottom_track);
    // The moving clips are left out of the check, so members may pass over one another's old
    // places.
    auto fits = [&](int by_lanes) {
        if (!SpanIsFreeBeside(root, moving, d.track + by_lanes, SaturatedTime(std::int64_t{d.start} + shift),
                              d.length))
            return false;
        for (const Drag::Member& m : d.group)
            if (!SpanIsFreeBeside(root, moving, m.track + by_lanes,
                                  SaturatedTime(std::int64_t{m.start} + shift), m.clip->GetLength()))
                return false;
        return true;
    };
    // Where one of them would overlap a clip that stays, they all stay where
    // they last fitted: first the new time on the new lanes, then the new
    // time on the lanes they are on.
    const int lanes_now = d.clip->header().track - d.track;
    // lanes_now is the lane shift in effect now, measured from the dragged clip's track at the
    // press.
    int take = 0;
    if (fits(lanes))
        take = lanes;
    else if (fits(lanes_now))
        take = lanes_now;
    else
        return 0;
    const int new_start = SaturatedTime(std::int64_t{d.start} + shift);
    // Nothing changes when the group is already where this move would put it.
    if (new_start == d.clip->GetStart() && take == lanes_now)
        return 0;
    SetClipStart(*d.clip, new_start);
    SetClipTrack(*d.clip, d.track + take);
    for (const Drag::Member& m : d.group) {
        SetClipStart(*m.clip, SaturatedTime(std::int64_t{m.start} + shift));
        SetClipTrack(*m.clip, m.track + take);
    }
    d.changed = true;
    return kResultChanged;
}

ResultFlags TimelineInput::Release() {
    Clip& root = workspace_.root();
    const Drag d = drag_;
    drag_ = Drag{};
    root.set_capture(nullptr);
    // A press without movement: a clip kept in a larger selection becomes the only one selected,
    // as after a plain click.
    if (!d.changed) {
        if (d.select_alone_on_click && d.clip)
            SelectTimelineClip(root, *d.clip, false);
        return kResultRedraw;
    }
    // Only clip and make-strip drags opened a spread edit; the other kinds never set changed, so
    // they left above.
    if (d.clip || d.kind == DragKind::kMakeStart || d.kind == DragKind::kMakeEnd ||
        d.kind == DragKind::kMakeBar) {
        // The arrangement fits round its clips again once the drag is over.
        {
            EditScope edit(root);
            FitArrangement(root);
        }
        // The caption is the current-clip string for a clip drag and the make strip's string for a
        // strip drag.
        EndSpreadEdit(workspace_, d.clip ? kIdsCurrentClip : kCtlMakeStrip, d.before);
    }
    return kResultChanged;
}

// While a make or a playback runs, the status line names the refused action and asks for a stop
// first, and true is returned.
bool TimelineInput::RefusedWhileAJobRuns(int caption_id) {
    if (!(workspace_.run_state() & (kRunMaking | kRunPlaying)))
        return false;
    ShowStatusMessage(StringById(caption_id) + ": " + StringById(kCmdStop) + " first.");
    return true;
}

// Puts back what the drag changed from the values held at the press; a drag that changed nothing
// only redraws.
ResultFlags TimelineInput::CancelDrag() {
    Clip& root = workspace_.root();
    const Drag d = drag_;
    drag_ = Drag{};
    root.set_capture(nullptr);
    if (!d.changed)
        return kResultRedraw;
    if (d.clip) {
        Clip& clip = *d.clip;
        // The offset first: it moves the start and the length with it.
        SetClipOffset(clip, d.offset);
        SetClipStart(clip, d.start);
        SetClipLength(clip, d.length);
        SetClipTrack(clip, d.track);
        for (const Drag::Member& m : d.group) {
            SetClipStart(*m.clip, m.start);
            SetClipTrack(*m.clip, m.track);
        }
    } else {
        // Without a clip, only a make-strip drag can have changed anything.
        EditScope edit(root);
        ClipHeader& h = root.header();
        h.make_start = d.make_start;
        h.make_end = d.make_end;
    }
    return kResultChanged;
}

// Shows the clip's info or toggles a mute, and only for a part that carries a clip.
ResultFlags TimelineInput::InfoBoxPress(MainWindow*, const TimelineHit& hit) {
    Clip* clip = hit.clip;
    if (!clip)
        return 0;
    switch (hit.part) {
    case TimelinePart::kClipInfo: {
        const ClipHeader& h = clip->header();
        // The start and the length are each formatted and joined into two labelled lines below the
        // name and the media path.
        char times[160];
        char start[32], length[32];
        FormatSeconds(clip->GetStart(), start, sizeof start);
        FormatSeconds(clip->GetLength(), length, sizeof length);
        std::snprintf(times, sizeof times, "%s: %s\n%s: %s", StringById(344).c_str(), start,
                      StringById(345).c_str(), length);
        std::string text = HeaderName(*clip) + "\n";
        const std::string path(h.media_path, strnlen(h.media_path, sizeof h.media_path));
        if (!path.empty())
            text += path + "\n";
        text += times;
        CurrentDesktop().Message(StringById(367), text, MessageKind::Information);
        return kResultRedraw;
    }
    case TimelinePart::kClipAudioMute:
    case TimelinePart::kClipVideoMute: {
        const bool audio = hit.part == TimelinePart::kClipAudioMute;
        // A mute is toggled only on a clip that has that kind of track.
        if (audio ? !clip->has_audio() : !clip->has_video())
            return 0;
        EditScope edit(*clip);
        std::int32_t& mute = audio ? clip->header().audio_mute : clip->header().video_mute;
        // The mute is stored as 0 or 1.
        mute = mute ? 0 : 1;
        return kResultChanged;
    }
    default:
        return 0;
    }
}

// The id picks what is asked: a number for the beats per minute, or a menu of bar units, unit
// sizes or quantize modes with the current value marked.
ResultFlags TimelineInput::TempoFieldPress(int id) {
    Clip& root = workspace_.root();
    TempoGrid& grid = root.tempo_grid();
    const TempoGridValues& v = grid.values();
    Desktop& desktop = CurrentDesktop();
    bool chosen = false;
    {
        EditScope edit(root);
        if (id == 336) {
            NumberEntryRequest request;
            request.title = StringById(336);
            request.prompt = StringById(336);
            request.initial = v.beats_per_minute;
            request.minimum = kMinBeatsPerMinute;
            request.maximum = kMaxBeatsPerMinute;
            if (std::optional<double> bpm = desktop.AskNumber(request)) {
                grid.SetBeatsPerMinute(*bpm);
                chosen = true;
            }
        } else if (id == 337 || id == 338 || id == 339) {
            Menu menu;
            if (id == 337) {
                for (int n = kMinUnitsPerBar; n <= kMaxUnitsPerBar; ++n)
                    menu.AddCommand(n, std::to_string(n), n == v.units_per_bar);
            } else if (id == 338) {
                for (int n : kUnitSizes)
                    menu.AddCommand(n, std::to_string(n), n == v.unit_size);
            } else {
                for (const QuantizeMode& mode : kQuantizeModes)
                    menu.AddCommand(mode.id, StringById(mode.id), mode.id == v.quantize);
            }
            const int choice = desktop.ShowPopupMenu(menu);
            // Zero means the menu was dismissed, and CanChoose turns away any other answer the
            // menu cannot give.
            if (choice && menu.CanChoose(choice)) {
                if (id == 337)
                    grid.SetUnitsPerBar(choice);
                else if (id == 338)
                    grid.SetUnitSize(choice);
                else
                    grid.SetQuantize(choice);
                chosen = true;
            }
        }
        if (chosen)
            MusicTimeChange(root);
    }
    if (!chosen)
        return 0;
    // The grid tells its owner it changed, so that the owner redraws.
    ResultFlags flags = 0;
    root.Command(workspace_.window(), kIdsTempoChanged, &flags);
    return flags | kResultChanged;
}

// Asks for a new strip start or end in seconds, from 0 to 24 hours, starting from its current
// value.
ResultFlags TimelineInput::MakeTimePress(int id) {
    Clip& root = workspace_.root();
    ClipHeader& h = root.header();
    NumberEntryRequest request;
    request.title = StringById(id);
    request.prompt = StringById(id);
    request.initial = (id == 351 ? h.make_start : h.make_end) / 1000.0;
    request.minimum = 0;
    request.maximum = 24.0 * 3600;
    std::optional<double> seconds = CurrentDesktop().AskNumber(request);
    if (!seconds)
        return 0;
    const int t = ToTime(*seconds);
    EditScope edit(root);
    // The limits match the drag: the start stays at least kMinClipLength before the end, and the
    // end at least that far after the start. An entry by hand also turns off the strip's
    // auto-adjust.
    if (id == 351)
        h.make_start = std::clamp(t, 0, std::max(0, h.make_end - kMinClipLength));
    else
        h.make_end = std::max(t, h.make_start + kMinClipLength);
    h.auto_adjust_make_strip = 0;
    return kResultChanged;
}

// Returns false for ids it does not know, so that RunMenuChoice can pass them on. The
// arrangement's length counts as at least 1 ms.
bool TimelineInput::ViewCommand(int id, Clip* clip) {
    Clip& root = workspace_.root();
    ClipHeader& h = root.header();
    ArrangementView& view = root.view();
    const int length = std::max(1, root.GetLength());
    const TimeRange range = ViewRange(root);
    const int span = range.end - range.start;
    EditScope edit(root);
    switch (id) {
    case kZoomIn:
    case kZoomOut: {
        // Zooming in halves the span down to kMinViewSpan, and zooming out doubles it; a span at
        // or past the length shows the whole arrangement.
        const int wanted = id == kZoomIn ? std::max(kMinViewSpan, span / 2)
                                         : SaturatedTime(std::int64_t{span} * 2);
        if (wanted >= length) {
            h.view_start = 0;
            h.view_span = length;
            return true;
        }
        // Round the time cursor, as the view keeps it while the time moves.
        h.view_span = wanted;
        // With the time at 9000 and a wanted span of 4000 on a 20000 ms arrangement, the view
        // starts at 7000.
        h.view_start = std::clamp(root.time() - wanted / 2, 0, length - wanted);
        return true;
    }
    case kLanesTaller:
    case kLanesLower:
        // The lane height steps by kLaneStep within its limits.
        view.lane_height = std::clamp(view.lane_height + (id == kLanesTaller ? kLaneStep : -kLaneStep),
                                      kMinLaneHeight, kMaxLaneHeight);
        return true;
    case kFull:
    case kIdsFullView:
        h.view_start = 0;
        h.view_span = length;
        state_.lane_scroll = 0;
        return true;
    // Fits the view to the clip: its length across, its start clamped into the arrangement, lanes
    // as tall as the lane area, and the lanes scrolled to the clip's track.
    case kIdsViewItemOnly: {
        if (!clip)
            return false;
        h.view_span = std::max(1, clip->GetLength());
        h.view_start = std::clamp(clip->GetStart(), root.GetStart(), std::max(root.GetStart(), root.End() - 1));
        const TimelineGeometry g = Geometry();
        view.lane_height = std::clamp(g.lanes.height(), kMinLaneHeight, kMaxLaneHeight);
        state_.lane_scroll = std::max(0, clip->header().track) * view.lane_height;
        return true;
    }
    default:
        return false;
    }
}

ResultFlags TimelineInput::RightPress(MainWindow* window, const TimelineHit& hit) {
    Clip& root = workspace_.root();
    switch (hit.part) {
    case TimelinePart::kClipInfo:
    case TimelinePart::kClipAudioMute:
    case TimelinePart::kClipVideoMute:
        return InfoBoxPress(window, hit);
    case TimelinePart::kClip:
    case TimelinePart::kClipLeftGrip:
    case TimelinePart::kClipRightGrip: {
        Clip& clip = *hit.clip;
        // A clip of the selection keeps the selection; another becomes it.
        const auto& selection = root.selection();
        if (std::find(selection.begin(), selection.end(), &clip) == selection.end())
            SelectTimelineClip(root, clip, false);
        else {
            EditScope edit(root);
            root.set_current_clip(&clip);
        }
        // The redraw is asked for before the menu opens.
        root.HandleResult(kResultRedraw);
        const int choice = ShowPopupMenu(ClipMenu(root, clip));
        // A dismissed menu returns 0 and does nothing.
        return choice ? RunMenuChoice(window, choice, &clip) : 0;
    }
    case TimelinePart::kLane:
    case TimelinePart::kLaneHead: {
        PopupMenuList menu;
        menu.AddMenuItem(kIdsImport);
        menu.AddMenuItem(kIdsNewMediaClip);
        menu.AddMenuItem(kMenuSeparator);
        menu.AddMenuItem(kIdsFullView);
        const int choice = ShowPopupMenu(menu);
        return choice ? RunMenuChoice(window, choice, nullptr) : 0;
    }
    default:
        return 0;
    }
}

// View commands are tried first, the mutes and envelope views are handled here, and every other id
// goes to the workspace's menu command.
ResultFlags TimelineInput::RunMenuChoice(MainWindow* window, int id, Clip* clip) {
    Clip& root = workspace_.root();
    if (ViewCommand(id, clip))
        return kResultRedraw;
    switch (id) {
    case kIdsMuteAudio:
    case kIdsMuteVideo: {
        // The lane menu passes no clip, so the current clip is used.
        Clip* target = clip ? clip : root.current_clip();
        if (!target)
            return 0;
        TimelineHit hit;
        hit.part = id == kIdsMuteAudio ? TimelinePart::kClipAudioMute : TimelinePart::kClipVideoMute;
        hit.clip = target;
        return InfoBoxPress(window, hit);
    }
    case kEnvelopeOpacities:
    case kEnvelopeVolumes: {
        EditScope edit(root);
        // Choosing the envelope already on show turns it off (0); any other choice switches to it.
        root.view().envelope_view = root.view().envelope_view == id ? 0 : id;
        return kResultRedraw;
    }
    default:
        // The clip and project commands (track moves, Duplicate, Split,
        // Delete, Play, the audio master, the envelope commands, the File
        // menu) act on the current clip, which the press made this one.
        return workspace_.MenuCommand(window, id);
    }
}

ResultFlags TimelineInput::Drop(MainWindow*, WParam wparam, const TimelineHit& hit) {
    // The dropped files arrive as a pointer passed in wparam.
    const auto* dropped = reinterpret_cast<const DroppedFiles*>(wparam);
    if (!dropped || dropped->paths.empty())
        return 0;
    Clip& root = workspace_.root();
    // Files are laid end to end from the snapped drop time, starting on the lane under the point,
    // clamped between 0 and the used-track count.
    int t = std::max(0, root.tempo_grid().SnapTime(hit.time));
    const int lane = std::clamp(hit.track, 0, UsedTracks(root));
    Clip* last = nullptr;
    {
        // Jobs are held for the whole drop.
        EditScope edit(root, EditScope::kHoldJobs);
        for (const std::string& path : dropped->paths) {
            // Placing stops once the arrangement holds kMaxChildClips clips.
            if (root.clip_count() >= kMaxChildClips)
                break;
            auto clip = std::make_unique<Clip>(root.frame(), root.engine());
            if (!OpenMedia(*clip, path)) {
                // A file that does not open is named in the status line and skipped, and the next
                // file takes its place in time.
                ShowStatusMessage(StringById(14) + ": " + path + " ?");
                continue;
            }
            // A clip with media takes its duration, at least kMinClipLength; one without media
            // takes the default item length.
            const int length = clip->media() ? std::max(kMinClipLength, clip->media()->duration_ms())
                                              : kDefaultItemLength;
            clip->SetRange(t, length);
            // The lane under the drop point, else the first free one below.
            int track = lane;
            // Searches down from the drop lane for the first lane where the span is free; there is
            // no upper limit on that lane.
            while (!TimelineSpanIsFree(root, nullptr, track, t, length))
                ++track;
            clip->header().track = track;
            Clip* placed = root.AppendClip(std::move(clip));
            // When the arrangement does not take the clip, the remaining files are not placed.
            if (!placed)
                break;
            placed->Apply();
            SelectTimelineClip(root, *placed, false);
            last = placed;
            // The next file starts where this one ends: two 5000 ms files dropped at 2000 land at
            // 2000 and 7000.
            t = SaturatedTime(std::int64_t{t} + length);
        }
        // Once at least one clip is placed, the music time, the arrangement's fit and the global
        // time are brought up to date in a single pass.
        if (last) {
            MusicTimeChange(root);
            FitArrangement(root);
            root.MoveGlobalTime(0);
        }
    }
    // kResultChanged only when a clip was placed; otherwise just a redraw.
    return last ? kResultChanged : kResultRedraw;
}

} // namespace vellum
