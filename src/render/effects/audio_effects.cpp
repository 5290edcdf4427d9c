/*
 * Sample processing for the two built-in audio effects, Volume/Pan and the 4-band compressor. Each
 * apply splits its buffer with ForEachReadRun, rereading the variables every kFramesPerRead frames
 * at a time 10 ms later. Each run goes to a plain kernel over interleaved stereo samples.
 * CompressorEffect also keeps a per-magnitude lookup table, rebuilt only when the same curve comes
 * up in two runs in a row, and otherwise evaluates the curve sample by sample.
 */
#include "render/effects/audio_effects.h"

#include <algorithm>
#include <climits>

#include "render/audio_mix.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

constexpr double kFullScale = 32767;

// Runs `process(first, count, values)` over the frames in the runs between
// variable reads: frame 0 alone with the values at `start_ms`, then
// runs of `per_read` frames, each ending at a frame index divisible by
// `per_read`, the read time `step_ms` later each time.
template <typename Read, typename Process>
void ForEachReadRun(int start_ms, int frames, int per_read, int step_ms, Read read,
                    Process process) {
    int t = start_ms;
    auto values = read(t);
    int first = 0;
    while (first < frames) {
        // Traced: 1000 frames with per_read 441 give runs [0,1), [1,442), [442,883) and
        // [883,1000), read at start_ms, +10, +20 and +30.
        const int end = first == 0 ? 1 : std::min(frames, first + per_read);
        process(first, end - first, values);
        first = end;
        // No read follows the last run.
        if (first < frames) {
            // Saturates at INT_MAX instead of overflowing when a long buffer runs near the end of
            // the time range.
            t = t > INT_MAX - step_ms ? INT_MAX : t + step_ms;
            values = read(t);
        }
    }
}

} // namespace

// --- Volume/Pan --------------------------------------------------------------------

VolumePanGains volume_pan_gains(double volume, double pan) {
    // Positive pan cuts the left gain and negative pan the right. Pan 0.25 gives left 0.75 and
    // right 1; pan -1 gives left 1 and right 0.
    return {volume, 1 - std::max(pan, 0.0), 1 - std::max(-pan, 0.0)};
}

void VolumePanKernel(const std::int16_t* source, std::int16_t* destination, std::size_t frames,
                       const VolumePanGains& gains) {
    const double v = gains.volume;
    const double gl = gains.left;
    const double gr = gains.right;
    for (std::size_t i = 0; i < frames; ++i) {
        // Even indices are left samples and odd ones right. The double product is truncated toward
        // zero on conversion.
        destination[2 * i] = static_cast<std::int16_t>(source[2 * i] * v * gl);
        destination[2 * i + 1] = static_cast<std::int16_t>(source[2 * i + 1] * v * gr);
    }
}

VolumePanEffect::VolumePanEffect(const EffectContext& context) : AudioEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kVolume);
    variables().register_variable(kPan);
}

bool VolumePanEffect::apply(const std::int16_t* source, std::int16_t* destination, int byte_count,
                            int time) {
    // Spare bytes past the last whole frame are left alone, and fewer than one frame answers true
    // without writing.
    const int frames = byte_count / kMixBytesPerFrame;
    if (frames <= 0)
        return true;
    const VariableTable& vars = variables();
    ForEachReadRun(
        time, frames, kFramesPerRead, kReadStepMs,
        [&vars](int t) {
            return volume_pan_gains(vars.value(kVolume.id, t), vars.value(kPan.id, t));
        },
        [source, destination](int first, int count, const VolumePanGains& gains) {
            // Each frame holds two samples, so run offsets double.
            VolumePanKernel(source + 2 * first, destination + 2 * first,
                              static_cast<std::size_t>(count), gains);
        });
    return true;
}

// --- 4-Band Compressor / Expander ----------------------------------------------------

CompressorCurve CompressorCurve::FromBands(double low, double medium_low, double medium_high,
                                           double high) {
    CompressorCurve curve;
    // Band levels are fractions of full scale: 0.5 puts the output at that knot at 16383.5.
    curve.output[1] = low * kFullScale;
    curve.output[2] = medium_low * kFullScale;
    curve.output[3] = medium_high * kFullScale;
    curve.output[4] = high * kFullScale;
    return curve;
}

