/*
 * Checks the keyframe curve operations on Variable: rescaled copying between value ranges with a
 * time offset, mirroring within the range, stretching onto the full range, and the three release
 * limits on how fast a curve may fall. Each test builds variables from a VariableDesc made by
 * Range, loads keys with SetKeys, runs one operation and compares the result key by key through
 * CurveOf and ExpectCurve. Several tests call commit before an operation and revert after it to
 * show the change can be undone, and check keys_dirty to show the operation marks the keys as
 * changed.
 */
#include "variables/curve_ops.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vellum {
namespace {

using Curve = std::vector<std::pair<int, double>>;

void SetKeys(Variable& v, const Curve& keys) {
    for (const auto& [t, value] : keys)
        v.set_key(t, value);
}

// Takes the keys as (time, value) pairs in the order keys() yields them, so the comparisons below
// depend on that order.
Curve CurveOf(const Variable& v) {
    Curve out;
    for (const KeyFrame& k : v.keys())
        out.emplace_back(k.time, k.value);
    return out;
}

void ExpectCurve(const Variable& v, const Curve& want, const char* what) {
    const Curve got = CurveOf(v);
    // ASSERT rather than EXPECT, so a size mismatch ends the comparison before got is indexed past
    // its end.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << what << " key " << i;
        // Values are compared within 1e-12 because rescaling computes them in floating point.
        EXPECT_NEAR(got[i].second, want[i].second, 1e-12) << what << " key " << i;
    }
}

VariableDesc Range(double min, double max, std::uint32_t flags = 0) {
    // The default equals the minimum, and every test variable shares one name and id, since these
    // tests look only at bounds and flags.
    return VariableDesc{"IDS_TEST", 902, min, max, min, flags};
}

TEST(CopyRescaled, ShiftsAndMapsOntoTheDestinationRange) {
    const Curve source_keys = {{0, 0.0}, {200, 0.5}, {400, 1.0}};
    struct Case {
        const char* what;
        VariableDesc destination;
        int offset;
        Curve want;
    };
    // The source range 0..1 onto -20..20 maps v to -20 + 40 * v, so 0.5 becomes 0. With offset
    // -300 the keys land at -300, -100 and 100, and only the last is kept, its 1 becoming 20. With
    // offset -200 into 0..2 the middle key lands exactly at 0 and is kept, its 0.5 becoming 1.
    const Case cases[] = {
        {"onto -20..20", Range(-20, 20), 0, {{0, -20}, {200, 0}, {400, 20}}},
        {"shifted later", Range(0, 1), 1000, {{1000, 0}, {1200, 0.5}, {1400, 1}}},
        {"negative offset drops what lands before 0", Range(-20, 20), -300, {{100, 20}}},
        {"key landing exactly at 0 is kept", Range(0, 2), -200, {{0, 1}, {200, 2}}},
        {"empty destination range: values copied as they are",
         Range(1, 1),
         0,
         {{0, 0}, {200, 0.5}, {400, 1}}},
        {"single-value destination keeps one key", Range(0, 10, kVarSingle), 0, {{0, 10}}},
    };
    for (const Case& c : cases) {
        Variable source(Range(0, 1));
        SetKeys(source, source_keys);
        Variable destination(c.destination);
        // No case expects keys at 50 and 60 to survive, so each case also shows the old curve is
        // replaced rather than merged.
        SetKeys(destination, {{50, 0.3}, {60, 0.4}});
        EXPECT_TRUE(CopyRescaled(source, destination, c.offset)) << c.what;
        ExpectCurve(destination, c.want, c.what);
        EXPECT_TRUE(destination.keys_dirty()) << c.what;
        ExpectCurve(source, source_keys, "the source stays as it was");
    }
}

TEST(CopyRescaled, RefusesAnEmptyOrFlatSourceAndLeavesTheDestination) {
    Variable empty(Range(0, 1));
    Variable flat(Range(0.5, 0.5));
    SetKeys(flat, {{0, 0.5}});
    // A source with no keys and one whose range has min equal to max both make CopyRescaled return
    // false.
    for (const Variable* source : {&empty, &flat}) {
        Variable destination(Range(0, 1));
        SetKeys(destination, {{10, 0.3}});
        EXPECT_FALSE(CopyRescaled(*source, destination, 0));
        ExpectCurve(destination, {{10, 0.3}}, "untouched");
    }
}

TEST(CopyRescaled, IntoItselfShiftsTheCurve) {
    Variable v(Range(0, 1));
    SetKeys(v, {{0, 0.2}, {100, 0.8}});
    // Source and destination are the same object and the ranges are equal, so only the times move,
    // each by 50.
    EXPECT_TRUE(CopyRescaled(v, v, 50));
    ExpectCurve(v, {{50, 0.2}, {150, 0.8}}, "self copy");
}

TEST(CopyRescaled, UndoBringsTheOverwrittenCurveBack) {
    Variable source(Range(0, 1));
    SetKeys(source, {{0, 1.0}});
    Variable destination(Range(0, 1));
    SetKeys(destination, {{100, 0.1}, {200, 0.2}});
    // This committed curve is what revert is expected to bring back after the copy overwrote it.
    destination.commit();
    CopyRescaled(source, destination, 0);
    destination.revert();
    ExpectCurve(destination, {{100, 0.1}, {200, 0.2}}, "after revert");
}

