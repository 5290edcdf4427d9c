/*
 * Exercises the volume/pan and compressor audio effects that the effect factory makes, checking
 * exact 16-bit results. AudioRun gives each effect an owner of its own and sets variables either
 * by id or through animation keys. It pushes interleaved stereo samples through apply into a
 * destination filled with 0x5A5A, so a sample the effect skips shows as a mismatch.
 * CompressorCurve is checked on its own, through the effect, and against its table kernel.
 * Animated variables are checked against a read cursor that samples them at the start and then
 * every 441 frames.
 */
#include "render/effects/audio_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/effect_factory.h"
#include "variables/var_item.h"

namespace vellum {
namespace {

using fx::CompressorCurve;

constexpr int kVolumePan = 142;
constexpr int kCompressor = 514;
constexpr int kVolume = 123;
constexpr int kPan = 150;
constexpr int kHighBand = 515;
constexpr int kMediumHighBand = 516;
constexpr int kMediumLowBand = 517;
constexpr int kLowBand = 518;

// An audio effect made by the factory for an owner of its own.
class AudioRun {
public:
    // owner_ is declared before effect_, so it is built first and destroyed last, and the effect
    // never outlives the VarItem it was given.
    explicit AudioRun(int type) : effect_(create_audio_effect(type, &owner_, nullptr, nullptr)) {}

    Effect& effect() { return *effect_; }
    VarItem& owner() { return owner_; }
    Variable& var(int id) { return *effect_->variables().find_by_id(id); }
    AudioRun& Set(int id, double v) {
        // A rejected id is reported without stopping the test, and returning *this lets Set calls
        // be chained.
        EXPECT_TRUE(effect_->variables().set_value(id, 0, v)) << "variable " << id;
        return *this;
    }

    // Interleaved samples through apply, the first at `time`; the destination
    // starts poisoned.
    std::vector<std::int16_t> Apply(const std::vector<std::int16_t>& samples, int time = 0) {
        std::vector<std::int16_t> out(samples.size(), 0x5A5A);
        // apply takes a byte count of two bytes per 16-bit sample, so three stereo frames (six
        // samples) pass 12.
        EXPECT_TRUE(
            effect_->apply(samples.data(), out.data(), static_cast<int>(samples.size() * 2), time));
        return out;
    }

private:
    VarItem owner_;
    std::unique_ptr<Effect> effect_;
};

std::vector<std::int16_t> Constant(int frames, int left, int right) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<std::int16_t>(left));
        samples.push_back(static_cast<std::int16_t>(right));
    }
    return samples;
}

// The cases fit left gain = volume × min(1, 1 − pan) and right gain = volume × min(1, 1 + pan),
// truncated toward zero. For example, pan 0.5 gives 10001 × 0.5 = 5000.5 → 5000 on the left, and
// volume 0.5 with pan −0.5 gives 500 on the left and 250 on the right.
TEST(VolumePanTest, GainsFollowTheLinearPanLaw) {
    struct Case {
        double volume, pan;
        int left, right;         // source
        int out_left, out_right; // expected, truncated toward zero
    };
    const Case cases[] = {
        {1, 0.5, 10001, -10001, 5000, -10001}, // left halved, right kept
        {1, -1, 12345, 12345, 12345, 0},       // right silenced
        {1, 1, 12345, 12345, 0, 12345},        // left silenced
        {1, 0, -32768, 32767, -32768, 32767},  // centre: both at full
        {0.5, 0, -3, 3, -1, 1},                // -1.5 truncates to -1
        {0.5, -0.5, 1000, 1000, 500, 250},     // volume and pan multiply
        {0, 0, 32767, -32768, 0, 0},
    };
    for (const Case& c : cases) {
        AudioRun run(kVolumePan);
        run.Set(kVolume, c.volume).Set(kPan, c.pan);
        EXPECT_EQ(run.Apply(Constant(3, c.left, c.right)), Constant(3, c.out_left, c.out_right))
            << "volume " << c.volume << " pan " << c.pan;
    }
}

TEST(CompressorTest, DefaultBandsLeaveEverySampleWithinTruncation) {
    // All 65536 sample values, one after another, so apply sees them as 32768 stereo frames.
    std::vector<std::int16_t> every;
    for (int x = -32768; x <= 32767; ++x)
        every.push_back(static_cast<std::int16_t>(x));
    AudioRun run(kCompressor);
    const std::vector<std::int16_t> out = run.Apply(every);
    for (std::size_t i = 0; i < every.size(); ++i) {
        const int x = every[i];
        const int y = out[i];
        ASSERT_LE(std::abs(y - x), 1) << x;
        // Zero stays zero, and a nonzero sample may truncate to 0 but never lands on the other
        // side of zero.
        ASSERT_TRUE(x == 0 ? y == 0 : (x < 0) == (y < 0) || y == 0) << x;
    }
}

