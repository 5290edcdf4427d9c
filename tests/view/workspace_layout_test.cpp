/*
 * Tests ComputeWorkspaceLayout. A parameterized suite checks that the seven regions stay inside
 * the client rectangle, never overlap, and together cover its whole area at several window sizes,
 * down to 1x1. Two fixed tests check the proportions of a usual 1280x800 window, and that split
 * shares outside the usual range still give bounded regions.
 */
#include "view/workspace_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vellum {
namespace {

struct SizeCase {
    int width, height;
};

// Lets gtest print a failing case as "1280x800" instead of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class LayoutSizes : public ::testing::TestWithParam<SizeCase> {};

// At every size the regions tile the client without overlap: a hit test can
// never find two regions under one point.
TEST_P(LayoutSizes, RegionsTileTheClientWithoutOverlap) {
    const SizeCase c = GetParam();
    const Rect client{0, 0, c.width, c.height};
    const WorkspaceLayout l = ComputeWorkspaceLayout(client);
    const std::vector<Rect> regions{l.tool_row, l.detail,   l.preview, l.params,
                                    l.timeline, l.status, l.progress};
    // Since no two regions overlap, a total area equal to the client's means there are no gaps;
    // long long keeps the running sum from overflowing.
    long long area = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        const Rect& r = regions[i];
        // Empty regions are skipped: they add no area and cannot overlap anything.
        if (r.empty())
            continue;
        EXPECT_EQ(Intersect(r, client), r) << "region " << i;
        area += static_cast<long long>(r.width()) * r.height();
        for (size_t j = i + 1; j < regions.size(); ++j)
            EXPECT_TRUE(Intersect(r, regions[j]).empty()) << i << " overlaps " << j;
    }
    EXPECT_EQ(area, static_cast<long long>(c.width) * c.height);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LayoutSizes,
                         ::testing::Values(SizeCase{1280, 800}, SizeCase{1920, 1080},
                                           SizeCase{1024, 768}, SizeCase{300, 90},
                                           SizeCase{1, 1}),
                         [](const auto& info) {
                             // Names each instance by its size, such as "1280x800".
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(WorkspaceLayout, UsualWindowGivesEveryRegionRoom) {
    const WorkspaceLayout l = ComputeWorkspaceLayout(Rect{0, 0, 1280, 800});
    EXPECT_EQ(l.tool_row.height(), 40);
    EXPECT_EQ(l.status.bottom, 800);
    EXPECT_GT(l.preview.width(), l.detail.width());
    EXPECT_GT(l.preview.width(), l.params.width());
    EXPECT_GE(l.timeline.height(), 120);
    // Detail and preview share a top edge, and the timeline starts where the preview ends.
    EXPECT_EQ(l.detail.top, l.preview.top);
    EXPECT_EQ(l.preview.bottom, l.timeline.top);
}

TEST(WorkspaceLayout, SplitSharesOutOfRangeStayInside) {
    // Negative, zero and above-one shares must still keep the timeline above the status bar and
    // the preview within the 1024-wide client.
    for (double share : {-1.0, 0.0, 2.0}) {
        LayoutSplits splits;
        splits.upper_share = share;
        splits.detail_share = share;
        splits.params_share = share;
        const WorkspaceLayout l = ComputeWorkspaceLayout(Rect{0, 0, 1024, 768}, splits);
        EXPECT_LE(l.timeline.bottom, l.status.top);
        EXPECT_LE(l.preview.right, 1024);
    }
}

} // namespace
} // namespace vellum