TEST(Mirror, TurnsValuesWithinTheRange) {
    struct Case {
        VariableDesc desc;
        Curve keys, want;
    };
    // Mirroring maps v to min + max - v: 0.2 in 0..1 becomes 0.8, 5 in -20..20 becomes -5, and 1.5
    // becomes -0.5.
    const Case cases[] = {
        {Range(0, 1), {{0, 0.2}, {10, 1.0}}, {{0, 0.8}, {10, 0.0}}},
        {Range(-20, 20), {{0, 5}, {10, -20}}, {{0, -5}, {10, 20}}},
        {Range(0, 1), {{0, 1.5}}, {{0, -0.5}}}, // unclamped values mirror as stored
    };
    for (const Case& c : cases) {
        Variable v(c.desc);
        SetKeys(v, c.keys);
        v.commit();
        EXPECT_TRUE(mirror(v));
        ExpectCurve(v, c.want, "mirror");
        EXPECT_TRUE(v.keys_dirty());
        v.revert();
        ExpectCurve(v, c.keys, "mirror reverted");
    }
    Variable empty(Range(0, 1));
    EXPECT_FALSE(mirror(empty));
}

TEST(FullRange, StretchesTheUsedValuesOntoTheRange) {
    Variable v(Range(0, 1));
    SetKeys(v, {{0, 0.25}, {10, 0.5}, {20, 0.75}});
    // The used values 0.25..0.75 are stretched so the lowest reaches the minimum and the highest
    // the maximum: (v - 0.25) / 0.5 gives 0, 0.5 and 1.
    EXPECT_TRUE(FullRange(v));
    ExpectCurve(v, {{0, 0}, {10, 0.5}, {20, 1}}, "0..1");

    Variable wide(Range(-20, 20));
    SetKeys(wide, {{0, 1}, {10, 3}});
    EXPECT_TRUE(FullRange(wide));
    ExpectCurve(wide, {{0, -20}, {10, 20}}, "-20..20");

    Variable flat(Range(0, 1));
    SetKeys(flat, {{0, 0.4}, {10, 0.4}});
    // With every value equal there is no spread to stretch, so FullRange returns false and keeps
    // the keys.
    EXPECT_FALSE(FullRange(flat));
    ExpectCurve(flat, {{0, 0.4}, {10, 0.4}}, "flat stays");
    Variable empty(Range(0, 1));
    EXPECT_FALSE(FullRange(empty));
}

TEST(Release, LimitsHowFastTheCurveFalls) {
    enum Kind { kForward, kBackward, kBoth };
    struct Case {
        const char* what;
        Kind kind;
        VariableDesc desc;
        int release_ms;
        Curve keys, want;
    };
    // The fall allowed is the range width per release_ms. With width 1 and 1000 ms, 500 ms allows
    // 0.5, so 1.0 then 0.0 becomes 0.5. In the second case 250 is raised to 0.75, 500 falls from
    // there to 0.5, and 1500 may reach 0. A stored 5.0 limits as if it were 1. Width 40 over 250
    // ms allows 10, so 20 falls only to 10. Backward raises the keys before a peak instead.
    const Case cases[] = {
        {"forward: half the range in half R",
         kForward,
         Range(0, 1),
         1000,
         {{0, 1.0}, {500, 0.0}},
         {{0, 1.0}, {500, 0.5}}},
        {"forward: a raised key raises the next limit",
         kForward,
         Range(0, 1),
         1000,
         {{0, 1.0}, {250, 0.0}, {500, 0.0}, {1500, 0.0}},
         {{0, 1.0}, {250, 0.75}, {500, 0.5}, {1500, 0.0}}},
        {"forward: rising keys stay",
         kForward,
         Range(0, 1),
         1000,
         {{0, 0.0}, {10, 1.0}},
         {{0, 0.0}, {10, 1.0}}},
        {"forward: a value above the range counts as the maximum",
         kForward,
         Range(0, 1),
         1000,
         {{0, 5.0}, {500, 0.0}},
         {{0, 5.0}, {500, 0.5}}},
        {"forward: scaled by the range",
         kForward,
         Range(-20, 20),
         1000,
         {{0, 20.0}, {250, -20.0}},
         {{0, 20.0}, {250, 10.0}}},
        {"backward: a ramp before the peak",
         kBackward,
         Range(0, 1),
         1000,
         {{0, 0.0}, {500, 1.0}},
         {{0, 0.5}, {500, 1.0}}},
        {"both: ramps on either side",
         kBoth,
         Range(0, 1),
         1000,
         {{0, 0.0}, {500, 1.0}, {1000, 0.0}},
         {{0, 0.5}, {500, 1.0}, {1000, 0.5}}},
    };
    for (const Case& c : cases) {
        Variable v(c.desc);
        SetKeys(v, c.keys);
        const bool ok = c.kind == kForward    ? ForwardRelease(v, c.release_ms)
                        : c.kind == kBackward ? BackwardRelease(v, c.release_ms)
                                              : BidirectionalRelease(v, c.release_ms);
        EXPECT_TRUE(ok) << c.what;
        ExpectCurve(v, c.want, c.what);
    }
}

TEST(Release, NeedsKeyFramesAndAPositiveTime) {
    Variable v(Range(0, 1));
    SetKeys(v, {{0, 1.0}, {500, 0.0}});
    // All three functions refuse zero and negative release times and leave the curve as it was.
    for (int r : {0, -1000}) {
        EXPECT_FALSE(ForwardRelease(v, r));
        EXPECT_FALSE(BackwardRelease(v, r));
        EXPECT_FALSE(BidirectionalRelease(v, r));
    }
    ExpectCurve(v, {{0, 1.0}, {500, 0.0}}, "unchanged");
    Variable empty(Range(0, 1));
    EXPECT_FALSE(ForwardRelease(empty, 1000));
}

} // namespace
} // namespace vellum
