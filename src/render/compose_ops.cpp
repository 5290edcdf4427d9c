/*
 * Places, blends and copies 32-bit pixels between two surfaces. PlacePixels checks its input,
 * locks both surfaces, maps the rectangles and runs ScaleRows. Its classify step picks a row kind
 * per source row through KindOf, and its write step runs the matching kernel for each destination
 * row. CopyRegion and CopyOpaque share one unscaled loop over the rectangle cut to both surfaces.
 */
#include "render/compose_ops.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "platform/surface.h"
#include "render/axis_walk.h"
#include "render/pixel_ops.h"
#include "render/row_alpha.h"
#include "render/row_kernels.h"

namespace vellum {

namespace {

// ---------------------------------------------------------------------------
// Row kernels
// ---------------------------------------------------------------------------

// Four pixels a step: the compiler leaves this loop scalar at -O2, and it
// runs over every pixel of an opaque background and of the finished frame
// (scalar, close to a tenth of a 1080p make's time).
void CopyOpaqueRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n) {
    // OR-ing the alpha mask sets alpha to 255 and leaves the colour bytes as they are.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(v, alpha));
    }
    for (; i < n; ++i)
        d[i] = s[i] | kAlphaMask;
}

// ---------------------------------------------------------------------------
// Mapping and plumbing
// ---------------------------------------------------------------------------

enum class RowKind { kCopy, kCopyOpaque, kCopyShift, kSkip, kBlend };

// What a row of source pixels does to the destination.
RowKind KindOf(const uint32_t* line, int n, bool blend, int shift) {
    // A shift of 255 or more raises every alpha to 255, so the result is an opaque copy whether
    // blending or not.
    if (shift >= 255)
        return RowKind::kCopyOpaque;
    if (!blend)
        return shift == 0 ? RowKind::kCopy : RowKind::kCopyShift;
    if (shift <= -255)
        return RowKind::kSkip;
    // Opaque pixels replace the destination and transparent ones leave it,
    // so rows made only of either need no arithmetic.
    const AlphaRange alpha = RangeOfAlpha(line, n);
    // Example: a lowest alpha of 250 with a shift of 10 reaches 260, so every pixel ends opaque; a
    // highest alpha of 20 with a shift of -30 ends at or below 0, all transparent.
    if (alpha.low + shift >= 255)
        return RowKind::kCopyOpaque;
    if (alpha.high + shift <= 0)
        return RowKind::kSkip;
    return RowKind::kBlend;
}

bool Sane(const Rect& r) {
    return r.left < r.right && r.top < r.bottom;
}

} // namespace

int AlphaShiftOf(double opacity) {
    // Opacity 1.0 gives 256, read as fully opaque, and 0.5 gives 128. A NaN would pass through
    // std::clamp unchanged, and converting it to int is undefined, so it is caught first.
    const double scaled = opacity * 256.1;
    if (std::isnan(scaled))
        return 0;
    return static_cast<int>(std::clamp(scaled, -256.0, 256.0));
}

bool PlacePixels(Surface& source, const Rect& source_rect, Surface& destination,
                  const Rect& destination_rect, bool blend, int alpha_shift) {
    if (&source == &destination || !Sane(source_rect) || !Sane(destination_rect))
        return false;
    // This returns before locking anything: when every pixel reads as transparent, a blend leaves
    // the destination as it was.
    if (blend && alpha_shift <= -255)
        return true; // every pixel reads as transparent: nothing changes
    SurfaceLock src(source);
    SurfaceLock dst(destination);
    if (!src || !dst)
        return false;
    const ScaleWalk walk = MapRects(source, source_rect, destination, destination_rect);
    if (walk.empty())
        return true;
    // The row kernels take the shift held to -255..255, while KindOf still sees the raw value.
    const int delta = std::clamp(alpha_shift, -255, 255);
    const auto classify = [blend, alpha_shift](const uint32_t* line, int n) {
        return KindOf(line, n, blend, alpha_shift);
    };
    const auto write = [delta](RowKind kind, const uint32_t* line, uint32_t* out, int n) {
        switch (kind) {
        case RowKind::kCopy:
            CopyRow(line, out, n);
            break;
        case RowKind::kCopyOpaque:
            CopyOpaqueRow(line, out, n);
            break;
        case RowKind::kCopyShift:
            AddAlphaRow(line, out, n, delta);
            break;
        case RowKind::kSkip:
            break;
        case RowKind::kBlend:
            BlendRow<true>(line, out, n, delta);
            break;
        }
    };
    // classify runs once per distinct source row and write once per destination row, so the rows
    // of an enlargement reuse one classification.
    ScaleRows(src, dst, walk, classify, write);
    return true;
}

namespace {

template <class Kernel>
bool CopyRegion(Surface& source, Surface& destination, const Rect& rect, Kernel kernel) {
    if (&source == &destination)
        return false;
    // There is no scaling here: the same coordinates are read and written, so the rectangle is cut
    // to both surfaces.
    const Rect area = Intersect(Intersect(rect, Rect{0, 0, source.width(), source.height()}),
                                Rect{0, 0, destination.width(), destination.height()});
    // Unlike PlacePixels, a rectangle lying off either surface answers false.
    if (area.empty())
        return false;
    SurfaceLock src(source);
    SurfaceLock dst(destination);
    if (!src || !dst)
        return false;
    for (int y = area.top; y < area.bottom; ++y)
        kernel(src.row(y) + area.left, dst.row(y) + area.left, area.width());
    return true;
}

} // namespace

bool CopyRegion(Surface& source, Surface& destination, const Rect& rect) {
    return CopyRegion(source, destination, rect, CopyRow);
}

bool CopyOpaque(Surface& source, Surface& destination, const Rect& rect) {
    return CopyRegion(source, destination, rect, CopyOpaqueRow);
}

} // namespace vellum
