/*
 * Tests PictureTable's slots and lookup by id. The fixture fills the first two slots with 1024×768
 * work pictures under id 0 using Append. Each test then registers pictures by id, either from BMP
 * files or from surfaces, and checks the count, lookups and refusals. Registering an id that is
 * already present replaces its slot instead of adding one.
 */
#include "media/picture_table.h"

#include <gtest/gtest.h>

#include "../platform/scratch_folder.h"
#include "picture_files.h"

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using namespace test;

class PictureTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start-up's two work pictures, both with id 0.
        ASSERT_TRUE(table_.Append(0, Surface::Create(1024, 768)));
        ASSERT_TRUE(table_.Append(0, Surface::Create(1024, 768)));
    }
    // Writes a one-row, single-colour 24-bit BMP of the given width, so the loaded pictures can be
    // told apart by width.
    std::string Picture(const std::string& name, int width) {
        const std::string path = folder_ / name;
        WriteBytes(path, Bmp24(width, 1, std::vector<uint32_t>(width, 0x102030)));
        return path;
    }
    ScratchFolder folder_;
    PictureTable table_;
};

TEST_F(PictureTableTest, RegisteringAnIdTwiceKeepsOneSlotWithTheNewerPicture) {
    ASSERT_TRUE(table_.RegisterPicture(-2, Picture("first.bmp", 3)));
    ASSERT_TRUE(table_.RegisterPicture(-2, Picture("second.bmp", 5)));
    // Two work slots plus one for id -2: the second registration replaced the first in place.
    EXPECT_EQ(table_.count(), 3u);
    ASSERT_TRUE(table_.FindPicture(-2));
    EXPECT_EQ(table_.FindPicture(-2)->width(), 5);
    EXPECT_EQ(table_.FindPicture(-3), nullptr);
}

TEST_F(PictureTableTest, RefusesIdZeroAndPicturesThatDoNotLoad) {
    EXPECT_FALSE(table_.RegisterPicture(0, Picture("zero.bmp", 2)));
    EXPECT_FALSE(table_.RegisterPicture(7, folder_ / "missing.bmp"));
    // A null surface is refused just as an unreadable file is, and neither adds a slot.
    EXPECT_FALSE(table_.RegisterPicture(7, std::unique_ptr<Surface>()));
    EXPECT_EQ(table_.count(), 2u);
    // Searches start at the second slot: the first work picture is never found.
    EXPECT_EQ(table_.FindPicture(0), table_.at(1));
}

TEST_F(PictureTableTest, AFullTableRefusesNewIdsButStillReplaces) {
    // Fills every remaining slot with the distinct ids 1, 2, 3 and so on until count() reaches
    // kSlots.
    for (int id = 1; table_.count() < PictureTable::kSlots; ++id)
        ASSERT_TRUE(table_.RegisterPicture(id, Surface::Create(1, 1)));
    EXPECT_FALSE(table_.RegisterPicture(5000, Surface::Create(1, 1)));
    EXPECT_FALSE(table_.Append(5000, Surface::Create(1, 1)));
    EXPECT_EQ(table_.FindPicture(5000), nullptr);
    // Id 10 is already present, so a full table still accepts it and replaces that slot; the count
    // stays at kSlots.
    EXPECT_TRUE(table_.RegisterPicture(10, Surface::Create(9, 9)));
    EXPECT_EQ(table_.FindPicture(10)->width(), 9);
    EXPECT_EQ(table_.count(), PictureTable::kSlots);
}

} // namespace
} // namespace vellum
