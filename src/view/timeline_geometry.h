#pragma once
// Where everything of the time line lies: one function lays the region out
// from its rectangle, the root's view values and the view state, and both the
// painter and the pointer's hit tests work from what it answers, so what is
// drawn and what a press finds cannot disagree.
//
//   +--------+----------------------------------------------------+---+
//   | tempo field strip      make start .. end          zoom buttons  |  header
//   | time   | top ruler (seconds, locators, cursor head)          |   |
//   | Make   | make strip  [490|=========================|491]     |   |
//   | Lane 1 | [clip][clip]                                       | s |
//   | Lane 2 |       [clip.......]                                | l |  lanes
//   |        | (one empty lane to drop or drag onto)              |   |
//   | [i][A][V] current clip  (picture at its time)                 |  selected
//   | [i][A][V] another selected clip                               |  clips
//   |        | bottom ruler                                       |   |
//   |        | [=== scroller ===]                                 |   |
//   +--------+----------------------------------------------------+---+

#include <array>
#include <cstdint>

#include "platform/geometry.h"

namespace vellum {

class Clip;

// What the interface thread keeps for the time line between paints.
struct TimelineState {
    Rect area;            // the region as last painted
    int lane_scroll = 0;  // pixels of lanes scrolled off the top
    // What the pointer rests on, lit up a little: a clip, or a control's id.
    const Clip* hover_clip = nullptr;
    int hover_id = 0;
};

// The time range the lanes show: the root's view start and span, or the
// whole arrangement while no span is set.
struct TimeRange {
    int start = 0;
    int end = 0;
};
TimeRange ViewRange(const Clip& root);

// The one mapping between times and columns. A time is clamped into the
// range first; an empty range or rectangle maps every time to `left`.
int TimeToX(int t, int start, int end, int left, int right);
// The time at a column: the inverse of TimeToX, clamped into the range.
int XToTime(int x, int start, int end, int left, int right);

inline constexpr int kTempoFieldCount = 5;
// The tempo grid's field ids in strip order and their width weights.
inline constexpr int kTempoFieldIds[kTempoFieldCount] = {336, 337, 635, 338, 339};
inline constexpr int kTempoFieldWeights[kTempoFieldCount] = {10, 5, 1, 5, 10};
// The field rectangles of the strip over `strip`.
std::array<Rect, kTempoFieldCount> TempoFieldRects(const Rect& strip);

inline constexpr int kZoomButtonCount = 5;
inline constexpr int kZoomButtonIds[kZoomButtonCount] = {505, 506, 507, 508, 509};

struct TimelineGeometry {
    Rect area;
    Rect header;        // the row above the rulers
    Rect tempo_strip;   // the tempo grid's five fields
    std::array<Rect, kTempoFieldCount> tempo_fields{};
    Rect make_times;    // "Make 1.000 - 9.000" (351 / 352)
    Rect make_start_time;
    Rect make_end_time;
    std::array<Rect, kZoomButtonCount> zoom{};
    Rect heads;         // the column of lane names left of the lanes
    Rect time_display;  // the current time, left of the top ruler
    Rect top_ruler;     // 383
    Rect make_strip;    // 350
    Rect lanes;         // 353: the clip lanes, clipped
    Rect selected_rows; // the rows of the selected clips under the lanes; empty: none selected
    Rect bottom_ruler;  // 330
    Rect scroller;      // 355: the view across the arrangement
    Rect slider;        // 354: the lanes scrolled up and down
    int lane_height = 40;
    int lane_count = 1; // tracks in use plus one empty lane
    int lane_scroll = 0;
    TimeRange range;    // the times across the lanes' width
    int arrangement_length = 0;

    int TimeX(int t) const { return TimeToX(t, range.start, range.end, lanes.left, lanes.right); }
    int XTime(int x) const { return XToTime(x, range.start, range.end, lanes.left, lanes.right); }
    // The lane's full band (it may lie partly outside `lanes`).
    Rect LaneRect(int track) const;
    // The lane under a row; may be past the last lane.
    int LaneAt(int y) const;
};

TimelineGeometry ComputeTimelineGeometry(const Rect& area, const Clip& root,
                                         const TimelineState& state);

// A clip's strip and its parts. The strip is empty when the clip lies
// outside the view.
struct ClipStripGeometry {
    Rect strip;       // the whole strip (not clipped to the lanes)
    Rect body;        // inside the border
    Rect info;        // "i": the clip's information (367)
    Rect audio_mute;  // "A" (368)
    Rect video_mute;  // "V" (369)
    Rect thumbnail;   // the media frame at the clip's start
    Rect name;        // the name's box
    Rect left_grip;   // 495, on the current clip
    Rect right_grip;  // 496
};

// `info_boxes`: whether the view shows clip info and mutes.
ClipStripGeometry ClipStrip(const TimelineGeometry& geometry, const Clip& clip, bool info_boxes,
                            bool with_thumbnail);

// The make strip's handles (490 start, 491 end) and the bar between.
struct MakeStripGeometry {
    Rect bar;
    Rect start_handle;
    Rect end_handle;
};
MakeStripGeometry MakeStrip(const TimelineGeometry& geometry, const Clip& root);

// The scroller's thumb and the slider's thumb.
Rect ScrollerThumb(const TimelineGeometry& geometry);
Rect SliderThumb(const TimelineGeometry& geometry);
// The pixels of lanes beyond the visible ones (0 when all fit).
int MaxLaneScroll(const TimelineGeometry& geometry);

// Tracks in use: max(track) + 1 over the children, 0 when empty.
int UsedTracks(const Clip& arrangement);

// --- Colours of the selection (the colour coding of the clip rows) ---
// 621 for the current clip, 622 for a clip of the extended selection, 623
// otherwise.
int SelectionColorId(const Clip& arrangement, const Clip& clip);
// The colour halfway to white, as the detail area draws it.
constexpr ColorRef LightenHalf(ColorRef c) {
    return static_cast<ColorRef>(((static_cast<uint32_t>(c) & 0xFEFEFEu) + 0xFEFEFEu) / 2);
}

// Geometry constants the painter and the tests share.
inline constexpr int kTimelineHeaderHeight = 28;
inline constexpr int kRulerHeight = 20;
inline constexpr int kBottomRulerHeight = 16;
inline constexpr int kMakeStripHeight = 14;
inline constexpr int kScrollerHeight = 12;
inline constexpr int kSliderWidth = 12;
inline constexpr int kLaneHeadWidth = 88;
inline constexpr int kGripWidth = 6;
inline constexpr int kMakeHandleWidth = 7;
inline constexpr int kInfoBoxSize = 13;
inline constexpr int kMinLaneHeight = 18;
inline constexpr int kMaxLaneHeight = 160;
inline constexpr int kSelectedRowHeight = 18;
inline constexpr int kMaxSelectedRows = 3;

} // namespace vellum