std::int16_t CompressorCurve::operator()(std::int16_t x) const {
    // Widened to int so -32768 negates without overflow; the min then folds it onto 32767.
    const int magnitude = x < 0 ? -int{x} : int{x};
    const int a = std::min(magnitude, 32767);
    // 8192 wide segments; the last ends at 32767, one short.
    const int k = a >> 13;
    const int x0 = kInput[k];
    const int x1 = kInput[k + 1];
    // The curve is linear between the segment's knots. With a = 12288 in the 8192..16384 segment,
    // y lies halfway between output[1] and output[2].
    double y = ((x1 - a) * output[k] + (a - x0) * output[k + 1]) / (x1 - x0);
    if (x < 0)
        y = -y;
    // Negative results clamp to -32767, so -32768 never comes out.
    return static_cast<std::int16_t>(std::clamp(y, -kFullScale, kFullScale));
}

void CompressorKernel(const std::int16_t* source, std::int16_t* destination, std::size_t samples,
                       const CompressorCurve& curve) {
    // The loop counts samples, not frames, and both channels share the curve.
    for (std::size_t i = 0; i < samples; ++i)
        destination[i] = curve(source[i]);
}

void FillCompressorTable(const CompressorCurve& curve, std::int16_t* table) {
    // The table kernel indexes up to 32767, so kCompressorTableSize must cover every magnitude
    // through 32767.
    for (std::size_t a = 0; a < kCompressorTableSize; ++a)
        table[a] = curve(static_cast<std::int16_t>(a));
}

void CompressorTableKernel(const std::int16_t* source, std::int16_t* destination,
                             std::size_t samples, const std::int16_t* table) {
    for (std::size_t i = 0; i < samples; ++i) {
        const int x = source[i];
        const int a = std::min(x < 0 ? -x : x, 32767);
        const int y = table[a];
        // Negative input takes the mirrored table value, matching the curve's own sign handling,
        // so the table and direct paths agree sample for sample.
        destination[i] = static_cast<std::int16_t>(x < 0 ? -y : y);
    }
}

CompressorEffect::CompressorEffect(const EffectContext& context)
    : AudioEffect(context), table_(kCompressorTableSize) {
    variables().register_group(kCompressorVars);
}

void CompressorEffect::Process(const std::int16_t* source, std::int16_t* destination,
                               std::size_t samples, const CompressorCurve& curve) {
    // The table is filled only when the curve equals the previous run's and is not already tabled.
    // A steady curve pays for one fill, while a curve that changes every 10 ms stays on the direct
    // kernel.
    if (!(table_ready_ && curve == table_curve_) && curve == last_curve_) {
        FillCompressorTable(curve, table_.data());
        table_curve_ = curve;
        table_ready_ = true;
    }
    // The curve is remembered for the next run's comparison, whether or not a table was built.
    last_curve_ = curve;
    if (table_ready_ && curve == table_curve_)
        CompressorTableKernel(source, destination, samples, table_.data());
    else
        CompressorKernel(source, destination, samples, curve);
}

bool CompressorEffect::apply(const std::int16_t* source, std::int16_t* destination, int byte_count,
                             int time) {
    const int frames = byte_count / kMixBytesPerFrame;
    if (frames <= 0)
        return true;
    const VariableTable& vars = variables();
    ForEachReadRun(
        time, frames, kFramesPerRead, kReadStepMs,
        [&vars](int t) {
            return CompressorCurve::FromBands(
                vars.value(kLowBand.id, t), vars.value(kMediumLowBand.id, t),
                vars.value(kMediumHighBand.id, t), vars.value(kHighBand.id, t));
        },
        [this, source, destination](int first, int count, const CompressorCurve& curve) {
            // Processes 2 * count samples from offset 2 * first, with both channels going through
            // one curve.
            Process(source + 2 * first, destination + 2 * first,
                    2 * static_cast<std::size_t>(count), curve);
        });
    return true;
}

} // namespace vellum::fx
