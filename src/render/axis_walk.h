#pragma once
// The nearest-neighbour mapping shared by the scaling pixel operations and
// the compositor's placement: one axis at a time, stepped exactly.

#include <cstdint>
#include <vector>

namespace vellum {

// One axis of a nearest-neighbour mapping, source (s0, s1) onto destination
// (d0, d1): destination coordinate d reads s0 + ((d - d0) x sn) / dn. Only
// the destination coordinates [first, last) lie on the destination surface
// and read a coordinate on the source surface; the walk steps the source
// coordinate along them exactly, with no multiplication that could overflow.
struct AxisWalk {
    int first = 0;
    int last = 0;
    int64_t source = 0; // read by `first`, then by each following coordinate
    uint64_t whole = 0; // sn / dn
    uint64_t part = 0;  // sn % dn
    uint64_t denominator = 1;
    uint64_t remainder = 0;

    bool empty() const { return first >= last; }
    bool unit() const { return whole == 1 && part == 0; }
    void advance() {
        source += static_cast<int64_t>(whole);
        remainder += part;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++source;
        }
    }
};

// Assumes s0 < s1 and d0 < d1; an empty walk when nothing of the source
// lands on the destination.
AxisWalk MapAxis(int s0, int s1, int source_extent, int d0, int d1, int destination_extent);

// Per-thread scratch for the scaling operations: grows to the widest
// destination row seen and is reused afterwards, so steady-state frames
// allocate nothing.
struct ScaleScratch {
    std::vector<int32_t> columns;
    std::vector<uint32_t> row;
};

ScaleScratch& ScaleScratchFor(int width);

} // namespace vellum
