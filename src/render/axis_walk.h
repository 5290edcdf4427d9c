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

// The source pixels of a column walk, a row at a time: a unit walk points
// straight into the source row, any other gathers the columns into per-thread
// scratch (grown to the widest row seen and reused, so steady-state frames
// allocate nothing). `columns` is consumed.
class ColumnReader {
public:
    explicit ColumnReader(AxisWalk columns);

    int width() const { return width_; }
    // The walk's pixels of `source_row`, valid until the next call.
    const uint32_t* Line(const uint32_t* source_row) const {
        if (!table_)
            return source_row + first_;
        for (int i = 0; i < width_; ++i)
            gathered_[i] = source_row[table_[i]];
        return gathered_;
    }

private:
    int width_;
    int64_t first_;
    const int32_t* table_ = nullptr;
    uint32_t* gathered_ = nullptr;
};

} // namespace vellum
