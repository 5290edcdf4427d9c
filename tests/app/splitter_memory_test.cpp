#include "app/splitter_input.h"

#include <gtest/gtest.h>

#include <string>

#include "../platform/scratch_folder.h"
#include "app/user_state.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteText;

// The regions are kept beside the window's placement in one profile file:
// neither write loses the other, and what comes back is what went in.
TEST(SplitterMemory, KeptBesideThePlacementAndReadBack) {
    ScratchFolder folder;
    const std::string file = folder / "vellum.ini";
    const LayoutSplits none = LoadLayoutSplits(file);
    EXPECT_EQ(none.upper_share, LayoutSplits{}.upper_share);
    EXPECT_EQ(none.detail_share, LayoutSplits{}.detail_share);
    EXPECT_EQ(none.params_share, LayoutSplits{}.params_share);

    const WindowPlacement placement{Rect{10, 20, 1290, 820}, false};
    ASSERT_TRUE(SaveWindowPlacement(file, placement));
    LayoutSplits splits;
    splits.upper_share = 0.4321;
    splits.detail_share = 0.3;
    splits.params_share = 0.1875;
    ASSERT_TRUE(SaveLayoutSplits(file, splits));
    ASSERT_TRUE(SaveWindowPlacement(file, placement));
    EXPECT_EQ(LoadWindowPlacement(file), placement);
    const LayoutSplits read = LoadLayoutSplits(file);
    EXPECT_DOUBLE_EQ(read.upper_share, 0.4321);
    EXPECT_DOUBLE_EQ(read.detail_share, 0.3);
    EXPECT_DOUBLE_EQ(read.params_share, 0.1875);
}

// A hand-edited or damaged file gives shares a layout can use.
TEST(SplitterMemory, WhatAFileHoldsIsHeldToUsableShares) {
    ScratchFolder folder;
    const std::string file = folder / "vellum.ini";
    WriteText(file, "[Main Window]\nUpper Split=99999999\nDetail Split=-40\nParameters Split=ten\n");
    const LayoutSplits read = LoadLayoutSplits(file);
    EXPECT_GT(read.upper_share, 0.0);
    EXPECT_LT(read.upper_share, 1.0);
    EXPECT_GT(read.detail_share, 0.0);
    EXPECT_GT(read.params_share, 0.0);
    EXPECT_LT(read.detail_share + read.params_share, 1.0);
}

} // namespace
} // namespace vellum
