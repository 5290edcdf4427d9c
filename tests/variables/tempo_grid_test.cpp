/*
 * Tests TempoGrid, which turns a tempo, a bar shape and a quantize mode into a grid step in
 * milliseconds and uses it to snap times and find neighbouring grid times. Setters refuse or clamp
 * bad input and report whether anything changed. Restore reads a fixed stored block and falls back
 * to usable values for damaged fields. The tests build grids through Grid, then check values(),
 * QuantizeStep, SnapTime, NextGridTime, PreviousGridTime and the Store/Restore byte layout.
 */
#include "variables/tempo_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/sized_block.h"

namespace vellum {
namespace {

// Takes units per bar before unit size, the reverse of their order in TempoGridValues; each
// setter's clamping or refusal still applies, so a rejected argument leaves the default in place.
TempoGrid Grid(double bpm, int units_per_bar, int unit_size, int quantize) {
    TempoGrid g;
    g.SetBeatsPerMinute(bpm);
    g.SetUnitsPerBar(units_per_bar);
    g.SetUnitSize(unit_size);
    g.SetQuantize(quantize);
    return g;
}

TEST(TempoGrid, StartsAt60BeatsFourFourAndQuantizeOff) {
    TempoGrid g;
    // The values read as beats per minute, unit size, units per bar, quantize mode and one further
    // stored word; with quantize off, QuantizeStep holds no value.
    EXPECT_EQ(g.values(), (TempoGridValues{60.0, 4, 4, kQuantizeOff, 0}));
    EXPECT_FALSE(g.QuantizeStep());
}

TEST(TempoGrid, EveryQuantizeModeHasItsStep) {
    struct Case {
        int mode;
        double bpm;
        int units_per_bar, unit_size;
        double step;
    };
    // Each case gives the expected step in milliseconds. For mode 162 the step is one bar, so at
    // 120 bpm a 4/4 bar of four 500 ms beats is 2000, while three eighths is 750. Modes 163 to 168
    // halve the step each time, from 1000 down to 31.25 at 120 bpm, and the last case shows the
    // step growing twelvefold as the tempo falls from 120 to 10.
    const Case cases[] = {
        {159, 60, 4, 4, 10},    {634, 60, 4, 4, 33.333333333333336},
        {633, 60, 4, 4, 40},    {632, 60, 4, 4, 41.666666666666664},
        {631, 60, 4, 4, 50},    {588, 60, 4, 4, 66.66666666666667},
        {160, 60, 4, 4, 100},   {161, 60, 4, 4, 1000},
        {162, 120, 4, 4, 2000}, {162, 120, 3, 8, 750}, // three eighths: one and a half beats
        {162, 120, 1, 16, 125},                        // a quarter beat; never a bar of no length
        {163, 120, 4, 4, 1000}, {164, 120, 4, 4, 500},
        {165, 120, 4, 4, 250},  {166, 120, 4, 4, 125},
        {167, 120, 4, 4, 62.5}, {168, 120, 4, 4, 31.25},
        {164, 10, 4, 4, 6000},
    };
    for (const Case& c : cases) {
        const TempoGrid g = Grid(c.bpm, c.units_per_bar, c.unit_size, c.mode);
        // ASSERT ends the test before the dereference below if a mode yields no step.
        ASSERT_TRUE(g.QuantizeStep()) << c.mode;
        EXPECT_DOUBLE_EQ(*g.QuantizeStep(), c.step) << "mode " << c.mode << " at " << c.bpm;
    }
    // The table of modes must hold exactly 16 entries, so adding or dropping one shows up here.
    EXPECT_EQ(std::size(kQuantizeModes), 16u);
}

TEST(TempoGrid, SnapRoundsHalfAStepDown) {
    struct Case {
        int mode;
        double bpm;
        int t, snapped;
    };
    // Positive times go to the nearest grid time, with an exact half going down: at step 1000,
    // 1500 gives 1000 and 1501 gives 2000. Both negative cases move toward zero, -400 to 0 and
    // -1600 to -1000. With the 33.33 ms step, 50 falls to 33.33 and 51 rises to 66.67, each
    // truncated to a whole millisecond. Mode 158 returns the time unchanged.
    const Case cases[] = {
        {161, 60, 1499, 1000},  {161, 60, 1500, 1000},   {161, 60, 1501, 2000},
        {161, 60, 0, 0},        {161, 60, 499, 0},       {161, 60, 501, 1000},
        {161, 60, -400, 0},     {161, 60, -1600, -1000}, // toward zero on both sides
        {164, 120, 1234, 1000}, {164, 120, 1250, 1000},  {164, 120, 1251, 1500},
        {634, 60, 50, 33},      {634, 60, 51, 66}, // thirds of a second truncate
        {158, 60, 1234, 1234},  {158, 60, -7, -7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grid(c.bpm, 4, 4, c.mode).SnapTime(c.t), c.snapped)
            << "mode " << c.mode << " t " << c.t;
}

TEST(TempoGrid, NextAndPreviousGridTimes) {
    struct Case {
        int mode;
        double bpm;
        int t, next, previous;
    };
    // Mode 158 has no grid, so both neighbours are a fixed 100 ms away; with a grid, 1234 at step
    // 500 gives 1500 after it and 500 before it.
    const Case cases[] = {
        {158, 60, 1234, 1334, 1134},                        // no grid: one step is 100 ms
        {161, 60, 1234, 2000, 0},    {164, 120, 0, 500, 0}, // snapping truncates toward zero below
                                                            // 0 too
        {164, 120, -400, 0, -500},   {164, 120, 1234, 1500, 500}, {634, 60, 0, 33, 0},
    };
    for (const Case& c : cases) {
        const TempoGrid g = Grid(c.bpm, 4, 4, c.mode);
        EXPECT_EQ(g.NextGridTime(c.t), c.next) << "mode " << c.mode << " t " << c.t;
        EXPECT_EQ(g.PreviousGridTime(c.t), c.previous) << "mode " << c.mode << " t " << c.t;
    }
}

TEST(TempoGrid, StaysInsideTheTimeRange) {
    const TempoGrid g = Grid(10, 16, 1, 162); // the longest step: 384 s
    // INT_MAX is about 5592.4 steps of 384000 ms, and 5593 steps would pass it, so the next grid
    // time stops at the last multiple that fits, 2147328000.
    EXPECT_EQ(g.NextGridTime(INT_MAX), 5592 * 384000);
    // Going back from INT_MIN must likewise give a time inside the int range rather than wrap.
    EXPECT_EQ(g.PreviousGridTime(INT_MIN), -5591 * 384000); // toward zero
}

TEST(TempoGrid, SettersRefuseClampAndReportChange) {
    struct Case {
        const char* what;
        bool (*set)(TempoGrid&);
        bool changed;
        TempoGridValues after;
    };
    // Beats per minute clamp into 10..240 and count as a change, while NaN is refused. Units per
    // bar outside 1..16, unit size 3 and quantize 169 are refused and leave the defaults. Each
    // setter returns true only when the stored value actually changes, so setting the current
    // value again gives false.
    const Case cases[] = {
        {"bpm 500 clamps",
         [](TempoGrid& g) { return g.SetBeatsPerMinute(500); },
         true,
         {240, 4, 4, kQuantizeOff, 0}},
        {"bpm 5 clamps",
         [](TempoGrid& g) { return g.SetBeatsPerMinute(5); },
         true,
         {10, 4, 4, kQuantizeOff, 0}},
        {"bpm unchanged",
         [](TempoGrid& g) { return g.SetBeatsPerMinute(60); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"bpm NaN refused",
         [](TempoGrid& g) { return g.SetBeatsPerMinute(std::numeric_limits<double>::quiet_NaN()); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"bpm 133.5",
         [](TempoGrid& g) { return g.SetBeatsPerMinute(133.5); },
         true,
         {133.5, 4, 4, kQuantizeOff, 0}},
        {"units per bar 0",
         [](TempoGrid& g) { return g.SetUnitsPerBar(0); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"units per bar 17",
         [](TempoGrid& g) { return g.SetUnitsPerBar(17); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"units per bar 16",
         [](TempoGrid& g) { return g.SetUnitsPerBar(16); },
         true,
         {60, 4, 16, kQuantizeOff, 0}},
        {"unit size 3",
         [](TempoGrid& g) { return g.SetUnitSize(3); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"unit size 64",
         [](TempoGrid& g) { return g.SetUnitSize(64); },
         true,
         {60, 64, 4, kQuantizeOff, 0}},
        {"unit size 4 again",
         [](TempoGrid& g) { return g.SetUnitSize(4); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"unknown quantize",
         [](TempoGrid& g) { return g.SetQuantize(169); },
         false,
         {60, 4, 4, kQuantizeOff, 0}},
        {"quantize 1/8", [](TempoGrid& g) { return g.SetQuantize(165); }, true, {60, 4, 4, 165, 0}},
    };
    // A fresh grid per case keeps each setter's effect apart from the others.
    for (const Case& c : cases) {
        TempoGrid g;
        EXPECT_EQ(c.set(g), c.changed) << c.what;
        EXPECT_EQ(g.values(), c.after) << c.what;
    }
}

TEST(TempoGrid, StoredValuesRoundTrip) {
    TempoGrid g = Grid(133.25, 7, 8, 588);
    std::array<std::uint8_t, TempoGrid::kStoredBytes> bytes{};
    // Store writes kStoredBytes bytes: the tempo as a double at 0, then unit size at 8, units per
    // bar at 12 and quantize at 16, each a 32-bit int.
    g.Store(bytes);
    EXPECT_EQ(LoadF64(bytes.data()), 133.25);
    EXPECT_EQ(LoadI32(bytes.data() + 8), 8);
    EXPECT_EQ(LoadI32(bytes.data() + 12), 7);
    EXPECT_EQ(LoadI32(bytes.data() + 16), 588);
    StoreU32(bytes.data() + 20, 0xDEADBEEF); // the further value is kept as it is
    TempoGrid back;
    back.Restore(bytes);
    // Restore brings back every field, including the word at offset 20, in the same values()
    // order.
    EXPECT_EQ(back.values(), (TempoGridValues{133.25, 8, 7, 588, 0xDEADBEEF}));
}

TEST(TempoGrid, DamagedStoredValuesFallBackToSaneOnes) {
    struct Case {
        double bpm;
        int unit_size, units_per_bar, quantize;
        TempoGridValues want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Bad tempos go to the nearest bound: 0 and minus infinity become 10, infinity becomes 240,
    // and NaN takes the default 60. Out-of-range unit sizes and units per bar become 4. The
    // quantize word is kept as stored, even 12345, which SetQuantize would refuse.
    const Case cases[] = {
        {0, 0, 0, 158, {10, 4, 4, 158, 0}},
        {nan, 3, 99, 161, {60, 4, 4, 161, 0}},
        {inf, -8, -1, 162, {240, 4, 4, 162, 0}},
        {-inf, 64, 16, 12345, {10, 64, 16, 12345, 0}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, TempoGrid::kStoredBytes> bytes{};
        StoreF64(bytes.data(), c.bpm);
        StoreI32(bytes.data() + 8, c.unit_size);
        StoreI32(bytes.data() + 12, c.units_per_bar);
        StoreI32(bytes.data() + 16, c.quantize);
        TempoGrid g;
        g.Restore(bytes);
        EXPECT_EQ(g.values(), c.want) << c.bpm;
        // Whatever was restored, the next grid time after 0 must lie ahead, so the step is never
        // zero or negative.
        EXPECT_GT(g.NextGridTime(0), 0) << "a usable step";
    }
    // A mode the program does not know snaps nothing, as "Quantize Off".
    std::array<std::uint8_t, TempoGrid::kStoredBytes> bytes{};
    StoreF64(bytes.data(), 60);
    StoreI32(bytes.data() + 8, 4);
    StoreI32(bytes.data() + 12, 4);
    StoreI32(bytes.data() + 16, 12345);
    TempoGrid g;
    g.Restore(bytes);
    EXPECT_EQ(g.SnapTime(1234), 1234);
    // The next time is 100 ms on, the same fixed step used when there is no grid.
    EXPECT_EQ(g.NextGridTime(1234), 1334);
}

} // namespace
} // namespace vellum