// The cases fit a curve through (0, 0), (8192, low), (16384, medium low), (24576, medium high) and
// (32767, high), with each band scaled by 32767, linear between the points, truncated toward zero
// and mirrored for negative samples. For example, the expander case gives 4096 → 0.5 × 0.5 × 32767
// = 8191.75 → 8191.
TEST(CompressorTest, CurveMapsBandEdgesAndBetween) {
    struct Case {
        const char* name;
        double low, medium_low, medium_high, high;
        int x, y;
    };
    const Case cases[] = {
        // "Low Band" at 0: below 8192 silenced, then a ramp to 0.5 x 32767.
        {"low 0: quiet sample", 0, 0.5, 0.75, 1, 4000, 0},
        {"low 0: just below the band", 0, 0.5, 0.75, 1, 8191, 0},
        {"low 0: band edge", 0, 0.5, 0.75, 1, 8192, 0},
        {"low 0: ramp middle", 0, 0.5, 0.75, 1, 12288, 8191}, // 0.25 x 32767
        {"low 0: ramp middle, negative", 0, 0.5, 0.75, 1, -12288, -8191},
        {"low 0: ramp end", 0, 0.5, 0.75, 1, 16384, 16383}, // 0.5 x 32767
        {"low 0: loud samples as before", 0, 0.5, 0.75, 1, 30000, 29999},
        // The last segment is one short: 24576..32767.
        {"high 0.5: top", 1, 1, 1, 0.5, 32767, 16383},
        {"high 0.5: most negative", 1, 1, 1, 0.5, -32768, -16383},
        {"expander: low raised", 0.5, 0.5, 0.75, 1, 4096, 8191},
        {"silence stays silent", 1, 1, 1, 1, 0, 0},
        {"full bands: everything loud", 1, 1, 1, 1, 8192, 32767},
    };
    for (const Case& c : cases) {
        const CompressorCurve curve =
            CompressorCurve::FromBands(c.low, c.medium_low, c.medium_high, c.high);
        // The curve is checked on its own first, then through the effect with the same four bands
        // set as variables, and both must give y.
        EXPECT_EQ(curve(static_cast<std::int16_t>(c.x)), c.y) << c.name;

        AudioRun run(kCompressor);
        run.Set(kLowBand, c.low)
            .Set(kMediumLowBand, c.medium_low)
            .Set(kMediumHighBand, c.medium_high)
            .Set(kHighBand, c.high);
        // The right channel carries the negated sample, except for −32768, whose negation does not
        // fit in int16; that case puts 0 on the right, which maps to 0.
        EXPECT_EQ(run.Apply(Constant(2, c.x, -c.x == 32768 ? 0 : -c.x)),
                  Constant(2, c.y, -c.x == 32768 ? 0 : -c.y))
            << c.name;
    }
}

// The read cursor: values at the time handed to apply for frame 0, then
// 10 ms later after frame 0 and after every frame whose index divides by 441.
// The owner's own time plays no part.
TEST(AudioEffectCursorTest, VariablesAreReadEveryTenMillisecondsOfSound) {
    AudioRun run(kVolumePan);
    // Volume t / 640 on a source of 6400: the output is exactly 10 x t.
    run.var(kVolume).set_key(0, 0.0);
    // Keys at 0 and 640 give volume t / 640, so 6400 × t / 640 = 10 × t. A read at time 200 gives
    // 2000, and one at 210 gives 2100.
    run.var(kVolume).set_key(640, 1.0);
    // The owner's time is 600; had it been used, frame 0 would come out as 6000 rather than 2000.
    run.owner().SetTime(600);
    // Three whole 441-frame intervals plus ten frames of a fourth make 1333 frames, with read
    // times from 200 up to 240.
    const int frames = 3 * 441 + 10;
    const std::vector<std::int16_t> out = run.Apply(Constant(frames, 6400, 6400), 200);

    const auto expected_at = [](int frame) {
        if (frame == 0)
            return 2000;
        const int reads = (frame + 440) / 441; // frames 1..441 read once more, and so on
        return 10 * (200 + 10 * reads);
    };
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(out[2 * i], expected_at(i)) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], expected_at(i)) << "frame " << i;
    }
    // Frame 441 still uses the read at 210; frame 442 is the first frame after the next read, at
    // 220.
    EXPECT_EQ(out[2 * 441], 2100);
    EXPECT_EQ(out[2 * 442], 2200);
}

