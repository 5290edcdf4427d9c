// The effect record of a project file: the variable table's stored form (and
// the private block of effects that have one), written by Save and read back
// by Load into an effect made from the same type.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../variables/memory_stream.h"
#include "platform/sized_block.h"
#include "render/effect.h"
#include "render/effect_factory.h"
#include "variables/registrations.h"
#include "variables/var_item.h"

namespace vellum {
namespace {

using test::ReadStream;
using test::WriteStream;

std::vector<std::uint8_t> Saved(Effect& effect) {
    WriteStream out;
    EXPECT_EQ(effect.Save(out.get()), 1);
    return out.bytes();
}

// An effect with a private block, as plug-in effects carry one.
class BlockEffect final : public VideoEffect {
public:
    explicit BlockEffect(const EffectContext& context, std::size_t capacity)
        : VideoEffect(context) {
        SetPrivateCapacity(capacity);
    }

protected:
    bool Process(const EffectFrame&) override { return true; }
};

TEST(EffectRecordTest, RoundTripKeepsKeyFramesOfEveryVariable) {
    VarItem owner;
    auto effect = create_video_effect(effect_type::kRgbKey, &owner, nullptr, nullptr);
    ASSERT_TRUE(effect);
    VariableTable& v = effect->variables();
    ASSERT_TRUE(v.set_value(kGreen.id, 0, 1.0));
    ASSERT_TRUE(v.set_value(kGreen.id, 4000, 0.25));
    ASSERT_TRUE(v.set_value(42, 1500, 0.3));
    ASSERT_TRUE(v.set_value(kEffectToggle.id, 2000, 0));
    ASSERT_TRUE(v.set_value(kEffectRight.id, 0, 0.5));
    const std::vector<std::uint8_t> bytes = Saved(*effect);
    // Header, then one 368-byte block per variable and 16 bytes per key frame.
    EXPECT_EQ(bytes.size(), 8u + 15u * 368u + 5u * 16u);

    auto loaded = create_video_effect(effect_type::kRgbKey, &owner, nullptr, nullptr);
    ReadStream in(bytes);
    ASSERT_EQ(loaded->Load(in.get()), 1);
    for (int t : {0, 1000, 2000, 4000, 9000})
        for (int i = 0; i < v.count(); ++i) {
            const int id = v.at(i)->id();
            EXPECT_DOUBLE_EQ(loaded->variables().value(id, t), v.value(id, t))
                << "id " << id << " at " << t;
        }
    EXPECT_EQ(Saved(*loaded), bytes);
}

TEST(EffectRecordTest, RecordNamingOnlySomeVariablesLeavesTheOthersAtTheirDefaults) {
    VarItem owner;
    // An "Adjuster" record read into an "Adjust With" effect: the names they
    // share take their key frames, the key colour keeps its defaults.
    auto adjuster = create_video_effect(effect_type::kAdjuster, &owner, nullptr, nullptr);
    ASSERT_TRUE(adjuster->variables().set_value(107, 0, -0.5));
    const std::vector<std::uint8_t> bytes = Saved(*adjuster);

    auto keyed = create_video_effect(effect_type::kRgbKeyColor, &owner, nullptr, nullptr);
    ReadStream in(bytes);
    ASSERT_EQ(keyed->Load(in.get()), 1);
    EXPECT_DOUBLE_EQ(keyed->value(107, 0), -0.5);
    EXPECT_DOUBLE_EQ(keyed->value(42, 0), 0.1);
    EXPECT_EQ(keyed->variables().count(), 5 + 3 + 6 + 7);
}

TEST(EffectRecordTest, DamagedRecordsFailCleanly) {
    VarItem owner;
    auto effect = create_video_effect(effect_type::kBlur, &owner, nullptr, nullptr);
    ASSERT_TRUE(effect->variables().set_value(73, 0, 5));
    const std::vector<std::uint8_t> good = Saved(*effect);

    std::vector<std::vector<std::uint8_t>> bad;
    for (std::size_t n :
         {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{100}, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    auto absurd_count = good;
    StoreI32(absurd_count.data() + 4, 0x7FFFFFFF); // more variables than the stream holds
    bad.push_back(absurd_count);
    auto long_header = good;
    StoreU32(long_header.data(), 0x10000); // header block larger than its 8 bytes
    bad.push_back(long_header);
    auto absurd_keys = good;
    StoreI32(absurd_keys.data() + 8 + 4, 0x40000000); // key-frame count of the first variable
    bad.push_back(absurd_keys);

    for (std::size_t i = 0; i < bad.size(); ++i) {
        auto target = create_video_effect(effect_type::kBlur, &owner, nullptr, nullptr);
        ReadStream in(bad[i]);
        EXPECT_EQ(target->Load(in.get()), 0) << "case " << i;
    }
    EXPECT_EQ(effect->Load(nullptr), 0);
    EXPECT_EQ(effect->Save(nullptr), 0);
}

TEST(EffectRecordTest, PrivateBlockPrecedesTheTableAndMayNotExceedItsCapacity) {
    VarItem owner;
    BlockEffect effect({&owner, nullptr, nullptr}, 12);
    ASSERT_EQ(effect.private_data().size(), 12u);
    std::memcpy(effect.private_data().data() + 4, "payload!", 8);
    ASSERT_TRUE(effect.variables().set_value(kEffectLeft.id, 0, 0.25));
    const std::vector<std::uint8_t> bytes = Saved(effect);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(LoadU32(bytes.data()), 12u);

    BlockEffect loaded({&owner, nullptr, nullptr}, 12);
    ReadStream in(bytes);
    ASSERT_EQ(loaded.Load(in.get()), 1);
    EXPECT_EQ(std::memcmp(loaded.private_data().data() + 4, "payload!", 8), 0);
    EXPECT_DOUBLE_EQ(loaded.value(kEffectLeft.id, 0), 0.25);

    // A block longer than the effect's capacity is refused before the table.
    BlockEffect smaller({&owner, nullptr, nullptr}, 8);
    ReadStream again(bytes);
    EXPECT_EQ(smaller.Load(again.get()), 0);
}

} // namespace
} // namespace vellum
