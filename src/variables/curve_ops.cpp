/*
 * Implements the whole-curve edits through the Variable's own editing calls: edit_key_value
 * rewrites values, and CopyRescaled rebuilds the key set with clear_keys and set_key. Rescale is
 * the linear map shared by copying and range stretching. The releases compare neighbouring key
 * frames and raise any that falls faster than the release allows.
 */
#include "variables/curve_ops.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace vellum {

namespace {

// Callers make sure the from range is not empty. Example: mapping 0..1 onto -1..1 turns 0.25 into
// -1 + 0.25 * 2 = -0.5.
void Rescale(Variable& var, double from_min, double from_max, double to_min, double to_max) {
    std::span<const KeyFrame> keys = var.keys();
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        var.edit_key_value(i, to_min + (keys[i].value - from_min) * (to_max - to_min) /
                                           (from_max - from_min));
}

} // namespace

bool CopyRescaled(const Variable& source, Variable& destination, int offset) {
    if (source.key_count() == 0 || !(source.maximum() > source.minimum()))
        return false;
    // A copy first: the source may be the destination itself.
    const std::vector<KeyFrame> keys(source.keys().begin(), source.keys().end());
    const double smin = source.minimum();
    const double smax = source.maximum();
    destination.clear_keys();
    for (const KeyFrame& key : keys) {
        // Summed in 64 bits so a large offset cannot overflow; time 100 with offset -250 gives
        // -150, and that key frame is skipped.
        const std::int64_t t = static_cast<std::int64_t>(key.time) + offset;
        if (t < 0 || t > std::numeric_limits<int>::max())
            continue;
        destination.set_key(static_cast<int>(t), key.value);
    }
    // Maps from the source range, read before clearing, onto the destination's range. With nothing
    // landed, or an empty destination range, the values stay as copied.
    if (destination.key_count() > 0 && destination.maximum() > destination.minimum())
        Rescale(destination, smin, smax, destination.minimum(), destination.maximum());
    return true;
}

bool mirror(Variable& var) {
    if (var.key_count() == 0)
        return false;
    std::span<const KeyFrame> keys = var.keys();
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        var.edit_key_value(i, var.maximum() - (keys[i].value - var.minimum()));
    return true;
}

bool FullRange(Variable& var) {
    if (var.key_count() == 0)
        return false;
    // Works on the stored values, so values outside the variable's range count too. With values
    // 0.2 to 0.6 in 0..1, 0.4 becomes 0.5.
    const auto [lo, hi] =
        std::minmax_element(var.keys().begin(), var.keys().end(),
                            [](const KeyFrame& a, const KeyFrame& b) { return a.value < b.value; });
    const double smallest = lo->value;
    const double largest = hi->value;
    if (!(largest > smallest))
        return false;
    Rescale(var, smallest, largest, var.minimum(), var.maximum());
    return true;
}

bool ForwardRelease(Variable& var, int release_ms) {
    if (release_ms <= 0 || var.key_count() == 0)
        return false;
    const double range = var.maximum() - var.minimum();
    std::span<const KeyFrame> keys = var.keys();
    // Each key is held against its predecessor's value after that one was raised, so a fall
    // spreads along the curve. With range 1, R 1000, and keys 1.0 at 0 ms and 0.0 at 250 ms, the
    // limit is 0.75.
    for (int i = 1; i < static_cast<int>(keys.size()); ++i) {
        const double p = var.clamp(keys[i - 1].value);
        const double c = var.clamp(keys[i].value);
        const double dt =
            static_cast<double>(static_cast<std::int64_t>(keys[i].time) - keys[i - 1].time);
        const double limit = p - range * dt / release_ms;
        if (c < limit)
            var.edit_key_value(i, limit);
    }
    return true;
}

bool BackwardRelease(Variable& var, int release_ms) {
    if (release_ms <= 0 || var.key_count() == 0)
        return false;
    const double range = var.maximum() - var.minimum();
    std::span<const KeyFrame> keys = var.keys();
    for (int i = static_cast<int>(keys.size()) - 2; i >= 0; --i) {
        const double p = var.clamp(keys[i + 1].value);
        const double c = var.clamp(keys[i].value);
        const double dt =
            static_cast<double>(static_cast<std::int64_t>(keys[i + 1].time) - keys[i].time);
        const double limit = p - range * dt / release_ms;
        if (c < limit)
            var.edit_key_value(i, limit);
    }
    return true;
}

bool BidirectionalRelease(Variable& var, int release_ms) {
    return ForwardRelease(var, release_ms) && BackwardRelease(var, release_ms);
}

} // namespace vellum
