#pragma once
// The nearest-neighbour mapping shared by the scaling pixel operations and
// the compositor's placement: one axis at a time, stepped exactly, and the
// row loop that both run over it.

#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/geometry.h"
#include "platform/surface.h"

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
        if (halving_)
            return Halve(source_row + first_);
        for (int i = 0; i < width_; ++i)
            gathered_[i] = source_row[table_[i]];
        return gathered_;
    }

private:
    // Every other pixel, the common case of a picture shown at half its size:
    // four at a time from eight read, as long as the eight end before the
    // last pixel read.
    const uint32_t* Halve(const uint32_t* s) const {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 < width_; i += 4) {
            const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(s + 2 * i));
            const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(s + 2 * i + 4));
            _mm_storeu_ps(reinterpret_cast<float*>(gathered_ + i),
                          _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        }
#endif
        for (; i < width_; ++i)
            gathered_[i] = s[2 * i];
        return gathered_;
    }

    int width_;
    int64_t first_;
    const int32_t* table_ = nullptr;
    uint32_t* gathered_ = nullptr;
    bool halving_ = false;
};

// Both axes of a scaling of the source rectangle onto the destination
// rectangle; empty when nothing of the source lands on the destination.
struct ScaleWalk {
    AxisWalk columns;
    AxisWalk rows;

    bool empty() const { return columns.empty() || rows.empty(); }
};

// Assumes both rectangles are non-empty.
ScaleWalk MapRects(const Surface& source, const Rect& source_rect, const Surface& destination,
                   const Rect& destination_rect);

// The destination rows of a non-empty walk, each handed its source pixels.
// A row's result depends only on the source row it reads, so consecutive rows
// that read the same one (enlarging) share the work: `classify(line, n)` runs
// once per source row and its answer goes with the line to `write(kind, line,
// out, n)`, once per destination row. The lambdas inline into this loop.
template <class Classify, class Write>
void ScaleRows(const SurfaceLock& source, const SurfaceLock& destination, ScaleWalk walk,
               Classify classify, Write write) {
    const int first_column = walk.columns.first;
    const ColumnReader reader(walk.columns);
    const int n = reader.width();
    AxisWalk& rows = walk.rows;
    const uint32_t* line = nullptr;
    std::invoke_result_t<Classify&, const uint32_t*, int> kind{};
    int64_t line_source = -1;
    for (int y = rows.first; y < rows.last; ++y, rows.advance()) {
        if (rows.source != line_source) {
            line_source = rows.source;
            line = reader.Line(source.row(static_cast<int>(rows.source)));
            kind = classify(line, n);
        }
        write(kind, line, destination.row(y) + first_column, n);
    }
}

} // namespace vellum
