#pragma once
// What lies under a point of the time line, found from the same geometry the
// painter draws with.

#include "view/timeline_geometry.h"

namespace vellum {

class Clip;

enum class TimelinePart {
    kNone,
    kTempoField,     // id: the field's string id
    kMakeStartTime,  // 351
    kMakeEndTime,    // 352
    kZoomButton,     // id: 505..509
    kTimeDisplay,    // 346
    kTopRuler,       // 383
    kBottomRuler,    // 330
    kMakeStrip,      // 350, between the handles
    kMakeStart,      // 490
    kMakeEnd,        // 491
    kLane,           // 353: an empty part of a lane
    kLaneHead,
    kClip,           // 384 for the current clip, else 385
    kClipLeftGrip,   // 495
    kClipRightGrip,  // 496
    kClipInfo,       // 367
    kClipAudioMute,  // 368
    kClipVideoMute,  // 369
    kScroller,       // 355, beside the thumb
    kScrollerThumb,
    kSlider,         // 354, beside the thumb
    kSliderThumb,
};

struct TimelineHit {
    TimelinePart part = TimelinePart::kNone;
    int id = 0;           // the control's string id for the part
    Clip* clip = nullptr; // the clip under the point, for the clip parts
    int track = -1;       // the lane under the point in the lanes
    int time = 0;         // the time under the point's column
};

// Whether the view shows the clip-info boxes ("i", "A", "V") on the strips.
bool ShowsClipInfoBoxes();

// The topmost thing under (x, y). Clips are tested last drawn first (the
// current clip is drawn over the others).
TimelineHit HitTestTimeline(const TimelineGeometry& geometry, Clip& root, int x, int y);

// The help topic for what lies under the point (F1).
int HelpTopicFor(const TimelineHit& hit);

} // namespace vellum
