/*
 * Implements the operations declared in pixel_ops.h. Each public function checks its arguments,
 * locks its surfaces (source before destination), cuts rectangles to the surface with Intersect,
 * then passes each row to a kernel: the local FillRow, SetAlphaRow and TileRow, or the shared
 * CopyRow, BlendRow and AddAlphaRow. stretch and ScaleBlend differ only in their rectangle checks
 * and share Scale, where MapRects turns the rectangles into a walk and ScaleRows runs it.
 * ScaleRows receives a classifier that picks a Kind per row and a writer that acts on that Kind.
 */
#include "render/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/axis_walk.h"
#include "render/row_alpha.h"
#include "render/row_kernels.h"

namespace vellum {

namespace {

// ---------------------------------------------------------------------------
// Kernels: one row each, nothing but the loop. Where SSE2 is available (every
// x86-64) the body takes four pixels per step and the scalar loop finishes the
// row; elsewhere the scalar loop does it all and the compiler may vectorise it.
// ---------------------------------------------------------------------------

void FillRow(uint32_t* __restrict d, int n, uint32_t value) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    // With n = 10, the vector loop writes pixels 0..7 and the scalar loop writes 8..9. Without
    // SSE2, i stays 0 and the scalar loop writes the whole row.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
#endif
    for (; i < n; ++i)
        d[i] = value;
}

void SetAlphaRow(uint32_t* __restrict d, int n, uint32_t alpha_bits) {
    int i = 0;
#if defined(__SSE2__)
    // alpha_bits should hold only the alpha byte, as SetAlpha passes alpha << kAlphaShift. Any
    // colour bits in it would be ORed into every pixel.
    const __m128i keep = _mm_set1_epi32(static_cast<int>(kColorMask));
    const __m128i bits = _mm_set1_epi32(static_cast<int>(alpha_bits));
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep), bits));
    }
#endif
    for (; i < n; ++i)
        d[i] = (d[i] & kColorMask) | alpha_bits;
}

// One period of the source row starting at `phase`, then the row doubles
// itself: every copy is a whole number of periods, so the pattern holds.
void TileRow(const uint32_t* __restrict s, int period, int phase, uint32_t* __restrict d, int n) {
    // phase must lie in 0..period-1. Example: period 5, phase 3, n 12. head = 2 copies s[3..4],
    // and wrap = 3 copies s[0..2], so done = 5, one whole period. The doubling loop then copies 5
    // pixels (done 10) and then 2 (done 12).
    const int head = std::min(n, period - phase);
    CopyRow(s + phase, d, head);
    int done = head;
    if (done < n) {
        const int wrap = std::min(n - done, phase);
        CopyRow(s, d + done, wrap);
        done += wrap;
    }
    while (done < n) {
        const int count = std::min(done, n - done);
        // count never exceeds done, so the copied range d[0..count) and the target
        // d[done..done+count) never overlap, which CopyRow's memcpy requires.
        CopyRow(d, d + done, count);
        done += count;
    }
}

// ---------------------------------------------------------------------------
// Plumbing: argument checks, locks, clipping.
// ---------------------------------------------------------------------------

Rect Bounds(const Surface& s) {
    return Rect{0, 0, s.width(), s.height()};
}

bool Scale(Surface& source, const Rect& source_rect, Surface& destination,
           const Rect& destination_rect, bool blend) {
    // The same surface as source and destination is refused before anything is locked.
    if (&source == &destination)
        return false;
    SurfaceLock src(source);
    if (!src)
        return false;
    SurfaceLock dst(destination);
    if (!dst)
        return false;
    const ScaleWalk walk = MapRects(source, source_rect, destination, destination_rect);
    // An empty walk means the rectangles map to no pixel on either surface. This counts as
    // success, unlike the rectangle checks in stretch and ScaleBlend, which return false.
    if (walk.empty())
        return true;
    enum class Kind { kCopy, kSkip, kBlend };
    const auto classify = [blend](const uint32_t* line, int n) {
        if (!blend)
            return Kind::kCopy;
        // Alpha 255 copies and alpha 0 keeps the destination exactly, so
        // whole rows of either need no arithmetic.
        const AlphaRange alpha = RangeOfAlpha(line, n);
        // low is tested first. A row with alphas {255, 255} copies, {0, 0} is skipped, and {0,
        // 255} blends.
        return alpha.low == 255 ? Kind::kCopy : alpha.high == 0 ? Kind::kSkip : Kind::kBlend;
    };
    // kSkip writes nothing, so the destination row stays exactly as it was.
    const auto write = [](Kind kind, const uint32_t* line, uint32_t* out, int n) {
        if (kind == Kind::kCopy)
            CopyRow(line, out, n);
        else if (kind == Kind::kBlend)
            BlendRow(line, out, n);
    };
    ScaleRows(src, dst, walk, classify, write);
    return true;
}

