/*
 * Finds what lies under a point of the time line by testing the rectangles of a TimelineGeometry
 * in a fixed order: tempo fields, zoom buttons, make time boxes, time display and rulers, then the
 * make strip with its handles, the scroller, the slider, the lane heads and the clips in the
 * lanes. The first region that contains the point decides the part and its control id. Clip strips
 * are rebuilt with ClipStrip from the same info-box preference and thumbnail flag the painter
 * uses, so a hit matches what is drawn. HelpTopicFor then turns a hit into a help topic.
 */
#include "view/timeline_hit.h"

#include "prefs/preferences.h"
#include "project/clip.h"

namespace vellum {

namespace {

constexpr int kIdsShowClipInfoInArrangement = 486;

constexpr int kTopicCurrentClip = 384;
constexpr int kTopicClipRectangle = 385;
constexpr int kTopicArrangementWindow = 353;

// The parts of one strip under the point, or kNone.
TimelinePart StripPartAt(const ClipStripGeometry& s, bool current, int x, int y) {
    // The boxes are tested before the grips, so a point in both reports the box; grips count only
    // for the current clip, the one the painter draws them on.
    if (!s.strip.contains(x, y))
        return TimelinePart::kNone;
    if (s.info.contains(x, y))
        return TimelinePart::kClipInfo;
    if (s.audio_mute.contains(x, y))
        return TimelinePart::kClipAudioMute;
    if (s.video_mute.contains(x, y))
        return TimelinePart::kClipVideoMute;
    if (current && s.left_grip.contains(x, y))
        return TimelinePart::kClipLeftGrip;
    if (current && s.right_grip.contains(x, y))
        return TimelinePart::kClipRightGrip;
    return TimelinePart::kClip;
}

int IdOfStripPart(TimelinePart part, bool current) {
    switch (part) {
    case TimelinePart::kClipInfo: return 367;
    case TimelinePart::kClipAudioMute: return 368;
    case TimelinePart::kClipVideoMute: return 369;
    case TimelinePart::kClipLeftGrip: return 495;
    case TimelinePart::kClipRightGrip: return 496;
    // Every other strip part, including the plain strip, takes the clip topic for a current or a
    // non-current clip.
    default: return current ? kTopicCurrentClip : kTopicClipRectangle;
    }
}

} // namespace

bool ShowsClipInfoBoxes() {
    return Preferences().LayoutFlag(kIdsShowClipInfoInArrangement);
}

TimelineHit HitTestTimeline(const TimelineGeometry& g, Clip& root, int x, int y) {
    TimelineHit hit;
    // Set before the area test, so even a miss carries the time under the column, clamped into the
    // range.
    hit.time = g.XTime(x);
    if (!g.area.contains(x, y))
        return hit;
    for (int k = 0; k < kTempoFieldCount; ++k)
        if (g.tempo_fields[k].contains(x, y)) {
            hit.part = TimelinePart::kTempoField;
            hit.id = kTempoFieldIds[k];
            return hit;
        }
    for (int k = 0; k < kZoomButtonCount; ++k)
        if (g.zoom[k].contains(x, y)) {
            hit.part = TimelinePart::kZoomButton;
            hit.id = kZoomButtonIds[k];
            return hit;
        }
    // The fields and rulers, each one part with the id of its control.
    const struct {
        const Rect& area;
        TimelinePart part;
        int id;
    } fields[] = {
        {g.make_start_time, TimelinePart::kMakeStartTime, 351},
        {g.make_end_time, TimelinePart::kMakeEndTime, 352},
        {g.time_display, TimelinePart::kTimeDisplay, 346},
        {g.top_ruler, TimelinePart::kTopRuler, 383},
        {g.bottom_ruler, TimelinePart::kBottomRuler, 330},
    };
    for (const auto& field : fields)
        if (field.area.contains(x, y)) {
            hit.part = field.part;
            hit.id = field.id;
            return hit;
        }
    if (g.make_strip.contains(x, y)) {
        const MakeStripGeometry m = MakeStrip(g, root);
        // The handles may overlap on a short strip: the nearer end wins.
        const bool on_start = m.start_handle.contains(x, y);
        const bool on_end = m.end_handle.contains(x, y);
        if (on_start && on_end) {
            // With x0 = 100 and x1 = 105, the handles span 100..107 and 98..105; at x = 103 the
            // distances are 3 and 2, so the end handle wins.
            const bool nearer_start = x - m.start_handle.left < m.end_handle.right - x;
            hit.part = nearer_start ? TimelinePart::kMakeStart : TimelinePart::kMakeEnd;
        } else if (on_start) {
            hit.part = TimelinePart::kMakeStart;
        } else if (on_end) {
            hit.part = TimelinePart::kMakeEnd;
        } else {
            hit.part = TimelinePart::kMakeStrip;
        }
        hit.id = hit.part == TimelinePart::kMakeStart ? 490
                 : hit.part == TimelinePart::kMakeEnd ? 491
                                                      : 350;
        return hit;
    }
    if (g.scroller.contains(x, y)) {
        const bool thumb = ScrollerThumb(g).contains(x, y);
        hit.part = thumb ? TimelinePart::kScrollerThumb : TimelinePart::kScroller;
        hit.id = 355;
        return hit;
    }
    if (g.slider.contains(x, y)) {
        const bool thumb = SliderThumb(g).contains(x, y);
        hit.part = thumb ? TimelinePart::kSliderThumb : TimelinePart::kSlider;
        hit.id = 354;
        return hit;
    }
    if (g.heads.contains(x, y)) {
        hit.part = TimelinePart::kLaneHead;
        hit.id = 353;
        // Only the lane is reported here, with no clip; the index may be -1 or past the last lane.
        hit.track = g.LaneAt(y);
        return hit;
    }
    // Points in the selected-clip rows or any other uncovered spot return kNone, carrying only the
    // time.
    if (!g.lanes.contains(x, y))
        return hit;
    hit.track = g.LaneAt(y);
    const bool boxes = ShowsClipInfoBoxes();
    // The current clip is painted last, over the others: it is tested first,
    // then the rest from the last painted back.
    Clip* current = root.current_clip();
    auto test = [&](Clip* clip) {
        const ClipStripGeometry s = ClipStrip(g, *clip, boxes, clip->has_video());
        const bool is_current = clip == current;
        const TimelinePart part = StripPartAt(s, is_current, x, y);
        if (part == TimelinePart::kNone)
            return false;
        hit.part = part;
        hit.id = IdOfStripPart(part, is_current);
        hit.clip = clip;
        return true;
    };
    // IndexOfClip confirms the current clip is a child of this root before testing it; the loop
    // below skips it, so it is not tested twice.
    if (current && root.IndexOfClip(current) >= 0 && test(current))
        return hit;
    for (int i = root.clip_count() - 1; i >= 0; --i) {
        Clip* clip = root.clip(i);
        if (clip != current && test(clip))
            return hit;
    }
    // No strip holds the point: it is empty lane, and the track stays set from above.
    hit.part = TimelinePart::kLane;
    hit.id = kTopicArrangementWindow;
    return hit;
}

int HelpTopicFor(const TimelineHit& hit) {
    switch (hit.part) {
    case TimelinePart::kNone:
        return 0;
    case TimelinePart::kClipLeftGrip:
    case TimelinePart::kClipRightGrip:
        // Grips lead to the current clip's topic, not to their own ids 495 and 496; lanes and
        // heads share the arrangement window's topic, and the rest use the hit's id.
        return kTopicCurrentClip;
    case TimelinePart::kLane:
    case TimelinePart::kLaneHead:
        return kTopicArrangementWindow;
    default:
        return hit.id;
    }
}

} // namespace vellum
