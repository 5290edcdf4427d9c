#pragma once
// The metre of a clip or effect (beats per minute, units per bar, unit size)
// and its quantize mode, which sets the grid that times snap to.
//
// Snapping rounds to the nearest grid point, with a half step rounding down:
//     SnapTime(t) = trunc(trunc((t + 0.499999 s) / s) * s)
// so with a 1000 ms step, 1499 and 1500 go to 1000 and 1501 goes to 2000.
// Without a quantize mode (or with one the program does not know) times stay
// as they are, and one grid step is 100 ms.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vellum {

inline constexpr int kQuantizeOff = 158;

struct QuantizeMode {
    enum Kind { kNone, kFixed, kBeats, kBar };
    int id; // string id of the label
    std::string_view label;
    Kind kind;
    double amount; // kFixed: ms; kBeats: beats
};

// In menu order.
inline constexpr QuantizeMode kQuantizeModes[] = {
    {158, "Quantize Off", QuantizeMode::kNone, 0},
    {159, "Quantize Sec/100", QuantizeMode::kFixed, 10},
    {634, "Quantize Sec/30", QuantizeMode::kFixed, 1000.0 / 30},
    {633, "Quantize Sec/25", QuantizeMode::kFixed, 40},
    {632, "Quantize Sec/24", QuantizeMode::kFixed, 1000.0 / 24},
    {631, "Quantize Sec/20", QuantizeMode::kFixed, 50},
    {588, "Quantize Sec/15", QuantizeMode::kFixed, 1000.0 / 15},
    {160, "Quantize Sec/10", QuantizeMode::kFixed, 100},
    {161, "Quantize Second", QuantizeMode::kFixed, 1000},
    {162, "Quantize Bar", QuantizeMode::kBar, 0},
    {163, "Quantize 1/2", QuantizeMode::kBeats, 2},
    {164, "Quantize 1/4", QuantizeMode::kBeats, 1},
    {165, "Quantize 1/8", QuantizeMode::kBeats, 0.5},
    {166, "Quantize 1/16", QuantizeMode::kBeats, 0.25},
    {167, "Quantize 1/32", QuantizeMode::kBeats, 0.125},
    {168, "Quantize 1/64", QuantizeMode::kBeats, 0.0625},
};

inline constexpr int kUnitSizes[] = {1, 2, 4, 8, 16, 32, 64};
inline constexpr double kMinBeatsPerMinute = 10;
inline constexpr double kMaxBeatsPerMinute = 240;
inline constexpr int kMinUnitsPerBar = 1;
inline constexpr int kMaxUnitsPerBar = 16;
inline constexpr int kUnquantizedStepMs = 100;

// None for an id that is not one of the sixteen modes.
const QuantizeMode* FindQuantizeMode(int id);

struct TempoGridValues {
    double beats_per_minute = 60.0;
    std::int32_t unit_size = 4;
    std::int32_t units_per_bar = 4;
    std::int32_t quantize = kQuantizeOff;
    std::uint32_t further = 0; // stored and restored as is
    friend bool operator==(const TempoGridValues&, const TempoGridValues&) = default;
};

class TempoGrid {
public:
    static constexpr std::size_t kStoredBytes = 24;

    const TempoGridValues& values() const { return values_; }
    void reset() { values_ = TempoGridValues{}; }

    // Each answers whether the value changed. Values outside the allowed set
    // are refused; beats per minute is clamped into 10..240 instead.
    bool SetBeatsPerMinute(double bpm);
    bool SetUnitsPerBar(int n);
    bool SetUnitSize(int n);
    bool SetQuantize(int mode_id);

    // The grid step in ms, or none when times are not snapped.
    std::optional<double> QuantizeStep() const;
    int SnapTime(int t) const;
    int NextGridTime(int t) const;
    int PreviousGridTime(int t) const;

    // Little-endian: f64 beats per minute, i32 unit size, i32 units per bar,
    // i32 quantize mode, u32 further value.
    void Store(std::span<std::uint8_t, kStoredBytes> out) const;
    // Values outside their sets (a damaged file) fall back to the defaults,
    // beats per minute is clamped; an unknown quantize mode is kept and snaps
    // nothing.
    void Restore(std::span<const std::uint8_t, kStoredBytes> in);

private:
    TempoGridValues values_;
};

} // namespace vellum
