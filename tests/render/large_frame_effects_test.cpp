// Every video effect over a 3840 x 2160 picture, the largest output size:
// row kernels, lookup tables and scratch rows sized for small pictures would
// read or write past a row here. The sanitizer build catches stray accesses
// into other memory; the checks below catch those that stay inside the
// surface (another row, the pitch padding, pixels outside the rectangle).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_fixture.h"
#include "render/effect_factory.h"
#include "render/effects/square_root.h"
#include "variables/registrations.h"
#include "variables/variable.h"
#include "variables/variable_table.h"

namespace vellum {
namespace {

using test::EffectRun;
using test::Picture;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// Colours and alpha that vary over the whole picture, so keys, selectors and
// convolutions all find pixels on both sides of their thresholds.
uint32_t Pattern(int x, int y) {
    const uint32_t a = static_cast<uint32_t>((x / 7 + y / 5) & 0xFF);
    const uint32_t r = static_cast<uint32_t>((x * 3 + y) & 0xFF);
    const uint32_t g = static_cast<uint32_t>((x ^ y) & 0xFF);
    const uint32_t b = static_cast<uint32_t>(((x >> 4) * (y >> 4)) & 0xFF);
    return a << 24 | r << 16 | g << 8 | b;
}

const Picture& LargePicture() {
    static const Picture picture = test::MakePicture(kWidth, kHeight, Pattern);
    return picture;
}

// How an effect's own variables are set (left at their defaults, or all at
// one point of their range) and the rectangle it runs over: the whole
// picture reaches the edges of every kernel, a rectangle with a margin shows
// pixels written outside it.
struct Setting {
    const char* name;
    double fraction; // < 0: defaults
    bool whole;
};

constexpr Setting kSettings[] = {{"defaults, whole picture", -1, true},
                                 {"defaults, inner rectangle", -1, false},
                                 {"maxima, whole picture", 1.0, true},
                                 {"middles, inner rectangle", 0.5, false}};

bool IsSharedVariable(int id) {
    for (const VariableDesc& d : kEffectRectangleVars)
        if (d.id == id)
            return true;
    return id == kEffectEnable.id || id == kEffectToggle.id;
}

void Apply(EffectRun& run, const Setting& setting) {
    if (setting.fraction < 0)
        return;
    const VariableTable& table = run.effect().variables();
    for (int i = 0; i < table.count(); ++i) {
        const Variable* v = table.at(i);
        if (!v || v->is_heading() || IsSharedVariable(v->id()))
            continue;
        run.Set(v->id(), v->minimum() + (v->maximum() - v->minimum()) * setting.fraction);
    }
}

// Words of `after` that differ from what they should be outside `inside`
// (pitch padding included): the same as `before`, or 0 for an effect that
// clears its whole destination. The first few positions go into the message.
std::string ChangesOutside(const Picture& before, const Picture& after, const Rect& inside,
                           bool cleared) {
    if (before.words.size() != after.words.size())
        return "the picture changed size";
    std::string where;
    int changes = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.pitch; ++x) {
            const bool in = x >= inside.left && x < inside.right && y >= inside.top &&
                            y < inside.bottom;
            const uint32_t expected = cleared && x < before.width ? 0u : before.at(x, y);
            if (in || after.at(x, y) == expected)
                continue;
            if (++changes <= 4)
                where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return changes == 0 ? std::string() : std::to_string(changes) + " words changed:" + where;
}

// "Rotator" clears the whole destination before it draws the turned
// rectangle, so that only the turned picture remains.
bool ClearsWholeDestination(int type) {
    return type == effect_type::kRotator;
}

class LargeFrameEffectTest : public ::testing::TestWithParam<int> {};

TEST_P(LargeFrameEffectTest, StaysInsideItsRectangleAt3840By2160) {
    const Picture& picture = LargePicture();
    const Rect whole{0, 0, kWidth, kHeight};
    const Rect inner{97, 61, kWidth - 113, kHeight - 47};
    const bool cleared = ClearsWholeDestination(GetParam());
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        const Rect& rect = setting.whole ? whole : inner;
        EffectRun run(GetParam());
        ASSERT_TRUE(run.made());
        Apply(run, setting);
        const test::EffectResult result = run.Apply(picture, rect);
        EXPECT_EQ(ChangesOutside(picture, result.destination, rect, cleared), "");
        EXPECT_EQ(ChangesOutside(picture, result.source, rect, false), "");
    }
}

std::vector<int> VideoEffectTypes() {
    std::vector<int> types;
    for (const EffectClass& c : VideoEffectClasses())
        types.push_back(c.type_id);
    return types;
}

INSTANTIATE_TEST_SUITE_P(EveryVideoEffect, LargeFrameEffectTest,
                         ::testing::ValuesIn(VideoEffectTypes()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Type" + std::to_string(info.param);
                         });

// Its lookup tables cover the longest side of every output size, so an HD
// picture is bent like a small one instead of being left as it was.
TEST(LargeFrameSquareRoot, BendsPicturesAsWideAsTheLargestOutput) {
    static_assert(fx::kMaxSquareRootLines >= kWidth);
    const Picture in = test::MakePicture(kWidth, 4, [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
    });
    EffectRun bent(effect_type::kSquareRoot);
    bent.Set(298, 1.0);
    const Picture out = bent.Apply(in).destination;
    std::vector<int> table(kWidth);
    fx::BuildSquareRootTable(table.data(), kWidth, 1.0);
    for (int x : {0, 1, 100, 1919, 2500, kWidth - 1}) {
        EXPECT_EQ(out.at(x, 0), in.at(table[x], 0)) << x;
        EXPECT_EQ(out.at(x, 3), in.at(table[x], 3)) << x;
    }
    EXPECT_NE(out, in);
}

} // namespace
} // namespace vellum
