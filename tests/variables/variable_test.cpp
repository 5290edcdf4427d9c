/*
 * Tests Variable on its own. The value is read from its key-frame curve with clamping and the hold
 * flag, set_key and put_value are checked under the single-value flags, and key storage grows in
 * fixed steps. Other tests cover deleting keys and finding neighbours, and the commit and revert
 * edit step, including a randomized run that mixes in mirror and ForwardRelease from curve_ops.
 * Helpers build Variables from a short description and flatten their keys into (time, value) pairs
 * for comparison.
 */
#include "variables/variable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "variables/curve_ops.h"

namespace vellum {
namespace {

using Curve = std::vector<std::pair<int, double>>;

// Fixed name and id, with range 0..1, default 0 and no flags unless given.
VariableDesc Desc(double min = 0, double max = 1, double def = 0, std::uint32_t flags = 0) {
    return VariableDesc{"IDS_TEST", 901, min, max, def, flags};
}

// Applies set_key in the given order and ignores its results, so flags that keep one key still see
// every call.
void SetKeys(Variable& v, const Curve& keys) {
    for (const auto& [t, value] : keys)
        v.set_key(t, value);
}

// The stored (time, value) pairs in array order. Edit state and saved values are left out.
Curve CurveOf(const Variable& v) {
    Curve out;
    for (const KeyFrame& k : v.keys())
        out.emplace_back(k.time, k.value);
    return out;
}

// Each case builds a fresh Variable, applies the keys and reads at one time.
TEST(VariableValue, FollowsTheCurve) {
    struct Case {
        const char* what;
        VariableDesc desc;
        Curve keys;
        int t;
        double want;
    };
    const Curve ramp = {{0, 0.0}, {1000, 1.0}};
    // Interpolation uses the stored values and clamps only the result. With keys 0 to 2.0, time
    // 750 gives 1.5, clamped to 1.0, and time 250 gives 0.5. In the integer-distance case, 10 to
    // 13 spans 30, so time 11 gives 10 + 30/3 = 20.
    const Case cases[] = {
        {"no keys: default", Desc(0, 1, 0.3), {}, 123, 0.3},
        {"no keys: default clamped", Desc(0, 1, 5), {}, 0, 1.0},
        {"interpolated", Desc(), ramp, 250, 0.25},
        {"before the first key", Desc(), ramp, -10, 0.0},
        {"after the last key", Desc(), ramp, 5000, 1.0},
        {"exactly on a key", Desc(), ramp, 1000, 1.0},
        {"hold: just before the next key", Desc(0, 1, 0, kVarHold), ramp, 999, 0.0},
        {"hold: on the next key", Desc(0, 1, 0, kVarHold), ramp, 1000, 1.0},
        {"one key holds everywhere", Desc(), {{500, 0.7}}, -100000, 0.7},
        {"stored above max, read clamped", Desc(), {{0, 0.0}, {1000, 2.0}}, 750, 1.0},
        {"interpolates the unclamped values", Desc(), {{0, 0.0}, {1000, 2.0}}, 250, 0.5},
        {"middle segment", Desc(), {{0, 0.0}, {100, 1.0}, {300, 0.0}}, 200, 0.5},
        {"integer distances", Desc(0, 100), {{10, 10.0}, {13, 40.0}}, 11, 20.0},
    };
    for (const Case& c : cases) {
        Variable v(c.desc);
        SetKeys(v, c.keys);
        EXPECT_DOUBLE_EQ(v.value_at(c.t), c.want) << c.what;
    }
}

// The span from INT_MIN to INT_MAX is 2^32 - 1, too wide for an int. Time 0 sits 2^31 along it,
// about 0.5.
TEST(VariableValue, SpansTheWholeTimeRangeWithoutOverflow) {
    Variable v(Desc());
    SetKeys(v, {{INT_MIN, 0.0}, {INT_MAX, 1.0}});
    EXPECT_NEAR(v.value_at(0), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(v.value_at(INT_MIN), 0.0);
    EXPECT_DOUBLE_EQ(v.value_at(INT_MAX), 1.0);
}

TEST(VariableValue, ClampTestsTheMaximumFirst) {
    // Inverted bounds: whatever is above the maximum is the maximum, and only
    // then is the minimum looked at.
    Variable v(Desc(1, 0, 0));
    // Max is 0 and min is 1. 0.5 and 2.0 are above the maximum, so both give 0. -1.0 is not above
    // it but is below the minimum, so it gives 1.
    EXPECT_EQ(v.clamp(0.5), 0.0);
    EXPECT_EQ(v.clamp(2.0), 0.0);
    EXPECT_EQ(v.clamp(-1.0), 1.0);
}

// Keys inserted out of order end up sorted by time. Insertions set keys_dirty, while a change to
// an existing key after commit marks only that key kKeyChanged, with its committed 0.2 kept in
// saved_value.
TEST(VariableSetKey, InsertsChangesAndKeepsOrder) {
    Variable v(Desc());
    EXPECT_TRUE(v.set_key(300, 0.3));
    EXPECT_TRUE(v.set_key(100, 0.1));
    EXPECT_TRUE(v.set_key(200, 0.2));
    EXPECT_EQ(CurveOf(v), (Curve{{100, 0.1}, {200, 0.2}, {300, 0.3}}));
    EXPECT_TRUE(v.keys_dirty());

    v.commit();
    EXPECT_TRUE(v.set_key(200, 0.9)); // an existing time: changed in place
    EXPECT_EQ(v.key_count(), 3);
    EXPECT_FALSE(v.keys_dirty()) << "only insertions mark the array dirty";
    EXPECT_EQ(v.keys()[1].edit_state, kKeyChanged);
    EXPECT_EQ(v.keys()[1].saved_value, 0.2);
    // No edit leaves anything in a key's word field.
    for (const KeyFrame& k : v.keys())
        EXPECT_EQ(k.word, 0u);
}

// With kVarFixedSwitch, a set at a time with no key rewrites the single key's value and returns
// false. put_value returns true because the value was taken, and a set at the key's own time
// returns true.
TEST(VariableSetKey, SingleValueKeepsOneKeyFrame) {
    Variable v(Desc(0, 1, 0, kVarFixedSwitch));
    EXPECT_TRUE(v.set_key(100, 0.2));
    EXPECT_FALSE(v.set_key(500, 0.9)) << "no key frame at 500, although the value was set";
    EXPECT_EQ(CurveOf(v), (Curve{{100, 0.9}}));
    EXPECT_TRUE(v.put_value(700, 0.4)) << "put_value tells whether the value was taken";
    EXPECT_EQ(CurveOf(v), (Curve{{100, 0.4}}));
    EXPECT_TRUE(v.set_key(100, 0.5));
}

// NaN and both infinities are refused by set_key and put_value, and the curve is left untouched.
TEST(VariableSetKey, RefusesValuesThatAreNotNumbers) {
    Variable v(Desc());
    SetKeys(v, {{0, 0.5}});
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(v.set_key(0, bad));
        EXPECT_FALSE(v.put_value(10, bad));
    }
    EXPECT_EQ(CurveOf(v), (Curve{{0, 0.5}}));
}

// Capacity starts at 0 and grows by 100 whenever an insertion would leave no free record. At 100
// keys it is already 200.
TEST(VariableSetKey, GrowsInStepsOfAHundred) {
    Variable v(Desc());
    EXPECT_EQ(v.capacity(), 0);
    // After n insertions the capacity is the smallest step that keeps one
    // record free.
    const std::pair<int, int> after_inserts[] = {
        {1, 100}, {99, 100}, {100, 200}, {199, 200}, {200, 300}};
    int inserted = 0;
    for (const auto& [n, capacity] : after_inserts) {
        for (; inserted < n; ++inserted)
            ASSERT_TRUE(v.set_key(inserted * 10, 0.5));
        EXPECT_EQ(v.capacity(), capacity) << n << " key frames";
    }
    // Clearing empties the keys but leaves capacity at 300.
    v.clear_keys();
    EXPECT_EQ(v.capacity(), 300) << "the array never shrinks";
}

// key_at and delete_key need an exact time match, and both fail on an empty Variable.
TEST(VariableKeys, DeleteKeyAndKeyAt) {
    Variable v(Desc());
    SetKeys(v, {{100, 0.1}, {200, 0.2}, {300, 0.3}});
    EXPECT_TRUE(v.key_at(200));
    EXPECT_FALSE(v.key_at(250));
    EXPECT_FALSE(v.delete_key(250));
    EXPECT_TRUE(v.delete_key(200));
    EXPECT_EQ(CurveOf(v), (Curve{{100, 0.1}, {300, 0.3}}));
    Variable empty(Desc());
    EXPECT_FALSE(empty.delete_key(0));
    EXPECT_FALSE(empty.key_at(0));
}

// Deleting before or after t removes keys only when a key exists at t and some key lies on that
// side. The key at t is always kept.
TEST(VariableKeys, DeleteBeforeAndAfterKeepTheKeyAtT) {
    const Curve four = {{100, 0.1}, {200, 0.2}, {300, 0.3}, {400, 0.4}};
    struct Case {
        bool before;
        int t;
        bool removed;
        Curve left;
    };
    const Case cases[] = {
        {true, 300, true, {{300, 0.3}, {400, 0.4}}},
        {true, 100, false, four}, // already the first
        {true, 250, false, four}, // no key frame at t
        {false, 200, true, {{100, 0.1}, {200, 0.2}}},
        {false, 400, false, four}, // already the last
        {false, 50, false, four},
    };
    for (const Case& c : cases) {
        Variable v(Desc());
        SetKeys(v, four);
        EXPECT_EQ(c.before ? v.delete_keys_before(c.t) : v.delete_keys_after(c.t), c.removed)
            << (c.before ? "before " : "after ") << c.t;
        EXPECT_EQ(CurveOf(v), c.left) << (c.before ? "before " : "after ") << c.t;
    }
    Variable empty(Desc());
    EXPECT_FALSE(empty.delete_keys_before(0));
    EXPECT_FALSE(empty.delete_keys_after(0));
}

// previous_key and next_key look strictly before and after t, and return nullopt when no such key
// exists. This holds even at INT_MIN and INT_MAX.
TEST(VariableKeys, PreviousAndNextAreStrictlyBeforeAndAfter) {
    struct Case {
        Curve keys;
        int t;
        std::optional<int> previous, next;
    };
    const Curve two = {{100, 0}, {200, 0}};
    const Curve three = {{100, 0}, {200, 0}, {300, 0}};
    const Case cases[] = {
        {two, 200, 100, std::nullopt},
        {two, 150, 100, 200},
        {two, 100, std::nullopt, 200},
        {two, 99, std::nullopt, 100},
        {two, -5000, std::nullopt, 100},
        {two, 101, 100, 200},
        {two, 199, 100, 200},
        {two, 5000, 200, std::nullopt},
        {three, 200, 100, 300},
        {three, 250, 200, 300},
        {{{500, 0}}, 500, std::nullopt, std::nullopt},
        {{{500, 0}}, 501, 500, std::nullopt},
        {{{500, 0}}, 499, std::nullopt, 500},
        {{}, 0, std::nullopt, std::nullopt},
        {{{INT_MIN, 0}, {INT_MAX, 0}}, INT_MIN, std::nullopt, INT_MAX},
        {{{INT_MIN, 0}, {INT_MAX, 0}}, INT_MAX, INT_MIN, std::nullopt},
        {{{0, 0}, {INT_MAX, 0}}, INT_MAX - 1, 0, INT_MAX},
    };
    for (const Case& c : cases) {
        Variable v(Desc());
        SetKeys(v, c.keys);
        EXPECT_EQ(v.previous_key(c.t), c.previous) << "previous_key(" << c.t << ")";
        EXPECT_EQ(v.next_key(c.t), c.next) << "next_key(" << c.t << ")";
    }
}

// Revert puts the committed 0.2 back at 200, drops the inserted 250 and clears keys_dirty.
TEST(VariableEditStep, RevertRestoresChangedValuesAndDropsInsertions) {
    Variable v(Desc());
    SetKeys(v, {{100, 0.1}, {200, 0.2}, {300, 0.3}});
    v.commit();
    EXPECT_FALSE(v.has_uncommitted_changes());
    v.set_key(200, 0.9);
    v.set_key(250, 0.5);
    EXPECT_TRUE(v.has_uncommitted_changes());
    v.revert();
    EXPECT_EQ(CurveOf(v), (Curve{{100, 0.1}, {200, 0.2}, {300, 0.3}}));
    EXPECT_FALSE(v.keys_dirty());
    EXPECT_FALSE(v.has_uncommitted_changes());
}

TEST(VariableEditStep, RevertReturnsRemovedKeyFrames) {
    // Deleting, clearing or pasting over a curve is part of the edit step too:
    // undoing it must not lose the committed curve.
    const Curve committed = {{100, 0.1}, {200, 0.2}, {300, 0.3}, {400, 0.4}};
    struct Case {
        const char* what;
        void (*edit)(Variable&);
    };
    const Case cases[] = {
        {"delete one", [](Variable& v) { v.delete_key(200); }},
        {"delete before", [](Variable& v) { v.delete_keys_before(300); }},
        {"delete after", [](Variable& v) { v.delete_keys_after(100); }},
        {"clear", [](Variable& v) { v.clear_keys(); }},
        {"change, then delete",
         [](Variable& v) {
             v.set_key(200, 0.99);
             v.delete_key(200);
         }},
        {"delete, then set again at the same time",
         [](Variable& v) {
             v.delete_key(300);
             v.set_key(300, 0.77);
             v.set_key(350, 0.5);
         }},
    };
    // Each case starts from the same committed four keys. After revert, every key must be back and
    // marked kKeyCommitted.
    for (const Case& c : cases) {
        Variable v(Desc());
        SetKeys(v, committed);
        v.commit();
        c.edit(v);
        EXPECT_TRUE(v.has_uncommitted_changes()) << c.what;
        v.revert();
        EXPECT_EQ(CurveOf(v), committed) << c.what;
        for (const KeyFrame& k : v.keys())
            EXPECT_EQ(k.edit_state, kKeyCommitted) << c.what;
    }
}

// A deletion that was committed is no longer undone by a later revert.
TEST(VariableEditStep, CommitKeepsDeletions) {
    Variable v(Desc());
    SetKeys(v, {{100, 0.1}, {200, 0.2}});
    v.commit();
    v.delete_key(100);
    v.commit();
    v.revert();
    EXPECT_EQ(CurveOf(v), (Curve{{200, 0.2}}));
}

// Any mixture of edits between two commits is undone exactly by revert.
TEST(VariableEditStep, RevertIsExactAfterRandomEdits) {
    // The fixed seed makes the edit sequence the same on every run.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> time(0, 40);
    std::uniform_real_distribution<double> value(-2, 2);
    std::uniform_int_distribution<int> op(0, 7);
    Variable v(Desc(-1, 1, 0));
    Curve committed;
    for (int round = 0; round < 300; ++round) {
        const int edits = 1 + round % 9;
        for (int e = 0; e < edits; ++e) {
            // Times fall on a 25-unit grid from 0 to 1000, so many edits hit existing keys.
            const int t = time(rng) * 25;
            switch (op(rng)) {
            case 0:
            case 1:
            case 2:
                v.set_key(t, value(rng));
                break;
            case 3:
                // Indexing by t % key_count picks an existing key's time so the deletion usually
                // succeeds. On an empty curve, t itself is used.
                v.delete_key(v.key_count() ? v.keys()[t % v.key_count()].time : t);
                break;
            case 4:
                if (v.key_count())
                    v.delete_keys_before(v.keys()[t % v.key_count()].time);
                break;
            case 5:
                if (v.key_count())
                    v.delete_keys_after(v.keys()[t % v.key_count()].time);
                break;
            case 6:
                mirror(v);
                break;
            case 7:
                // About a quarter of the case-7 edits clear the curve, and the rest call
                // ForwardRelease.
                if (t % 4 == 0)
                    v.clear_keys();
                else
                    ForwardRelease(v, 1 + t);
                break;
            }
        }
        // Every third round, starting with round 0, commits and records the curve. The other
        // rounds revert and must match the last recorded curve.
        if (round % 3 == 0) {
            v.commit();
            committed = CurveOf(v);
        } else {
            v.revert();
            ASSERT_EQ(CurveOf(v), committed) << "round " << round;
        }
    }
}

// With kVarSingle, the set at 900 rewrites the single key at 0 to 0.75, and revert restores 0.25.
TEST(VariableEditStep, SingleValueRevertsToItsCommittedValue) {
    Variable v(Desc(0, 1, 0, kVarSingle));
    v.set_key(0, 0.25);
    v.commit();
    v.set_key(900, 0.75);
    EXPECT_DOUBLE_EQ(v.value_at(0), 0.75);
    v.revert();
    EXPECT_EQ(CurveOf(v), (Curve{{0, 0.25}}));
}

} // namespace
} // namespace vellum
