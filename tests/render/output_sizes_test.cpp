#include "render/output_sizes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/string_table.h"

namespace vellum {
namespace {

TEST(OutputSizesTest, EveryIdGivesItsSize) {
    const struct {
        int id, width, height;
    } cases[] = {
        {80, 160, 120},  {81, 240, 180},  {82, 320, 240},  {83, 400, 300},  {84, 480, 360},
        {85, 640, 480},  {86, 800, 600},  {320, 720, 576}, {321, 720, 480}, {488, 176, 120},
        {489, 176, 144}, {639, 352, 240}, {640, 352, 288},
    };
    for (const auto& c : cases) {
        const OutputSize& size = OutputSizeById(c.id);
        EXPECT_EQ(size.id, c.id);
        EXPECT_EQ(size.width, c.width) << c.id;
        EXPECT_EQ(size.height, c.height) << c.id;
    }
}

TEST(OutputSizesTest, UnknownIdsGive320By240) {
    for (int id : {0, -1, 79, 87, 319, 322, 487, 490, 638, 641, 1023}) {
        const OutputSize& size = OutputSizeById(id);
        EXPECT_EQ(size.width, 320) << id;
        EXPECT_EQ(size.height, 240) << id;
    }
}

// A menu label that disagreed with the size it selects would mislead the user.
TEST(OutputSizesTest, LabelsStartWithTheirSize) {
    for (const OutputSize& size : kOutputSizes) {
        const std::string prefix = std::to_string(size.width) + " / " + std::to_string(size.height);
        EXPECT_EQ(size.label.substr(0, prefix.size()), prefix) << size.id;
    }
}

TEST(OutputSizesTest, HighDefinitionSizesHaveIdsOfTheirOwn) {
    const struct {
        int id, width, height;
    } cases[] = {{880, 1280, 720}, {881, 1920, 1080}, {882, 3840, 2160}};
    for (const auto& c : cases) {
        const OutputSize& size = OutputSizeById(c.id);
        EXPECT_EQ(size.id, c.id);
        EXPECT_EQ(size.width, c.width) << c.id;
        EXPECT_EQ(size.height, c.height) << c.id;
    }
    // Ids next to the new ones name nothing and still give the fallback.
    for (int id : {879, 883, 889})
        EXPECT_EQ(OutputSizeById(id).width, 320) << id;
}

// The menu shows the string table's caption, the size list keeps its own
// copy: a translation changes the first, never the id the second stores.
TEST(OutputSizesTest, StringTableCaptionsMatchTheLabels) {
    for (const OutputSize& size : kOutputSizes)
        EXPECT_EQ(StringById(size.id), size.label) << size.id;
}

static_assert(OutputSizeById(320).width == 720 && OutputSizeById(320).height == 576);
static_assert(OutputSizeById(12345).width == 320);

} // namespace
} // namespace vellum