int64_t FloorMod(int64_t a, int64_t m) {
    // The result lies in 0..m-1 for positive m. Example: a = -3, m = 5 gives -3 % 5 = -3, returned
    // as 2.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

bool ClearSurface(Surface& surface) {
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    // The size covers pitch x height words, padding included. The size_t cast comes before the
    // multiplication so large surfaces do not overflow int.
    std::memset(lock.pixels(), 0,
                static_cast<std::size_t>(surface.pitch()) * surface.height() * sizeof(uint32_t));
    return true;
}

bool fill(Surface& surface, const Rect& rect, uint32_t value) {
    if (rect.empty())
        return false;
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    // When the intersection has no rows, the loop does nothing and the call still returns true.
    const Rect area = Intersect(rect, Bounds(surface));
    for (int y = area.top; y < area.bottom; ++y)
        FillRow(lock.row(y) + area.left, area.width(), value);
    return true;
}

bool SetAlpha(Surface& surface, uint8_t alpha) {
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    // For example, alpha 0x80 gives bits 0x80000000.
    const uint32_t bits = static_cast<uint32_t>(alpha) << kAlphaShift;
    for (int y = 0; y < surface.height(); ++y)
        SetAlphaRow(lock.row(y), surface.width(), bits);
    return true;
}

bool ShiftAlpha(Surface& surface, double v) {
    const double scaled = v * 256.1;
    if (std::isnan(scaled))
        return true;
    // Beyond +-256 every alpha ends at the same limit, so clamping first keeps
    // the conversion defined without changing any result.
    const int amount = static_cast<int>(std::clamp(scaled, -256.0, 256.0));
    if (amount == 0)
        return true;
    SurfaceLock lock(surface);
    if (!lock)
        return false;
    // v = 1 gives 256.1, then amount 256, then delta 255. v = -1 gives delta -255. v = 0.003 gives
    // 0.768, which truncates to amount 0 and returns above.
    const int delta = std::clamp(amount, -255, 255);
    for (int y = 0; y < surface.height(); ++y)
        AddAlphaRow(lock.row(y), surface.width(), delta);
    return true;
}

bool CopySurface(Surface& source, Surface& destination) {
    if (&source == &destination)
        return static_cast<bool>(SurfaceLock(source));
    SurfaceLock src(source);
    if (!src)
        return false;
    SurfaceLock dst(destination);
    if (!dst)
        return false;
    // Rows and columns outside the common size are left untouched in the destination.
    const int width = std::min(source.width(), destination.width());
    const int height = std::min(source.height(), destination.height());
    for (int y = 0; y < height; ++y)
        CopyRow(src.row(y), dst.row(y), width);
    return true;
}

bool stretch(Surface& source, const Rect& source_rect, Surface& destination,
             const Rect& destination_rect) {
    // stretch accepts 1-pixel rectangles, which ScaleBlend refuses.
    if (source_rect.empty() || destination_rect.empty())
        return false;
    return Scale(source, source_rect, destination, destination_rect, false);
}

bool ScaleBlend(Surface& source, const Rect& source_rect, Surface& destination,
                 const Rect& destination_rect, bool blend) {
    // Widths and heights as 64-bit: a rectangle spanning more than 2^31
    // pixels must not wrap around into "narrow".
    const auto at_least_two = [](int lo, int hi) { return int64_t{hi} - lo >= 2; };
    // For example, left 5 and right 6 give a width of 1, so the call returns false.
    if (!at_least_two(source_rect.left, source_rect.right) ||
        !at_least_two(source_rect.top, source_rect.bottom) ||
        !at_least_two(destination_rect.left, destination_rect.right) ||
        !at_least_two(destination_rect.top, destination_rect.bottom))
        return false;
    return Scale(source, source_rect, destination, destination_rect, blend);
}

bool tile(Surface& source, Surface& destination, const Rect& rect, int origin_x, int origin_y) {
    if (&source == &destination || rect.empty())
        return false;
    SurfaceLock src(source);
    if (!src)
        return false;
    SurfaceLock dst(destination);
    if (!dst)
        return false;
    const Rect area = Intersect(rect, Bounds(destination));
    const int period_x = source.width();
    const int period_y = source.height();
    // The phase is the same for every row, so it is computed once. Example: area.left 10, origin_x
    // 3, period 4 gives 7 mod 4 = 3, so each row starts at source column 3.
    const int phase_x = static_cast<int>(FloorMod(int64_t{area.left} - origin_x, period_x));
    const int n = area.width();
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* out = dst.row(y) + area.left;
        if (y - area.top >= period_y) {
            // One period of rows further up already holds this row.
            CopyRow(dst.row(y - period_y) + area.left, out, n);
            continue;
        }
        // The 64-bit difference keeps y - origin_y from overflowing, and FloorMod maps rows above
        // the origin onto the right source row.
        const int source_y = static_cast<int>(FloorMod(int64_t{y} - origin_y, period_y));
        TileRow(src.row(source_y), period_x, phase_x, out, n);
    }
    return true;
}

} // namespace vellum