TEST(AudioEffectCursorTest, CompressorBandsFollowTheSameCursor) {
    AudioRun run(kCompressor);
    // "Low Band" goes from 0.25 (identity) to 0 by 10 ms.
    run.var(kLowBand).set_key(0, 0.25);
    run.var(kLowBand).set_key(10, 0.0);
    // Frame 0 reads the bands at time 0, where 4096 loses one to truncation (4095). Frames 1 and 2
    // read at time 10, where a low band of 0 silences 4096.
    const std::vector<std::int16_t> out = run.Apply(Constant(3, 4096, -4096));
    EXPECT_EQ(out, (std::vector<std::int16_t>{4095, -4095, 0, 0, 0, 0}));
}

TEST(CompressorTest, TableGivesWhatTheCurveGives) {
    const CompressorCurve curves[] = {
        CompressorCurve{},
        CompressorCurve::FromBands(0, 0.5, 0.75, 1),
        CompressorCurve::FromBands(0.5, 0.5, 0.75, 1),
        CompressorCurve::FromBands(1, 1, 1, 0.5),
        CompressorCurve::FromBands(0.1, 0.9, 0.3, 0.7),
        CompressorCurve::FromBands(1, 1, 1, 1),
    };
    std::vector<std::int16_t> every;
    for (int x = -32768; x <= 32767; ++x)
        every.push_back(static_cast<std::int16_t>(x));
    std::vector<std::int16_t> table(fx::kCompressorTableSize);
    std::vector<std::int16_t> direct(every.size());
    std::vector<std::int16_t> looked_up(every.size());
    for (const CompressorCurve& curve : curves) {
        // Each curve must give the same output from the table as computed directly, over every
        // sample value, including the curve whose bands do not rise (0.1, 0.9, 0.3, 0.7).
        fx::FillCompressorTable(curve, table.data());
        fx::CompressorKernel(every.data(), direct.data(), every.size(), curve);
        fx::CompressorTableKernel(every.data(), looked_up.data(), every.size(), table.data());
        ASSERT_EQ(looked_up, direct) << curve.output[1] << " " << curve.output[4];
    }
}

// Bands that change, then hold: the runs switch between computing and the
// table, and every sample still follows the bands of its run.
TEST(CompressorTest, ChangingAndSteadyBandsGiveTheSameCurve) {
    AudioRun run(kCompressor);
    run.var(kLowBand).set_key(0, 0.25);
    run.var(kLowBand).set_key(10, 0.0);
    run.var(kHighBand).set_key(20, 1.0);
    run.var(kHighBand).set_key(30, 0.5);
    // 2215 frames give reads at times 0, 10, … 60. The low band reaches 0 after frame 0, and the
    // high band falls from 1 to 0.5 between the reads at 20 and 30.
    const int frames = 5 * 441 + 10;
    std::vector<std::int16_t> source;
    for (int i = 0; i < 2 * frames; ++i)
        source.push_back(static_cast<std::int16_t>((i * 37) % 65536 - 32768));
    const std::vector<std::int16_t> out = run.Apply(source);
    const auto curve_at = [](int t) {
        const double low = t == 0 ? 0.25 : 0.0;
        const double high = t <= 20 ? 1.0 : t >= 30 ? 0.5 : 1.0 - 0.5 * (t - 20) / 10.0;
        return CompressorCurve::FromBands(low, 0.5, 0.75, high);
    };
    for (int i = 0; i < frames; ++i) {
        // The read time for frame i is 10 × ((i + 440) / 441): 0 for frame 0, 10 for frames 1..441
        // and 20 for frames 442..882.
        const CompressorCurve curve = curve_at(10 * ((i + 440) / 441));
        ASSERT_EQ(out[2 * i], curve(source[2 * i])) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], curve(source[2 * i + 1])) << "frame " << i;
    }
}

TEST(AudioEffectTest, BothEffectsReportAResultAndStayWithinTheByteCount) {
    for (int type : {kVolumePan, kCompressor}) {
        AudioRun run(type);
        std::vector<std::int16_t> source = Constant(3, 1000, 1000);
        std::vector<std::int16_t> out(6, 77);
        // Ten bytes: two whole frames; the half frame after them is not touched.
        EXPECT_TRUE(run.effect().apply(source.data(), out.data(), 10, 0)) << type;
        EXPECT_NE(out[3], 77) << type;
        EXPECT_EQ(out[4], 77) << type;
        EXPECT_EQ(out[5], 77) << type;
        EXPECT_TRUE(run.effect().apply(source.data(), out.data(), 0, 0)) << type;
    }
}

} // namespace
} // namespace vellum
