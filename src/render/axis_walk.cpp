#include "render/axis_walk.h"

#include <algorithm>

namespace vellum {

// All products stay below 2^64: every factor is a difference of two ints
// (below 2^32) and one of each pair is at most 2^31 + the surface size.
AxisWalk MapAxis(int s0, int s1, int source_extent, int d0, int d1, int destination_extent) {
    AxisWalk walk;
    const int64_t lo = std::max<int64_t>(s0, 0);
    const int64_t hi = std::min<int64_t>(s1, source_extent);
    if (lo >= hi)
        return walk;
    const auto sn = static_cast<uint64_t>(int64_t{s1} - s0);
    const auto dn = static_cast<uint64_t>(int64_t{d1} - d0);
    // Destination offsets k read a source coordinate in [lo, hi) exactly when
    // ceil((lo - s0) x dn / sn) <= k < ceil((hi - s0) x dn / sn).
    const auto m = static_cast<uint64_t>(lo - s0);
    const auto h = static_cast<uint64_t>(hi - s0);
    const int64_t k_first = static_cast<int64_t>((m * dn + sn - 1) / sn);
    const int64_t k_last = static_cast<int64_t>((h * dn + sn - 1) / sn);
    const int64_t first = std::max<int64_t>(d0 + k_first, 0);
    const int64_t last = std::min<int64_t>(d0 + k_last, destination_extent);
    if (first >= last)
        return walk;
    const auto k = static_cast<uint64_t>(first - d0);
    walk.first = static_cast<int>(first);
    walk.last = static_cast<int>(last);
    walk.source = s0 + static_cast<int64_t>(k * sn / dn);
    walk.whole = sn / dn;
    walk.part = sn % dn;
    walk.denominator = dn;
    walk.remainder = k * sn % dn;
    return walk;
}

ScaleWalk MapRects(const Surface& source, const Rect& source_rect, const Surface& destination,
                   const Rect& destination_rect) {
    return {MapAxis(source_rect.left, source_rect.right, source.width(), destination_rect.left,
                    destination_rect.right, destination.width()),
            MapAxis(source_rect.top, source_rect.bottom, source.height(), destination_rect.top,
                    destination_rect.bottom, destination.height())};
}

namespace {

struct ScaleScratch {
    std::vector<int32_t> columns;
    std::vector<uint32_t> row;
};

} // namespace

ColumnReader::ColumnReader(AxisWalk columns)
    : width_(columns.last - columns.first), first_(columns.source) {
    if (columns.unit())
        return;
    thread_local ScaleScratch scratch;
    const auto needed = static_cast<std::size_t>(width_);
    if (scratch.row.size() < needed) {
        scratch.columns.resize(needed);
        scratch.row.resize(needed);
    }
    halving_ = columns.whole == 2 && columns.part == 0;
    if (!halving_)
        for (int i = 0; i < width_; ++i, columns.advance())
            scratch.columns[static_cast<std::size_t>(i)] = static_cast<int32_t>(columns.source);
    table_ = scratch.columns.data();
    gathered_ = scratch.row.data();
}

} // namespace vellum
