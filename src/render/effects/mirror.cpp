/*
 * Mirrors the effect rectangle in place on the destination. Left Side Right reverses each row; the
 * other mode exchanges rows from the top and bottom inward. The source is never read.
 */
#include "render/effects/mirror.h"

#include <utility>

namespace vellum::fx {

void MirrorRow(uint32_t* __restrict row, int n) {
    // n / 2 swaps cover each pair once; with n = 5 it swaps 0-4 and 1-3 and leaves pixel 2.
    for (int i = 0; i < n / 2; ++i)
        std::swap(row[i], row[n - 1 - i]);
}

void SwapRows(uint32_t* __restrict a, uint32_t* __restrict b, int n) {
    for (int i = 0; i < n; ++i)
        std::swap(a[i], b[i]);
}

MirrorEffect::MirrorEffect(const EffectContext& context, Mode mode)
    : VideoEffect(context), mode_(mode) {}

bool MirrorEffect::Process(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    if (mode_ == Mode::kLeftSideRight) {
        for (int y = r.top; y < r.bottom; ++y)
            MirrorRow(frame.destination_row(y) + r.left, r.width());
    } else {
        for (int i = 0; i < r.height() / 2; ++i)
            SwapRows(frame.destination_row(r.top + i) + r.left,
                     frame.destination_row(r.bottom - 1 - i) + r.left, r.width());
    }
    return true;
}

} // namespace vellum::fx
