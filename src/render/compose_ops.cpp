#include "render/compose_ops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void CopyRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(uint32_t));
}

void CopyOpaqueRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = s[i] | kAlphaMask;
}

// Source over destination with every source alpha shifted first by delta
// (-255..255).
void BlendShiftRow(const uint32_t* __restrict s, uint32_t* __restrict d, int n, int delta) {
    int i = 0;
#if defined(__SSE2__)
    // As pixel_ops' blend: t = S' x a + D x (255 - a) + 128 per 16-bit lane,
    // S' the source with its alpha byte read as 255, then (t x 257) >> 16.
    const uint32_t up = static_cast<uint32_t>(std::max(delta, 0));
    const uint32_t down = static_cast<uint32_t>(std::max(-delta, 0));
    const __m128i upv = _mm_set1_epi32(static_cast<int>(up << kAlphaShift));
    const __m128i downv = _mm_set1_epi32(static_cast<int>(down << kAlphaShift));
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c257 = _mm_set1_epi16(257);
    const __m128i opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        sv = _mm_subs_epu8(_mm_adds_epu8(sv, upv), downv);
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i s_lo = _mm_unpacklo_epi8(sv, zero);
        const __m128i s_hi = _mm_unpackhi_epi8(sv, zero);
        const __m128i d_lo = _mm_unpacklo_epi8(dv, zero);
        const __m128i d_hi = _mm_unpackhi_epi8(dv, zero);
        const __m128i a_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF);
        const __m128i a_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF);
        const __m128i t_lo =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_or_si128(s_lo, opaque), a_lo),
                                        _mm_mullo_epi16(d_lo, _mm_sub_epi16(c255, a_lo))),
                          c128);
        const __m128i t_hi =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_or_si128(s_hi, opaque), a_hi),
                                        _mm_mullo_epi16(d_hi, _mm_sub_epi16(c255, a_hi))),
                          c128);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + i),
            _mm_packus_epi16(_mm_mulhi_epu16(t_lo, c257), _mm_mulhi_epu16(t_hi, c257)));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendPixel(AddAlpha(s[i], delta), d[i]);
}


// ---------------------------------------------------------------------------
// Mapping and plumbing
// ---------------------------------------------------------------------------

enum class RowKind { kCopy, kCopyOpaque, kCopyShift, kSkip, kBlend };

// What a row of source pixels does to the destination.
RowKind KindOf(const uint32_t* line, int n, bool blend, int shift) {
    if (shift >= 255)
        return RowKind::kCopyOpaque;
    if (!blend)
        return shift == 0 ? RowKind::kCopy : RowKind::kCopyShift;
    if (shift <= -255)
        return RowKind::kSkip;
    // Opaque pixels replace the destination and transparent ones leave it,
    // so rows made only of either need no arithmetic.
    const AlphaRange alpha = RangeOfAlpha(line, n);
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
    const double scaled = opacity * 256.1;
    if (std::isnan(scaled))
        return 0;
    return static_cast<int>(std::clamp(scaled, -256.0, 256.0));
}

bool place_pixels(Surface& source, const Rect& source_rect, Surface& destination,
                  const Rect& destination_rect, bool blend, int alpha_shift) {
    if (&source == &destination || !Sane(source_rect) || !Sane(destination_rect))
        return false;
    if (blend && alpha_shift <= -255)
        return true; // every pixel reads as transparent: nothing changes
    SurfaceLock src(source);
    SurfaceLock dst(destination);
    if (!src || !dst)
        return false;
    AxisWalk columns = MapAxis(source_rect.left, source_rect.right, source.width(),
                               destination_rect.left, destination_rect.right, destination.width());
    AxisWalk rows = MapAxis(source_rect.top, source_rect.bottom, source.height(),
                            destination_rect.top, destination_rect.bottom, destination.height());
    if (columns.empty() || rows.empty())
        return true;

    const int first_column = columns.first;
    const ColumnReader reader(columns);
    const int n = reader.width();
    const int delta = std::clamp(alpha_shift, -255, 255);
    const uint32_t* line = nullptr;
    RowKind kind = RowKind::kCopy;
    int64_t line_source = -1;
    for (int y = rows.first; y < rows.last; ++y, rows.advance()) {
        // Enlarged rows that read the same source row share its work.
        if (rows.source != line_source) {
            line_source = rows.source;
            line = reader.Line(src.row(static_cast<int>(rows.source)));
            kind = KindOf(line, n, blend, alpha_shift);
        }
        uint32_t* out = dst.row(y) + first_column;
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
            BlendShiftRow(line, out, n, delta);
            break;
        }
    }
    return true;
}

namespace {

template <class Kernel>
bool CopyRegion(Surface& source, Surface& destination, const Rect& rect, Kernel kernel) {
    if (&source == &destination)
        return false;
    const Rect area = Intersect(Intersect(rect, Rect{0, 0, source.width(), source.height()}),
                                Rect{0, 0, destination.width(), destination.height()});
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

bool copy_region(Surface& source, Surface& destination, const Rect& rect) {
    return CopyRegion(source, destination, rect, CopyRow);
}

bool copy_opaque(Surface& source, Surface& destination, const Rect& rect) {
    return CopyRegion(source, destination, rect, CopyOpaqueRow);
}

} // namespace vellum
