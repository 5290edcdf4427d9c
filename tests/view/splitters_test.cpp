#include "view/splitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace vellum {
namespace {

// The client of a 1024 x 768 window below its menu bar, and two larger ones.
const Rect kSmall{0, 0, 1024, 738};
const Rect kMedium{0, 0, 1280, 770};
const Rect kLarge{0, 0, 1920, 1050};

void ExpectUsable(const WorkspaceLayout& l) {
    EXPECT_GE(l.detail.width(), kMinDetailWidth);
    EXPECT_GE(l.preview.width(), kMinPreviewWidth);
    EXPECT_GE(l.params.width(), kMinParamsWidth);
    EXPECT_GE(l.preview.height(), kMinUpperHeight);
    EXPECT_GE(l.timeline.height(), kMinTimelineHeight);
}

// The default layout is shown as it always was, at every size, even where
// it leaves a region below its smallest size; what is no number falls back
// to the default.
TEST(Splitters, TheDefaultsAreShownAsTheyAreAndWhatIsNoNumberFallsBackToThem) {
    const LayoutSplits defaults;
    for (const Rect& client : {kSmall, kMedium, kLarge, Rect{0, 0, 640, 480}, Rect{0, 0, 200, 60}}) {
        const LayoutSplits shown = FitLayoutSplits(client, defaults);
        EXPECT_EQ(shown.upper_share, defaults.upper_share);
        EXPECT_EQ(shown.detail_share, defaults.detail_share);
        EXPECT_EQ(shown.params_share, defaults.params_share);
    }
    LayoutSplits broken;
    broken.upper_share = std::numeric_limits<double>::quiet_NaN();
    broken.detail_share = std::numeric_limits<double>::infinity();
    broken.params_share = -std::numeric_limits<double>::infinity();
    const LayoutSplits mended = ClampLayoutSplits(broken);
    EXPECT_EQ(mended.upper_share, defaults.upper_share);
    EXPECT_EQ(mended.detail_share, defaults.detail_share);
    EXPECT_EQ(mended.params_share, defaults.params_share);
}

struct PushCase {
    const char* name;
    Splitter which;
    int position; // far past what any region allows
};

void PrintTo(const PushCase& c, std::ostream* out) { *out << c.name; }

class SplitterPushedToTheEnd : public ::testing::TestWithParam<PushCase> {};

// However far a border is pushed, on whichever screen, every region keeps
// room enough to use on the smallest window, and the border lands where
// the regions then meet.
TEST_P(SplitterPushedToTheEnd, EveryRegionStaysUsableAtEverySize) {
    const PushCase c = GetParam();
    for (const Rect& client : {kSmall, kMedium, kLarge}) {
        SCOPED_TRACE(testing::Message() << client.width() << " x " << client.height());
        const LayoutSplits moved = MoveSplitter(client, LayoutSplits{}, c.which, c.position);
        ExpectUsable(ComputeWorkspaceLayout(client, moved));
        // The layout made on this screen is usable on each of the others.
        for (const Rect& other_screen : {kSmall, kMedium, kLarge})
            ExpectUsable(ComputeWorkspaceLayout(other_screen, FitLayoutSplits(other_screen, moved)));
        // Pushing the other borders as far after it still leaves every
        // region usable.
        for (Splitter other : {Splitter::kDetail, Splitter::kParams, Splitter::kTimeline}) {
            const LayoutSplits both = MoveSplitter(client, moved, other, c.position);
            ExpectUsable(ComputeWorkspaceLayout(client, both));
            ExpectUsable(ComputeWorkspaceLayout(kSmall, FitLayoutSplits(kSmall, both)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SplitterPushedToTheEnd,
    ::testing::Values(PushCase{"detail_left", Splitter::kDetail, -500},
                      PushCase{"detail_right", Splitter::kDetail, 5000},
                      PushCase{"params_left", Splitter::kParams, -500},
                      PushCase{"params_right", Splitter::kParams, 5000},
                      PushCase{"timeline_up", Splitter::kTimeline, -500},
                      PushCase{"timeline_down", Splitter::kTimeline, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

// Inside the limits the border goes exactly where it is put, and the
// splitter found there is the one that was moved; the others stay put.
TEST(Splitters, ABorderGoesWhereItIsPutAndIsFoundThere) {
    const WorkspaceLayout before = ComputeWorkspaceLayout(kMedium);
    struct Move {
        Splitter which;
        int position;
    };
    for (const Move m : {Move{Splitter::kDetail, 350}, Move{Splitter::kParams, 900},
                         Move{Splitter::kTimeline, 460}}) {
        const LayoutSplits splits = MoveSplitter(kMedium, LayoutSplits{}, m.which, m.position);
        const WorkspaceLayout l = ComputeWorkspaceLayout(kMedium, splits);
        EXPECT_EQ(SplitterPosition(l, m.which), m.position);
        const int x = SplitterIsVertical(m.which) ? m.position : 600;
        const int y = SplitterIsVertical(m.which) ? l.preview.top + 50 : m.position;
        EXPECT_EQ(SplitterAt(l, x, y), m.which);
        EXPECT_EQ(SplitterAt(l, x + (SplitterIsVertical(m.which) ? kSplitterGrab : 0),
                             y + (SplitterIsVertical(m.which) ? 0 : kSplitterGrab)),
                  Splitter::kNone);
        for (Splitter other : {Splitter::kDetail, Splitter::kParams, Splitter::kTimeline}) {
            if (other != m.which) {
                EXPECT_EQ(SplitterPosition(l, other), SplitterPosition(before, other));
            }
        }
        // A double click puts the one border back and leaves the others.
        const WorkspaceLayout reset = ComputeWorkspaceLayout(kMedium, ResetSplitter(splits, m.which));
        for (Splitter any : {Splitter::kDetail, Splitter::kParams, Splitter::kTimeline}) {
            EXPECT_EQ(SplitterPosition(reset, any), SplitterPosition(before, any));
        }
    }
}

// Nothing grabs a border that divides nothing: a window too small for the
// upper band has no splitters there.
TEST(Splitters, NoSplitterWhereTheRegionsHaveNoRoom) {
    const WorkspaceLayout tiny = ComputeWorkspaceLayout(Rect{0, 0, 200, 60});
    for (Splitter which : {Splitter::kDetail, Splitter::kParams, Splitter::kTimeline})
        EXPECT_TRUE(SplitterRect(tiny, which).empty());
    const WorkspaceLayout l = ComputeWorkspaceLayout(kMedium);
    // The tool row and the status line are no border.
    EXPECT_EQ(SplitterAt(l, l.detail.right, l.tool_row.top + 5), Splitter::kNone);
    EXPECT_EQ(SplitterAt(l, l.params.left, l.status.top + 5), Splitter::kNone);
}

} // namespace
} // namespace vellum
