#include "view/view_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "view/workspace_layout.h"

namespace vellum {
namespace {

// Caption widths near those of the window's font for the usual captions.
int Width(int id) {
    switch (id) {
    case 1: return 112;   // Import Video Clip
    case 387: return 100; // New Media Clip
    case 356: return 70;  // 320 / 240 and its arrow
    case 358: return 50;
    case 477: return 76;
    case 591: return 72;
    case 479: return 100;
    case 592: return 90;
    default: return 40;
    }
}

bool Has(const std::vector<PlacedControl>& placed, int id) {
    return std::any_of(placed.begin(), placed.end(),
                       [id](const PlacedControl& p) { return p.id == id && !p.rect.empty(); });
}

void ExpectApartInside(const std::vector<PlacedControl>& placed, const Rect& region,
                       const std::string& what) {
    for (size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].rect.empty())
            continue;
        EXPECT_EQ(Intersect(placed[i].rect, region), placed[i].rect) << what << " " << placed[i].id;
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_TRUE(Intersect(placed[i].rect, placed[j].rect).empty())
                << what << ": " << placed[i].id << " overlaps " << placed[j].id;
    }
}

struct SizeCase {
    int width, height;
    bool spare_shown; // the controls without a natural place beside Preferences
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.spare_shown ? " with spare controls" : "");
}

class ViewGeometrySizes : public ::testing::TestWithParam<SizeCase> {};

// At the sizes people use every control has its place, apart from the others
// and inside its region, so a press finds the control that was drawn there.
TEST_P(ViewGeometrySizes, EveryControlHasItsOwnPlace) {
    const SizeCase c = GetParam();
    const WorkspaceLayout layout = ComputeWorkspaceLayout(Rect{0, 0, c.width, c.height});
    const std::vector<PlacedControl> placed = PlaceViewControls(layout, Width);
    ExpectApartInside(placed, layout.client, "window");
    for (int id : {1, 387, 342, 343, 360, 139, 356, 358, 370, 477, 591, 207, 367, 368, 369, 544,
                   545, 363, 361, 362, 365, 366, 347, 346, 348, 497, 498, 499, 500})
        EXPECT_TRUE(Has(placed, id)) << id;
    EXPECT_EQ(Has(placed, 592), c.spare_shown);

    const std::vector<PlacedControl> row = PlaceToolRow(layout.tool_row, Width);
    ExpectApartInside(row, layout.tool_row, "tool row");
    // Preferences and Help Home end the row at its right edge.
    const auto help = std::find_if(row.begin(), row.end(), [](auto& p) { return p.id == 591; });
    ASSERT_NE(help, row.end());
    EXPECT_EQ(help->rect.right, layout.tool_row.right - 8);
    // The group separators lie between buttons, never on one.
    for (int x : ToolRowSeparators(layout.tool_row, Width))
        for (const PlacedControl& p : row)
            EXPECT_FALSE(x >= p.rect.left && x < p.rect.right) << x << " on " << p.id;

    // The clip detail's parts stack without overlap; the picture has room.
    const DetailGeometry d = ComputeDetailGeometry(layout.detail);
    const std::vector<PlacedControl> parts{
        {1, d.heading}, {2, d.frame_area}, {3, d.mute_audio}, {4, d.mute_video},
        {5, d.times},   {6, d.title},      {7, d.author},     {8, d.copyright},
        {9, d.audio_tab}, {10, d.video_tab}, {11, d.effect_list}, {12, d.add_audio_effect},
        {13, d.add_video_effect}};
    ExpectApartInside(parts, layout.detail, "detail");
    EXPECT_GE(d.frame_area.height(), 60);
    EXPECT_GE(d.effect_list.height(), 2 * d.effect_row_height);

    const PreviewGeometry p = ComputePreviewGeometry(layout.preview);
    EXPECT_TRUE(Intersect(p.stage, p.transport).empty());
    EXPECT_EQ(Intersect(p.stage, layout.preview), p.stage);
    EXPECT_GE(p.stage.height(), layout.preview.height() / 2);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ViewGeometrySizes,
                         ::testing::Values(SizeCase{1280, 800, false}, SizeCase{1920, 1080, true},
                                           SizeCase{1024, 768, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// Too narrow a row leaves buttons out rather than drawing them over each
// other; the tiny window leaves everything out but never places outside.
TEST(ViewGeometry, NarrowWindowsLeaveControlsOutRatherThanOverlap) {
    for (int width : {700, 400, 120, 1}) {
        const WorkspaceLayout layout = ComputeWorkspaceLayout(Rect{0, 0, width, 500});
        std::vector<PlacedControl> placed = PlaceViewControls(layout, Width);
        std::erase_if(placed, [](const PlacedControl& p) { return p.rect.empty(); });
        ExpectApartInside(placed, layout.client, std::to_string(width));
    }
}

TEST(ViewGeometry, TheOutputKeepsItsAspectAndShrinksByTheScale) {
    const Rect stage{100, 50, 740, 530};
    const Rect full = OutputFrameScreenRect(stage, 320, 240, 1.0);
    EXPECT_EQ(full.width() * 240, full.height() * 320);
    EXPECT_EQ(Intersect(full, stage), full);
    const Rect half = OutputFrameScreenRect(stage, 320, 240, 0.5);
    EXPECT_NEAR(half.width(), full.width() / 2.0, 1.0);
    // Shrunk about the same centre.
    EXPECT_NEAR(half.left + half.width() / 2.0, full.left + full.width() / 2.0, 1.0);
    EXPECT_NEAR(half.top + half.height() / 2.0, full.top + full.height() / 2.0, 1.0);
    // No picture, no stage: nothing.
    EXPECT_TRUE(OutputFrameScreenRect(stage, 0, 240, 1.0).empty());
    EXPECT_TRUE(OutputFrameScreenRect(Rect{}, 320, 240, 1.0).empty());
}

TEST(ViewGeometry, TheMakesStopSitsBesideItsBar) {
    const Rect progress{1000, 776, 1280, 800};
    const Rect stop = ProgressStopRect(progress);
    const Rect bar = ProgressBarRect(progress);
    ASSERT_FALSE(stop.empty());
    ASSERT_FALSE(bar.empty());
    EXPECT_LT(bar.right, stop.left);
    EXPECT_EQ(Intersect(stop, progress), stop);
    EXPECT_TRUE(ProgressStopRect(Rect{}).empty());
}

} // namespace
} // namespace vellum
