/*
 * Implements the tempo grid. The setters check each value and report whether it changed.
 * QuantizeStep turns the quantize mode and tempo into a step in milliseconds, and the snap and
 * step methods build on that step. Store and Restore share one 24-byte layout.
 */
#include "variables/tempo_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sized_block.h"
#include "variables/var_item.h"

namespace vellum {

namespace {

constexpr double kHalfStepBelow = 0.499999;
constexpr double kMsPerMinute = 60000.0;

// Membership test, not a range, so 3 or 12 are refused although they lie between 1 and 64.
bool IsUnitSize(int n) {
    return std::find(std::begin(kUnitSizes), std::end(kUnitSizes), n) != std::end(kUnitSizes);
}

bool IsUnitsPerBar(int n) {
    return n >= kMinUnitsPerBar && n <= kMaxUnitsPerBar;
}

} // namespace

// Linear scan of the sixteen entries; the first entry with a matching id wins.
const QuantizeMode* FindQuantizeMode(int id) {
    for (const QuantizeMode& mode : kQuantizeModes)
        if (mode.id == id)
            return &mode;
    return nullptr;
}

bool TempoGrid::SetBeatsPerMinute(double bpm) {
    // NaN is refused first because std::clamp would pass it through unchanged.
    if (std::isnan(bpm))
        return false;
    bpm = std::clamp(bpm, kMinBeatsPerMinute, kMaxBeatsPerMinute);
    // Compared after clamping, so asking for 300 while already at 240 reports no change.
    if (bpm == values_.beats_per_minute)
        return false;
    values_.beats_per_minute = bpm;
    return true;
}

bool TempoGrid::SetUnitsPerBar(int n) {
    if (!IsUnitsPerBar(n) || n == values_.units_per_bar)
        return false;
    values_.units_per_bar = n;
    return true;
}

bool TempoGrid::SetUnitSize(int n) {
    if (!IsUnitSize(n) || n == values_.unit_size)
        return false;
    values_.unit_size = n;
    return true;
}

bool TempoGrid::SetQuantize(int mode_id) {
    if (!FindQuantizeMode(mode_id) || mode_id == values_.quantize)
        return false;
    values_.quantize = mode_id;
    return true;
}

std::optional<double> TempoGrid::QuantizeStep() const {
    const QuantizeMode* mode = FindQuantizeMode(values_.quantize);
    if (!mode)
        return std::nullopt;
    // The setters and Restore keep beats per minute within 10..240, so a beat lasts 250..6000 ms;
    // at 120 bpm it is 500 ms, and Quantize 1/8 gives 250 ms.
    const double beat = kMsPerMinute / values_.beats_per_minute;
    switch (mode->kind) {
    case QuantizeMode::kNone:
        return std::nullopt;
    case QuantizeMode::kFixed:
        return mode->amount;
    case QuantizeMode::kBeats:
        return beat * mode->amount;
    // Example: at 120 bpm with 3 units of 1/8, the step is 500 * (3 * 4 / 8) = 750 ms.
    case QuantizeMode::kBar:
        // A bar counts quarter beats: units per bar of 1/unit-size notes. In
        // real arithmetic, so a 1/16 unit never makes a bar of zero length.
        return beat * (values_.units_per_bar * 4.0 / values_.unit_size);
    }
    return std::nullopt;
}

int TempoGrid::SnapTime(int t) const {
    const std::optional<double> step = QuantizeStep();
    if (!step)
        return t;
    const double s = *step;
    // With a 250 ms step, 374 gives 498.99975 / 250 = 1.99999, which truncates to 1 and snaps to
    // 250; 376 gives 2.004, which snaps to 500.
    return ClampToInt(std::trunc(std::trunc((t + kHalfStepBelow * s) / s) * s));
}

int TempoGrid::NextGridTime(int t) const {
    // The step is truncated, added, then snapped: with a 1000 ms step, 1200 becomes 2200 and snaps
    // back to 2000. Unquantized times just move 100 ms.
    const double s = QuantizeStep().value_or(kUnquantizedStepMs);
    return SnapTime(ClampToInt(static_cast<double>(t) + std::trunc(s)));
}

int TempoGrid::PreviousGridTime(int t) const {
    const double s = QuantizeStep().value_or(kUnquantizedStepMs);
    return SnapTime(ClampToInt(static_cast<double>(t) - std::trunc(s)));
}

void TempoGrid::Store(std::span<std::uint8_t, kStoredBytes> out) const {
    StoreF64(out.data(), values_.beats_per_minute);
    StoreI32(out.data() + 8, values_.unit_size);
    StoreI32(out.data() + 12, values_.units_per_bar);
    StoreI32(out.data() + 16, values_.quantize);
    StoreU32(out.data() + 20, values_.further);
}

void TempoGrid::Restore(std::span<const std::uint8_t, kStoredBytes> in) {
    const TempoGridValues defaults;
    const double bpm = LoadF64(in.data());
    const int unit_size = LoadI32(in.data() + 8);
    const int units_per_bar = LoadI32(in.data() + 12);
    // Each metre field is checked on its own, so one damaged field leaves the others intact.
    values_.beats_per_minute = std::isnan(bpm)
                                   ? defaults.beats_per_minute
                                   : std::clamp(bpm, kMinBeatsPerMinute, kMaxBeatsPerMinute);
    values_.unit_size = IsUnitSize(unit_size) ? unit_size : defaults.unit_size;
    values_.units_per_bar = IsUnitsPerBar(units_per_bar) ? units_per_bar : defaults.units_per_bar;
    values_.quantize = LoadI32(in.data() + 16);
    values_.further = LoadU32(in.data() + 20);
}

} // namespace vellum
