/*
 * Tests the timeline view: how times map to pixel columns and back, the ruler's second lines, how
 * selection colours are chosen and lightened, hit testing of the timeline's regions and clips, the
 * painted picture, and the band of selected-clip rows. Each fixture builds a root Clip with child
 * clips through AddClip and computes a TimelineGeometry with ComputeTimelineGeometry. Tests then
 * either hit-test points with HitTestTimeline or paint onto a Surface and read pixels back through
 * SurfaceLock. Painted() turns a ColorRef into the value a surface actually stores, so pixel
 * comparisons don't depend on channel order. Tests that change a global layout option save its
 * number first and restore it afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "view/ruler.h"
#include "view/timeline_geometry.h"
#include "view/timeline_hit.h"
#include "view/theme.h"
#include "view/workspace_view.h"

namespace vellum {
namespace {

// --- Times and columns ---------------------------------------------------------

struct MapCase {
    // A time t, the time range [start, end], the column range [left, right], and the column x that
    // TimeToX is expected to return.
    int t, start, end, left, right, x;
};

TEST(TimelineMapping, TimesMapToColumnsClampedIntoTheRange) {
    // Worked case: {5000, 0, 10000, 100, 1100} is half of the range, and half of 1000 columns is
    // 500, so x is 100 + 500 = 600. In {99, 0, 10000, 0, 100} each column is 100 ms, and 99 / 100
    // truncates to 0. The INT32 rows need a range wider than int can hold, so TimeToX must not
    // overflow int.
    const MapCase cases[] = {
        {0, 0, 10000, 100, 1100, 100},       // the start at the left edge
        {10000, 0, 10000, 100, 1100, 1100},  // the end at the right edge
        {5000, 0, 10000, 100, 1100, 600},
        {2500, 2000, 3000, 0, 1000, 500},    // zoomed in: 1 ms per pixel
        {1999, 2000, 3000, 0, 1000, 0},      // before the range: clamped
        {9999, 2000, 3000, 0, 1000, 1000},   // after it
        {-500, 0, 10000, 0, 100, 0},
        {99, 0, 10000, 0, 100, 0},           // 100 ms per pixel, truncated
        {100, 0, 10000, 0, 100, 1},
        {7, 5, 5, 30, 90, 30},               // an empty range maps to the left
        {7, 9, 5, 30, 90, 30},               // so does a reversed one
        {7, 0, 10, 40, 40, 40},              // and an empty width
        {INT32_MAX, INT32_MIN, INT32_MAX, 0, 2000, 2000}, // no overflow at the ends
        {0, INT32_MIN, INT32_MAX, 0, 2000, 1000},
    };
    // Each failure prints the whole case, so a wrong row can be found in the table.
    for (const MapCase& c : cases)
        EXPECT_EQ(TimeToX(c.t, c.start, c.end, c.left, c.right), c.x)
            << c.t << " in [" << c.start << ", " << c.end << "] over [" << c.left << ", " << c.right << ")";
}

// Round trip: every column in [left, right], both ends included, gives a time that TimeToX maps
// back to that column. These times also rise strictly, so no two columns share a time.
TEST(TimelineMapping, EveryColumnGivesATimeThatMapsBackToIt) {
    struct Zoom {
        int start, end, left, right;
    };
    // From the whole of a long arrangement down to one millisecond a column.
    const Zoom zooms[] = {{0, 3600000, 88, 1268}, {0, 10000, 88, 1268}, {4000, 5180, 0, 1180},
                          {123, 4567, 10, 333}, {0, 1000, 0, 1000}};
    for (const Zoom& z : zooms) {
        // Starts at INT32_MIN so the first column's time always passes the strictly-greater check.
        int last = INT32_MIN;
        for (int x = z.left; x <= z.right; ++x) {
            const int t = XToTime(x, z.start, z.end, z.left, z.right);
            EXPECT_EQ(TimeToX(t, z.start, z.end, z.left, z.right), x) << "column " << x;
            EXPECT_GT(t, last);
            last = t;
        }
        // Outside the columns the times stay at the range's ends.
        EXPECT_EQ(XToTime(z.left - 50, z.start, z.end, z.left, z.right), z.start);
        EXPECT_EQ(XToTime(z.right + 50, z.start, z.end, z.left, z.right), z.end);
    }
}

TEST(TimelineMapping, TheViewIsTheWholeArrangementUntilASpanIsSet) {
    // A root clip built with all three constructor arguments null, as every root in these tests
    // is.
    Clip root(nullptr, nullptr, nullptr);
    root.SetRange(0, 6000);
    // The model moves the view start with the time while no span is set;
    // the view still shows everything.
    root.header().view_start = 2500;
    root.header().view_span = 0;
    // With view_span 0, ViewRange ignores view_start and gives the whole 0..6000.
    EXPECT_EQ(ViewRange(root).start, 0);
    EXPECT_EQ(ViewRange(root).end, 6000);
    // With a span set, the view starts at view_start and is span long: 2500 + 2000 = 4500.
    root.header().view_span = 2000;
    EXPECT_EQ(ViewRange(root).start, 2500);
    EXPECT_EQ(ViewRange(root).end, 4500);
}

// The 310 pixels split by weights summing to 31, which is 10 pixels a weight unit: widths 100, 50,
// 10, 50 and 100.
TEST(TempoFieldStrip, FieldsShareTheWidthByTheirWeights) {
    const auto fields = TempoFieldRects(Rect{10, 0, 320, 20});
    // 310 pixels by 10, 5, 1, 5, 10 of 31, in integer steps.
    const int edges[] = {10, 110, 160, 170, 220, 320};
    for (int k = 0; k < kTempoFieldCount; ++k) {
        EXPECT_EQ(fields[k].left, edges[k]);
        EXPECT_EQ(fields[k].right, edges[k + 1]);
        EXPECT_EQ(fields[k].height(), 20);
    }
}

// --- The ruler -------------------------------------------------------------------

constexpr ColorRef kRulerGround = 0x606060;

// Collects the columns in row y whose low 24 bits equal the complement of kRulerGround. Those are
// the pixels where the ruler inverted the ground. The mask ignores the top byte of each stored
// pixel.
std::vector<int> InvertedColumns(Surface& surface, int y) {
    std::vector<int> columns;
    // The lock is held for the whole scan of the row.
    SurfaceLock lock(surface);
    const uint32_t* row = lock.row(y);
    for (int x = 0; x < surface.width(); ++x)
        if ((row[x] & 0xFFFFFF) == (~static_cast<uint32_t>(kRulerGround) & 0xFFFFFF))
            columns.push_back(x);
    return columns;
}

// The rule itself, second by second: the oracle for the ruler's shortcut.
std::vector<int> SecondLinesByTheRule(const Rect& r, int start, int end) {
    // Worked case: 0..4000 over 200 columns. Seconds 0 to 3 fall at x 0, 50, 100 and 150. x 0 is
    // not past last + 2 (last starts at r.left), so the result is {50, 100, 150}.
    std::vector<int> lines;
    int last = r.left;
    // Visits whole seconds from start / 1000 up to, but not including, end / 1000. k is long long
    // so k * 1000 can't overflow before the cast.
    for (long long k = start / 1000; k < end / 1000; ++k) {
        const int x = TimeToX(static_cast<int>(k * 1000), start, end, r.left, r.right);
        // A line is kept only when it lies more than 2 columns past the last kept one, so kept
        // lines are at least 3 columns apart.
        if (x > last + 2) {
            lines.push_back(x);
            last = x;
        }
    }
    return lines;
}

TEST(Ruler, DrawsAnInvertedLineForEverySecondFarEnoughFromTheLast) {
    struct Case {
        Rect rect;
        int start, end;
        std::vector<int> lines;
    };
    // Worked case: 0..10000 over 20 columns is 2 pixels a second. x 2, 6, 10 and so on each sit
    // exactly 2 past the last kept line, so they are dropped. In the last row, seconds 1 and 2
    // give x 0 and 25, and 3 is never visited because end / 1000 is 3.
    const Case cases[] = {
        {{0, 0, 200, 10}, 0, 500, {}},                // under a second: no line
        {{0, 0, 200, 10}, 0, 4000, {50, 100, 150}},   // the line at the left edge is left out
        {{0, 0, 20, 10}, 0, 10000, {4, 8, 12, 16}},   // 2 pixels a second: every other one
        {{0, 0, 30, 10}, 0, 30000, {3, 6, 9, 12, 15, 18, 21, 24, 27}},
        {{0, 0, 100, 10}, 1500, 3500, {25}},          // seconds 1 (clamped to the edge) and 2; not 3
    };
    for (const Case& c : cases) {
        int columns[64];
        // RulerSecondColumns writes at most 64 columns into the buffer and returns how many lines
        // there are.
        const int n = RulerSecondColumns(c.rect, c.start, c.end, columns, 64);
        EXPECT_EQ(std::vector<int>(columns, columns + n), c.lines) << c.start << ".." << c.end;
        // Checks the oracle against the hand-written table as well, so the table itself is
        // verified.
        EXPECT_EQ(SecondLinesByTheRule(c.rect, c.start, c.end), c.lines);

        // The surface is sized to the rect's right and bottom edges, so the rect fits on it from
        // the origin.
        std::unique_ptr<Surface> surface = Surface::Create(c.rect.right, c.rect.bottom);
        ASSERT_TRUE(surface);
        {
            // The block ends the canvas's lifetime before InvertedColumns locks the surface to
            // read it.
            Canvas canvas(*surface);
            PaintRuler(canvas, c.rect, c.start, c.end, 0xFFFFFF, kRulerGround);
        }
        // The bottom row holds no label: only the lines differ from the ground.
        EXPECT_EQ(InvertedColumns(*surface, c.rect.bottom - 1), c.lines);
    }
}

TEST(Ruler, LongRangesDrawTheSameLinesAsTheRuleAndStayFast) {
    const Rect rects[] = {{0, 0, 1180, 20}, {88, 0, 1268, 20}, {0, 0, 7, 20}};
    // The ranges run from one second up to INT32_MAX milliseconds, the widest range an int can
    // hold.
    const int ranges[][2] = {{0, 86400000}, {0, INT32_MAX}, {123456, 7654321}, {999, 1001}, {0, 3000}};
    for (const Rect& r : rects)
        for (const auto& range : ranges) {
            // n may exceed the 4096 capacity, so the vector is trimmed to the smaller of the two.
            std::vector<int> columns(4096);
            const int n = RulerSecondColumns(r, range[0], range[1], columns.data(), 4096);
            columns.resize(std::min(n, 4096));
            // The rule's own loop walks every second: only for the shorter ranges.
            if (range[1] - range[0] <= 86400000) {
                EXPECT_EQ(columns, SecondLinesByTheRule(r, range[0], range[1]));
            }
            // The at-least-3-columns spacing must hold even where the oracle is skipped.
            for (size_t i = 1; i < columns.size(); ++i)
                EXPECT_GT(columns[i], columns[i - 1] + 2);
            // Lines at least 3 apart within the width bound the count. A 7-column rect, for
            // example, holds at most 3.
            EXPECT_LE(n, r.width() / 3 + 1);
        }
}

// --- Colours of the selection --------------------------------------------------------

TEST(SelectionColours, LighteningGoesHalfwayToWhitePerChannel) {
    // Each channel is halved, truncating, and 0x7F is added. So 0x80 becomes 0x40 + 0x7F = 0xBF,
    // and 0xFF becomes 0x7F + 0x7F = 0xFE.
    const ColorRef cases[][2] = {
        {0x000000, 0x7F7F7F}, {0xFFFFFF, 0xFEFEFE}, {0x0000FF, 0x7F7FFE},
        {0xFF00FF, 0xFE7FFE}, {0x00FF00, 0x7FFE7F}, {0x010101, 0x7F7F7F}, {0x808080, 0xBFBFBF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LightenHalf(c[0]), c[1]) << std::hex << c[0];
}

// Appends a child clip to root, sets its start and length and its track, and returns the pointer
// AppendClip gives back for the appended clip.
Clip* AddClip(Clip& root, int start, int length, int track) {
    Clip* clip = root.AppendClip(std::make_unique<Clip>(nullptr));
    clip->SetRange(start, length);
    clip->header().track = track;
    return clip;
}

// The current clip a, the selected b and the unselected c each get their own id: 621, 622 and 623.
TEST(SelectionColours, CurrentExtendedAndOtherClips) {
    Clip root(nullptr, nullptr, nullptr);
    Clip* a = AddClip(root, 0, 1000, 0);
    Clip* b = AddClip(root, 1000, 1000, 0);
    Clip* c = AddClip(root, 2000, 1000, 0);
    root.AddToSelection(a);
    root.AddToSelection(b);
    root.set_current_clip(a);
    EXPECT_EQ(SelectionColorId(root, *a), 621);
    EXPECT_EQ(SelectionColorId(root, *b), 622);
    EXPECT_EQ(SelectionColorId(root, *c), 623);
}

// --- Hit tests -------------------------------------------------------------------------

class TimelineHitTest : public ::testing::Test {
protected:
    // The root spans 0..10000 with a make range of 1000..9000. a (0..4000) and b (5000..8000)
    // share track 0 with a gap between them, and c (2000..4000) is on track 1. b is both current
    // and selected.
    void SetUp() override {
        root_.SetRange(0, 10000);
        root_.header().make_start = 1000;
        root_.header().make_end = 9000;
        a_ = AddClip(root_, 0, 4000, 0);
        b_ = AddClip(root_, 5000, 3000, 0);
        c_ = AddClip(root_, 2000, 2000, 1);
        root_.set_current_clip(b_);
        root_.AddToSelection(b_);
        // Preferences() is shared by every test, so option 486 is saved here and restored in
        // TearDown. The ASSERT stops the test before the option is changed.
        Option* boxes = Preferences().layout().Find(486);
        ASSERT_NE(boxes, nullptr);
        saved_boxes_ = boxes->number;
        boxes->number = 1;
        // g_ is computed once here. Tests that move clips or change view settings recompute it
        // before hit-testing.
        g_ = ComputeTimelineGeometry(area_, root_, TimelineState{});
    }
    void TearDown() override { Preferences().layout().Find(486)->number = saved_boxes_; }

    // Hit-tests against the stored g_, so it is only right while g_ matches root_.
    TimelineHit At(int x, int y) { return HitTestTimeline(g_, root_, x, y); }
    int Middle(const Rect& r) const { return r.top + r.height() / 2; }
    int Centre(const Rect& r) const { return r.left + r.width() / 2; }

    // The area starts at y 400, so every region must be offset by the area's top.
    const Rect area_{0, 400, 1100, 700};
    Clip root_{nullptr, nullptr, nullptr};
    Clip* a_ = nullptr;
    Clip* b_ = nullptr;
    Clip* c_ = nullptr;
    double saved_boxes_ = 0;
    TimelineGeometry g_;
};

// The six regions are listed from top to bottom. Each must be non-empty, lie inside the area and
// start no higher than the previous region's bottom.
TEST_F(TimelineHitTest, TheRegionsStackInsideTheAreaWithoutOverlapping) {
    const Rect parts[] = {g_.header, g_.top_ruler, g_.make_strip, g_.lanes, g_.bottom_ruler, g_.scroller};
    for (size_t i = 0; i < std::size(parts); ++i) {
        EXPECT_FALSE(parts[i].empty()) << i;
        EXPECT_EQ(Intersect(parts[i], area_), parts[i]) << i;
        if (i > 0) {
            EXPECT_GE(parts[i].top, parts[i - 1].bottom) << i;
        }
    }
    EXPECT_EQ(g_.lanes.left, g_.top_ruler.left);
    EXPECT_EQ(g_.lanes.right, g_.top_ruler.right);
    EXPECT_EQ(g_.lanes.left, g_.bottom_ruler.left);
    EXPECT_EQ(g_.lane_count, 3); // two tracks in use and one to drag onto
}

// Each strip spans exactly the columns of its clip's start and end, and sits strictly inside its
// lane vertically.
TEST_F(TimelineHitTest, ClipStripsLieWhereTheirTimesAndTracksSay) {
    for (Clip* clip : {a_, b_, c_}) {
        const ClipStripGeometry s = ClipStrip(g_, *clip, false, false);
        EXPECT_EQ(s.strip.left, g_.TimeX(clip->GetStart()));
        EXPECT_EQ(s.strip.right, g_.TimeX(clip->End()));
        const Rect lane = g_.LaneRect(clip->header().track);
        EXPECT_GT(s.strip.top, lane.top);
        EXPECT_LT(s.strip.bottom, lane.bottom);
    }
}

// Grips are reported only on the current clip b: a's left edge gives plain kClip. Make markers are
// hit 2 pixels inside their columns. Each hit also carries the help topic HelpTopicFor returns for
// it.
TEST_F(TimelineHitTest, PointsFindTheClipPartUnderThem) {
    const ClipStripGeometry sa = ClipStrip(g_, *a_, true, false);
    const ClipStripGeometry sb = ClipStrip(g_, *b_, true, false);
    const ClipStripGeometry sc = ClipStrip(g_, *c_, true, false);
    struct Case {
        int x, y;
        TimelinePart part;
        Clip* clip;
        int topic;
    };
    // TimeX(4500) falls in the gap between a, which ends at 4000, and b, which starts at 5000.
    const Case cases[] = {
        {Centre(sb.strip), sb.strip.bottom - 3, TimelinePart::kClip, b_, 384},     // the current clip
        {Centre(sa.strip), sa.strip.bottom - 3, TimelinePart::kClip, a_, 385},     // another
        {sb.strip.left + 1, Middle(sb.strip), TimelinePart::kClipLeftGrip, b_, 384},
        {sb.strip.right - 1, Middle(sb.strip), TimelinePart::kClipRightGrip, b_, 384},
        {sa.strip.left + 1, Middle(sa.strip), TimelinePart::kClip, a_, 385},       // no grips off the current clip
        {Centre(sc.info), Middle(sc.info), TimelinePart::kClipInfo, c_, 367},
        {Centre(sc.audio_mute), Middle(sc.audio_mute), TimelinePart::kClipAudioMute, c_, 368},
        {Centre(sc.video_mute), Middle(sc.video_mute), TimelinePart::kClipVideoMute, c_, 369},
        {g_.TimeX(4500), Middle(g_.LaneRect(0)), TimelinePart::kLane, nullptr, 353}, // the gap
        {g_.TimeX(500), Middle(g_.LaneRect(2)), TimelinePart::kLane, nullptr, 353},  // the empty lane
        {g_.TimeX(3000), Middle(g_.top_ruler), TimelinePart::kTopRuler, nullptr, 383},
        {g_.TimeX(3000), Middle(g_.bottom_ruler), TimelinePart::kBottomRuler, nullptr, 330},
        {g_.TimeX(1000) + 2, Middle(g_.make_strip), TimelinePart::kMakeStart, nullptr, 490},
        {g_.TimeX(9000) - 2, Middle(g_.make_strip), TimelinePart::kMakeEnd, nullptr, 491},
        {g_.TimeX(5000), Middle(g_.make_strip), TimelinePart::kMakeStrip, nullptr, 350},
        {Centre(g_.tempo_fields[4]), Middle(g_.tempo_fields[4]), TimelinePart::kTempoField, nullptr, 339},
        {Centre(g_.zoom[4]), Middle(g_.zoom[4]), TimelinePart::kZoomButton, nullptr, 509},
        {Centre(g_.scroller), Middle(g_.scroller), TimelinePart::kScrollerThumb, nullptr, 355},
        {area_.right + 5, Middle(g_.lanes), TimelinePart::kNone, nullptr, 0},
    };
    for (const Case& c : cases) {
        const TimelineHit hit = At(c.x, c.y);
        EXPECT_EQ(hit.part, c.part) << c.x << "," << c.y;
        EXPECT_EQ(hit.clip, c.clip) << c.x << "," << c.y;
        EXPECT_EQ(HelpTopicFor(hit), c.topic) << c.x << "," << c.y;
    }
    // A hit on an empty part of a lane still reports its track. On lane 1, 4500 is after c ends at
    // 4000.
    EXPECT_EQ(At(g_.TimeX(4500), Middle(g_.LaneRect(1))).track, 1);
}

TEST_F(TimelineHitTest, TheCurrentClipIsFoundOverAClipItCovers) {
    // a and b overlap on the same lane once b moves: b is painted last and wins.
    b_->SetStart(3000);
    g_ = ComputeTimelineGeometry(area_, root_, TimelineState{});
    EXPECT_EQ(At(g_.TimeX(3500), Middle(g_.LaneRect(0))).clip, b_);
    // Making a current turns the same point's hit to a, so the hit follows the current clip, not
    // just the painting order.
    root_.set_current_clip(a_);
    EXPECT_EQ(At(g_.TimeX(3500), Middle(g_.LaneRect(0))).clip, a_);
}

TEST_F(TimelineHitTest, ScrolledLanesMoveTheStripsAndTheirHits) {
    // Three lanes of 120 need 360 pixels, more than the lanes region holds, so the lanes can
    // scroll. The ASSERT checks this.
    root_.view().lane_height = 120; // three lanes of 120 in fewer pixels
    TimelineState state;
    state.lane_scroll = 100;
    g_ = ComputeTimelineGeometry(area_, root_, state);
    ASSERT_GT(MaxLaneScroll(g_), 0);
    // The requested scroll of 100 is clamped to MaxLaneScroll.
    EXPECT_EQ(g_.lane_scroll, std::min(100, MaxLaneScroll(g_)));
    const Rect lane1 = g_.LaneRect(1);
    EXPECT_EQ(lane1.top, g_.lanes.top + 120 - g_.lane_scroll);
    // Using the larger of lanes.top and lane 1's top keeps the point in the visible lanes even if
    // lane 1's top has scrolled above them. At 3000, c (2000..4000) lies on lane 1.
    const TimelineHit hit = At(g_.TimeX(3000), std::max(g_.lanes.top, lane1.top) + 10);
    EXPECT_EQ(hit.clip, c_);
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

// --- The painted picture ---------------------------------------------------------------

class TimelinePaintTest : public ::testing::Test {
protected:
    // The whole arrangement is the make range. One clip covers 1000..4000 on track 0, another
    // 5000..7000 on track 1. The surface is sized to the area's right and bottom edges.
    void SetUp() override {
        root_.SetRange(0, 10000);
        root_.header().make_start = 0;
        root_.header().make_end = 10000;
        AddClip(root_, 1000, 3000, 0);
        AddClip(root_, 5000, 2000, 1);
        surface_ = Surface::Create(area_.right, area_.bottom);
        ASSERT_TRUE(surface_);
    }
    // Locks the surface for each call and masks the pixel to its 24 colour bits, as Painted does.
    uint32_t Pixel(int x, int y) {
        SurfaceLock lock(*surface_);
        return lock.row(y)[x] & 0xFFFFFF;
    }
    // Fills a 1x1 surface and reads it back, giving the value a surface stores for c. Comparing
    // against this stays correct whatever the surface's channel order.
    uint32_t Painted(ColorRef c) {
        std::unique_ptr<Surface> one = Surface::Create(1, 1);
        Canvas(*one).FillRect(Rect{0, 0, 1, 1}, c);
        SurfaceLock lock(*one);
        return lock.row(0)[0] & 0xFFFFFF;
    }
    // The canvas and view context exist only for this call, so each Paint repaints the whole area
    // from root_.
    void Paint() {
        Canvas canvas(*surface_);
        ViewContext view(root_);
        PaintTimeline(canvas, area_, view);
    }
    // Pixels of column x from top up to, but not including, bottom.
    std::vector<uint32_t> Column(int x, int top, int bottom) {
        std::vector<uint32_t> out;
        for (int y = top; y < bottom; ++y)
            out.push_back(Pixel(x, y));
        return out;
    }

    const Rect area_{0, 0, 1100, 320};
    Clip root_{nullptr, nullptr, nullptr};
    std::unique_ptr<Surface> surface_;
};

TEST_F(TimelinePaintTest, TheTimeCursorStandsAtTheTimeFromRulerToRuler) {
    for (int t : {0, 2500, 7777, 10000}) {
        root_.SetTime(t);
        // With view_span 0 the view is the whole 0..10000, so TimeX maps each t across the full
        // width.
        root_.header().view_span = 0;
        Paint();
        const TimelineGeometry g = ComputeTimelineGeometry(area_, root_, TimelineState{});
        // Two pixels wide, kept inside the lanes at their right end.
        const int x = std::min(g.TimeX(t), g.lanes.right - 2);
        for (int y : {g.top_ruler.bottom - 1, g.make_strip.top + 1, g.lanes.top + 3, g.lanes.bottom - 1,
                      g.bottom_ruler.bottom - 1})
            EXPECT_EQ(Pixel(x, y), Painted(theme::kAccent)) << "t " << t << " y " << y;
        // Nowhere else in the lanes' rows.
        const int other = g.TimeX(t < 5000 ? t + 2000 : t - 2000);
        EXPECT_NE(Pixel(other, g.lanes.bottom - 1), Painted(theme::kAccent));
    }
}

TEST_F(TimelinePaintTest, StripsFillTheirTimeOnTheirLaneOnly) {
    // The cursor at 9500 stays clear of every sampled column from 500 to 6000.
    root_.SetTime(9500);
    Paint();
    const TimelineGeometry g = ComputeTimelineGeometry(area_, root_, TimelineState{});
    const int y0 = g.LaneRect(0).top + g.lane_height - 8; // below the names
    const int y1 = g.LaneRect(1).top + g.lane_height - 8;
    // The first clip covers 1000..4000 on lane 0: 2500 and 3900 fall inside it, 500 and 4500
    // outside.
    const uint32_t lane0 = Pixel(g.TimeX(500), y0);  // before the first clip
    const uint32_t strip0 = Pixel(g.TimeX(2500), y0);
    EXPECT_NE(strip0, lane0);
    EXPECT_EQ(Pixel(g.TimeX(3900), y0), strip0);
    EXPECT_EQ(Pixel(g.TimeX(4500), y0), lane0);     // after it
    EXPECT_EQ(Pixel(g.TimeX(2500), y1), Pixel(g.TimeX(500), y1)); // nothing below it
    // The second clip covers 5000..7000 on lane 1, so 6000 differs from the empty lane's colour.
    EXPECT_NE(Pixel(g.TimeX(6000), y1), Pixel(g.TimeX(500), y1));
}

TEST_F(TimelinePaintTest, LocatorsShowOnlyWithTheirLayoutSetting) {
    // A global layout option. It is saved here and its number restored at the end.
    Option* show = Preferences().layout().Find(475);
    ASSERT_NE(show, nullptr);
    const double saved = show->number;
    const TimelineGeometry g = ComputeTimelineGeometry(area_, root_, TimelineState{});
    const int x = g.TimeX(8000);
    show->number = 1;
    Paint();
    // The baseline column at 8000, taken with locators shown but none set there yet.
    const std::vector<uint32_t> without = Column(x, g.lanes.top, g.lanes.bottom);
    root_.header().locators[0] = 8000;
    Paint();
    EXPECT_NE(Column(x, g.lanes.top, g.lanes.bottom), without);
    // Turning the option off must bring the column back to the baseline, even though the locator
    // stays set.
    show->number = 0;
    Paint();
    EXPECT_EQ(Column(x, g.lanes.top, g.lanes.bottom), without);
    show->number = saved;
}

} // namespace
} // namespace vellum

#include "view/selected_clip_rows.h"

namespace vellum {
namespace {

// The area is first filled with 0x123456 so any row the painter leaves alone shows through. The
// 60-pixel list has room for three 20-pixel rows but gets only two clips. The detail area covers
// columns 100..200.
TEST_F(TimelinePaintTest, SelectedRowsTakeTheColourCodingLightenedInTheDetailArea) {
    Clip* a = root_.clip(0);
    Clip* b = root_.clip(1);
    root_.AddToSelection(a);
    root_.AddToSelection(b);
    root_.set_current_clip(b);
    {
        Canvas canvas(*surface_);
        canvas.FillRect(area_, 0x123456);
        SelectedRowsLayout layout;
        layout.list = Rect{0, 0, 300, 60};
        layout.detail = Rect{100, 0, 200, 60};
        layout.row_height = 20;
        layout.info_boxes = false;
        EXPECT_EQ(PaintSelectedClipRows(canvas, layout, root_, nullptr, nullptr), 2);
    }
    // The same ids SelectionColorId gives for an extended-selection clip (622) and the current
    // clip (621).
    const PreferenceStore& store = Preferences();
    const ColorRef extended = store.BackgroundFor(622);
    const ColorRef current = store.BackgroundFor(621);
    // y 1, 21 and 41 fall in rows 0, 1 and 2. Row 0 is a because the current clip b is already in
    // the selection and keeps its place.
    EXPECT_EQ(Pixel(50, 1), Painted(extended));             // first in the selection: a
    EXPECT_EQ(Pixel(150, 1), Painted(LightenHalf(extended))); // inside the detail area
    EXPECT_EQ(Pixel(250, 1), Painted(extended));
    EXPECT_EQ(Pixel(50, 21), Painted(current));
    EXPECT_EQ(Pixel(150, 21), Painted(LightenHalf(current)));
    EXPECT_EQ(Pixel(50, 41), Painted(0x123456));            // no third row
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

// One root is reused across the cases, so each case clears the selection and sets its own current
// clip first.
TEST(SelectedClipList, TheCurrentClipComesFirstAndOnlyOnce) {
    Clip root(nullptr, nullptr, nullptr);
    Clip* a = AddClip(root, 0, 1000, 0);
    Clip* b = AddClip(root, 1000, 1000, 1);
    struct Case {
        const char* what;
        Clip* current;
        std::vector<Clip*> selection;
        std::vector<const Clip*> rows;
    };
    const Case cases[] = {
        {"nothing selected", nullptr, {}, {}},
        {"a current clip alone", a, {}, {a}},
        {"the current clip in the selection keeps its place", b, {a, b}, {a, b}},
        {"a current clip outside the selection leads it", b, {a}, {b, a}},
        {"a selection without a current clip", nullptr, {b, a}, {b, a}},
    };
    for (const Case& c : cases) {
        root.ClearSelection();
        for (Clip* clip : c.selection)
            root.AddToSelection(clip);
        root.set_current_clip(c.current);
        // SelectedClips puts a current clip that is outside the selection first. A current clip
        // inside the selection stays where it is, and no clip is listed twice.
        EXPECT_EQ(SelectedClips(root), c.rows) << c.what;
    }
}

TEST_F(TimelinePaintTest, SelectedClipsTakeABandUnderTheLanes) {
    // With no current clip and nothing selected, there is no band and the lanes reach the bottom
    // ruler.
    const TimelineGeometry none = ComputeTimelineGeometry(area_, root_, TimelineState{});
    EXPECT_TRUE(none.selected_rows.empty());
    EXPECT_EQ(none.lanes.bottom, none.bottom_ruler.top);

    // One row for the current clip, the lanes shortened by it; the
    // ruler, scroller and heads stay where they were.
    root_.set_current_clip(root_.clip(0));
    // A current clip alone is enough to give the band one row.
    const TimelineGeometry one = ComputeTimelineGeometry(area_, root_, TimelineState{});
    ASSERT_FALSE(one.selected_rows.empty());
    EXPECT_EQ(one.selected_rows.height(), kSelectedRowHeight);
    EXPECT_EQ(one.selected_rows.bottom, one.bottom_ruler.top);
    EXPECT_EQ(one.lanes.bottom, one.selected_rows.top);
    EXPECT_EQ(one.heads.bottom, one.selected_rows.top);
    EXPECT_EQ(one.bottom_ruler, none.bottom_ruler);
    EXPECT_EQ(one.selected_rows.right, one.lanes.right);

    // No more rows than the band holds.
    for (int i = 0; i < 3; ++i)
        root_.AddToSelection(AddClip(root_, 100 * i, 500, 2 + i));
    // With the current clip plus three selected clips, the band is capped at kMaxSelectedRows
    // rows.
    const TimelineGeometry many = ComputeTimelineGeometry(area_, root_, TimelineState{});
    EXPECT_EQ(many.selected_rows.height(), kMaxSelectedRows * kSelectedRowHeight);

    // A time line too short for two lanes and the band gives the lanes
    // the room.
    const Rect low{area_.left, area_.top, area_.right, area_.top + 150};
    const TimelineGeometry squeezed = ComputeTimelineGeometry(low, root_, TimelineState{});
    EXPECT_TRUE(squeezed.selected_rows.empty());
    EXPECT_EQ(squeezed.lanes.bottom, squeezed.bottom_ruler.top);
}

// The current clip's row along the lanes takes the lightened current colour, as the detail area of
// the rows above does.
TEST_F(TimelinePaintTest, TheCurrentClipsRowIsPaintedInItsColourAlongTheLanes) {
    root_.set_current_clip(root_.clip(0));
    Paint();
    const TimelineGeometry g = ComputeTimelineGeometry(area_, root_, TimelineState{});
    ASSERT_FALSE(g.selected_rows.empty());
    const ColorRef current = Preferences().BackgroundFor(621);
    // Along the lanes, clear of the name and the time cursor.
    EXPECT_EQ(Pixel(g.lanes.right - 3, g.selected_rows.top + 2), Painted(LightenHalf(current)));
    EXPECT_EQ(Pixel(g.lanes.left + g.lanes.width() / 2, g.selected_rows.bottom - 2),
              Painted(LightenHalf(current)));
    // Without a selection the lanes reach down to the ruler again.
    root_.set_current_clip(nullptr);
    // g is not recomputed, so the same pixel is sampled where the band used to be.
    Paint();
    EXPECT_NE(Pixel(g.lanes.right - 3, g.selected_rows.top + 2), Painted(LightenHalf(current)));
}

} // namespace
} // namespace vellum
