/*
 * Turns the time line's rectangle, the root clip's view values and the kept view state into one
 * TimelineGeometry, and maps times to columns and back across it. ComputeTimelineGeometry stacks
 * the header, top ruler and make strip down from the inner top edge. It pins the scroller and
 * bottom ruler to the inner bottom edge and gives the lanes what lies between, less an optional
 * band of selected-clip rows, before clamping the lane scroll. ClipStrip, MakeStrip, ScrollerThumb
 * and SliderThumb derive finer rectangles from that result, so the painter and the hit test agree
 * only while both pass them the same geometry. Most region rectangles go through Sane, so on a
 * small window they come out empty instead of inverted.
 */
#include "view/timeline_geometry.h"

#include <algorithm>
#include <cstdint>

#include "project/clip.h"
#include "view/selected_clip_rows.h"
#include "view/theme.h"

namespace vellum {

namespace {

// A rectangle whose sides may have crossed on a small window becomes empty.
Rect Sane(const Rect& r) { return r.empty() ? Rect{} : r; }

} // namespace

TimeRange ViewRange(const Clip& root) {
    const ClipHeader& h = root.header();
    TimeRange range;
    // With a span set, the sum is widened to 64 bits before SaturatedTime, so a large span cannot
    // overflow int; view_start 5000 and span 20000 give 5000..25000.
    if (h.view_span > 0) {
        range.start = h.view_start;
        range.end = SaturatedTime(std::int64_t{h.view_start} + h.view_span);
        return range;
    }
    // No span chosen yet: the whole arrangement (its view start then only
    // follows the time and means nothing).
    range.start = root.GetStart();
    // An arrangement of zero or negative length still gets kDefaultItemLength, so the range has a
    // width to divide by.
    const int length = root.GetLength() > 0 ? root.GetLength() : kDefaultItemLength;
    range.end = SaturatedTime(std::int64_t{range.start} + length);
    return range;
}

int TimeToX(int t, int start, int end, int left, int right) {
    if (start >= end || left >= right)
        return left;
    // Linear map after clamping: range 0..10000 over columns 100..600 sends time 2500 to 100 +
    // 2500 * 500 / 10000 = 225, and times outside the range pin to 100 or 600; the product runs in
    // 64 bits because time times width can exceed int.
    const std::int64_t clamped = std::clamp(t, start, end);
    const std::int64_t span = std::int64_t{end} - start;
    return left + static_cast<int>((clamped - start) * (std::int64_t{right} - left) / span);
}

int XToTime(int x, int start, int end, int left, int right) {
    if (start >= end || left >= right)
        return start;
    const std::int64_t column = std::clamp(x, left, right) - std::int64_t{left};
    const std::int64_t span = std::int64_t{end} - start;
    // Rounding the quotient up gives that first time: range 0..1000 over 300 columns turns column
    // 1 into (1000 + 299) / 300 = 4, and TimeToX(4) = 1 while TimeToX(3) = 0.
    const std::int64_t width = std::int64_t{right} - left;
    // The first time that maps to the column, so that TimeToX of the answer
    // comes back to the column.
    return SaturatedTime(start + (column * span + width - 1) / width);
}

// Each edge is the running weight sum scaled to the width, so neighbours share an edge and the
// last field ends exactly at strip.right; weights 10,5,1,5,10 (total 31) over 310 pixels give
// edges at 0, 100, 150, 160, 210 and 310.
std::array<Rect, kTempoFieldCount> TempoFieldRects(const Rect& strip) {
    std::array<Rect, kTempoFieldCount> out{};
    int total = 0;
    for (int w : kTempoFieldWeights)
        total += w;
    const std::int64_t width = strip.width();
    int before = 0;
    for (int k = 0; k < kTempoFieldCount; ++k) {
        const int left = strip.left + static_cast<int>(width * before / total);
        before += kTempoFieldWeights[k];
        const int right = strip.left + static_cast<int>(width * before / total);
        out[k] = Rect{left, strip.top, right, strip.bottom};
    }
    return out;
}

int UsedTracks(const Clip& arrangement) {
    int tracks = 0;
    for (int i = 0; i < arrangement.clip_count(); ++i)
        tracks = std::max(tracks, std::max(0, arrangement.clip(i)->header().track) + 1);
    return tracks;
}

Rect TimelineGeometry::LaneRect(int track) const {
    // Bands stack down from lanes.top and move up by the scroll: with lane height 40 and scroll
    // 30, track 1 spans lanes.top + 10 to lanes.top + 50.
    const int top = lanes.top + track * lane_height - lane_scroll;
    return Rect{lanes.left, top, lanes.right, top + lane_height};
}

int TimelineGeometry::LaneAt(int y) const {
    const int offset = y - lanes.top + lane_scroll;
    // A row above the first (scrolled) lane gives -1, and so does a zero lane height instead of
    // dividing by zero; no upper bound applies.
    if (offset < 0 || lane_height <= 0)
        return -1;
    return offset / lane_height;
}

TimelineGeometry ComputeTimelineGeometry(const Rect& area, const Clip& root,
                                         const TimelineState& state) {
    TimelineGeometry g;
    g.area = area;
    g.range = ViewRange(root);
    g.arrangement_length = root.GetLength();
    // The stored lane height is clamped to 18..160, so a bad value cannot give zero-height lanes
    // or a division by zero in LaneAt.
    g.lane_height = std::clamp(root.view().lane_height, kMinLaneHeight, kMaxLaneHeight);
    g.lane_count = UsedTracks(root) + 1;
    // An empty area, or one with no room inside its one-pixel border, returns with range, lane
    // height and lane count set but every region rectangle empty.
    if (area.empty())
        return g;
    const Rect inner{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
    if (inner.empty())
        return g;

    g.header = Sane(Rect{inner.left, inner.top, inner.right,
                         std::min(inner.bottom, inner.top + kTimelineHeaderHeight)});
    // Header controls sit 4 pixels inside the header's top and bottom, so a full 28-pixel header
    // gives them 20-pixel rows.
    const int row_top = g.header.top + 4;
    const int row_bottom = g.header.bottom - 4;
    g.tempo_strip = Sane(Rect{inner.left + theme::kGap, row_top,
                              std::min(inner.right, inner.left + theme::kGap + 300), row_bottom});
    g.tempo_fields = TempoFieldRects(g.tempo_strip);

    // The zoom buttons at the right end, the make times after the tempo strip.
    constexpr int kButton = 24, kButtonGap = 4;
    // Buttons go right to left, 24 wide with 4-pixel gaps, and 8 more pixels are skipped after
    // index 2, so the wider gap lies between index 1 and index 2; x ends left of the leftmost
    // button and bounds the make times.
    int x = inner.right - theme::kGap;
    for (int k = kZoomButtonCount - 1; k >= 0; --k) {
        g.zoom[k] = Sane(Rect{std::max(inner.left, x - kButton), row_top, x, row_bottom});
        x -= kButton + kButtonGap;
        if (k == 2)
            x -= kButtonGap * 2; // the vertical pair and "F" stand apart
    }
    const int times_left = g.tempo_strip.right + theme::kGap * 2;
    // The label before the times has room for its German word too.
    constexpr int kTimeBox = 64, kMakeLabel = 64;
    g.make_times = Sane(Rect{times_left, row_top,
                             std::min(x, times_left + kMakeLabel + 2 * kTimeBox + 16), row_bottom});
    g.make_start_time = Sane(Rect{times_left + kMakeLabel, row_top,
                                  times_left + kMakeLabel + kTimeBox, row_bottom});
    g.make_end_time = Sane(Rect{g.make_start_time.right + 16, row_top,
                                g.make_start_time.right + 16 + kTimeBox, row_bottom});
    // When the make area is empty or too narrow for both time boxes, both boxes are cleared; the
    // header then paints no pair and the hit test finds neither.
    if (g.make_times.empty() || g.make_end_time.right > g.make_times.right) {
        g.make_start_time = g.make_end_time = Rect{};
    }

    // The heads column takes 88 pixels on the left and the slider 12 on the right, clamped so
    // content_left never passes content_right on a narrow area.
    const int content_left = std::min(inner.right, inner.left + kLaneHeadWidth);
    const int content_right = std::max(content_left, inner.right - kSliderWidth);
    int y = g.header.bottom;
    // Each band from the header down is cut at inner.bottom, so on a short area the later bands
    // shrink to nothing instead of running below it.
    g.top_ruler = Sane(Rect{content_left, y, content_right, std::min(inner.bottom, y + kRulerHeight)});
    g.time_display = Sane(Rect{inner.left, y, content_left, g.top_ruler.bottom});
    y = std::min(inner.bottom, y + kRulerHeight);
    g.make_strip = Sane(Rect{content_left, y, content_right, std::min(inner.bottom, y + kMakeStripHeight)});
    y = std::min(inner.bottom, y + kMakeStripHeight);
    // The scroller and bottom ruler hang from the bottom but never rise above y, so on a short
    // area the lanes shrink to zero height before these bands overlap the ones above.
    const int scroller_top = std::max(y, inner.bottom - kScrollerHeight);
    const int bottom_ruler_top = std::max(y, scroller_top - kBottomRulerHeight);
    g.scroller = Sane(Rect{content_left, scroller_top, content_right, inner.bottom});
    g.bottom_ruler = Sane(Rect{content_left, bottom_ruler_top, content_right, scroller_top});
    // The selected clips' rows sit under the lanes while the lanes keep room
    // for two lanes.
    int lanes_bottom = bottom_ruler_top;
    const int rows = std::min<int>(kMaxSelectedRows, static_cast<int>(SelectedClips(root).size()));
    const int band = rows * kSelectedRowHeight;
    // With lane height 40, three rows of 18 need 54 + 80 = 134 pixels between y and the bottom
    // ruler; with less, selected_rows stays empty and the lanes keep the space.
    if (rows > 0 && bottom_ruler_top - band - y >= 2 * g.lane_height) {
        lanes_bottom = bottom_ruler_top - band;
        // This band starts at inner.left, running under the heads column as well as the lanes.
        g.selected_rows = Rect{inner.left, lanes_bottom, content_right, bottom_ruler_top};
    }
    g.lanes = Sane(Rect{content_left, y, content_right, lanes_bottom});
    g.heads = Sane(Rect{inner.left, y, content_left, lanes_bottom});
    g.slider = Sane(Rect{content_right, y, inner.right, lanes_bottom});

    g.lane_scroll = 0;
    // Clamped only now because MaxLaneScroll reads the finished lanes height and lane count.
    g.lane_scroll = std::clamp(state.lane_scroll, 0, MaxLaneScroll(g));
    return g;
}

int MaxLaneScroll(const TimelineGeometry& g) {
    // Four lanes of 40 in a 100-pixel lanes rectangle allow 160 - 100 = 60 pixels of scroll.
    return std::max(0, g.lane_count * g.lane_height - g.lanes.height());
}

ClipStripGeometry ClipStrip(const TimelineGeometry& g, const Clip& clip, bool info_boxes,
                            bool with_thumbnail) {
    ClipStripGeometry s;
    const int start = clip.GetStart();
    const int end = clip.End();
    // Clips wholly before or after the range, and every clip while the lanes are empty, give an
    // all-empty result that the painter and hit test skip.
    if (g.lanes.empty() || end <= g.range.start || start >= g.range.end)
        return s;
    const Rect lane = g.LaneRect(std::max(0, clip.header().track));
    const int x0 = g.TimeX(start);
    // At least 2 pixels wide, so a very short clip stays visible and can be hit.
    const int x1 = std::max(g.TimeX(end), x0 + 2);
    s.strip = Rect{x0, lane.top + 2, x1, lane.bottom - 2};
    if (s.strip.empty())
        return ClipStripGeometry{};
    s.body = Sane(Rect{s.strip.left + 1, s.strip.top + 1, s.strip.right - 1, s.strip.bottom - 1});

    // Grips at the ends the view shows; a third of a narrow strip each.
    const int grip = std::max(1, std::min(kGripWidth, s.strip.width() / 3));
    if (start >= g.range.start)
        s.left_grip = Rect{s.strip.left, s.strip.top, s.strip.left + grip, s.strip.bottom};
    if (end <= g.range.end)
        s.right_grip = Rect{s.strip.right - grip, s.strip.top, s.strip.right, s.strip.bottom};

    // Inside: the thumbnail at the left, then the info boxes and the name on
    // the top line.
    // Clear of the grips, which the current clip shows at its ends.
    int left = s.body.left + kGripWidth;
    const int right = s.body.right - kGripWidth;
    // Height is the body less 2 and width four thirds of that: a 34-pixel body gives a 42x32
    // thumbnail, placed only if 42 + 24 = 66 pixels remain between the insets.
    if (with_thumbnail && s.body.height() >= 16) {
        const int h = s.body.height() - 2;
        const int w = h * 4 / 3;
        if (right - left >= w + 24) {
            s.thumbnail = Rect{left, s.body.top + 1, left + w, s.body.top + 1 + h};
            left = s.thumbnail.right + 4;
        }
    }
    // Below the selection's colour band along the top.
    const int line_top = s.body.top + 3;
    const int line_bottom = std::min(s.body.bottom, line_top + 16);
    // Three 13-pixel boxes with 2-pixel gaps need 45 pixels; they are centred on the 16-pixel line
    // (13 tall leaves 1 pixel above), and the name starts 2 pixels past the last gap.
    if (info_boxes && right - left >= 3 * (kInfoBoxSize + 2)) {
        const int box_top = line_top + (line_bottom - line_top - kInfoBoxSize) / 2;
        Rect* boxes[] = {&s.info, &s.audio_mute, &s.video_mute};
        for (Rect* box : boxes) {
            *box = Rect{left, box_top, left + kInfoBoxSize, box_top + kInfoBoxSize};
            left += kInfoBoxSize + 2;
        }
        left += 2;
    }
    // Sane empties the name box when the thumbnail and boxes leave no width.
    s.name = Sane(Rect{left, line_top, right, line_bottom});
    return s;
}

MakeStripGeometry MakeStrip(const TimelineGeometry& g, const Clip& root) {
    MakeStripGeometry m;
    if (g.make_strip.empty())
        return m;
    const ClipHeader& h = root.header();
    // Mapped across the make strip's columns, which match the lanes' columns because both span
    // content_left..content_right; make times outside the range pin to the strip edges.
    const int x0 = TimeToX(h.make_start, g.range.start, g.range.end, g.make_strip.left, g.make_strip.right);
    const int x1 = TimeToX(h.make_end, g.range.start, g.range.end, g.make_strip.left, g.make_strip.right);
    // If make_end maps left of make_start, the bar shrinks to one pixel at x0.
    m.bar = Rect{x0, g.make_strip.top + 2, std::max(x1, x0 + 1), g.make_strip.bottom - 2};
    // A handle exists only while its time lies inside the range; the start handle reaches right of
    // x0 and the end handle left of x1, both inside the bar's ends.
    if (h.make_start >= g.range.start && h.make_start <= g.range.end)
        m.start_handle = Rect{x0, g.make_strip.top, x0 + kMakeHandleWidth, g.make_strip.bottom};
    if (h.make_end >= g.range.start && h.make_end <= g.range.end)
        m.end_handle = Rect{x1 - kMakeHandleWidth, g.make_strip.top, x1, g.make_strip.bottom};
    return m;
}

Rect ScrollerThumb(const TimelineGeometry& g) {
    const Rect& track = g.scroller;
    if (track.empty())
        return Rect{};
    // The whole is the larger of the arrangement length and the range end, at least 1: length
    // 60000 with range 15000..30000 on a 400-pixel track puts the thumb 100 pixels in and makes it
    // 100 wide.
    const std::int64_t total = std::max<std::int64_t>(
        {g.arrangement_length, g.range.end, std::int64_t{1}});
    const std::int64_t w = track.width();
    const std::int64_t span = std::int64_t{g.range.end} - g.range.start;
    int left = track.left + static_cast<int>(std::clamp<std::int64_t>(g.range.start, 0, total) * w / total);
    // At least 16 pixels wide, then pushed back so it stays inside the track.
    int width = static_cast<int>(std::clamp<std::int64_t>(span * w / total, 16, w));
    left = std::clamp(left, track.left, track.right - width);
    return Rect{left, track.top + 2, left + width, track.bottom - 2};
}

Rect SliderThumb(const TimelineGeometry& g) {
    const Rect& track = g.slider;
    if (track.empty())
        return Rect{};
    const std::int64_t total = std::int64_t{g.lane_count} * g.lane_height;
    const std::int64_t h = track.height();
    // With every lane visible, the thumb fills the track, leaving nothing to drag.
    if (total <= g.lanes.height() || total <= 0)
        return Rect{track.left + 2, track.top, track.right - 2, track.bottom};
    // The slider track spans the lanes' rows, so h equals the lanes height: lanes 100 tall with 4
    // lanes of 40 give a 100 * 100 / 160 = 62-pixel thumb, and scroll 60 puts its top 37 down.
    const int height = static_cast<int>(std::clamp<std::int64_t>(g.lanes.height() * h / total, 16, h));
    int top = track.top + static_cast<int>(g.lane_scroll * h / total);
    top = std::clamp(top, track.top, track.bottom - height);
    return Rect{track.left + 2, top, track.right - 2, top + height};
}

int SelectionColorId(const Clip& arrangement, const Clip& clip) {
    // Tested before the selection list, so a current clip that is also selected still gets 621.
    if (arrangement.current_clip() == &clip)
        return 621;
    const auto& selection = arrangement.selection();
    if (std::find(selection.begin(), selection.end(), &clip) != selection.end())
        return 622;
    return 623;
}

} // namespace vellum
