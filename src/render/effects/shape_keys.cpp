/*
 * Keys pixels by shape. MeasureShape turns the two sizes into outer and inner limits in distance
 * units. Run computes those limits once per call and walks the rectangle's rows, and ShapeKeyRow
 * lowers each pixel's alpha by its distance from the centre. ShapeKeySelector fixes shape and side
 * from its mode, registers the size or the radius variables, and Read returns the pair that Run
 * takes.
 */
#include "render/effects/shape_keys.h"

#include <algorithm>
#include <cstdlib>

#include "render/effect.h"
#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

namespace {

// The limit scaled by a size, truncated; sizes are 0..1, so the product stays
// well inside 64 bits.
std::int64_t Scale(std::int64_t base, double size) {
    // Written as !(size > 0) so that a NaN size, like zero or a negative one, gives limit 0.
    if (!(size > 0))
        return 0;
    return static_cast<std::int64_t>(static_cast<double>(base) * size);
}

std::int64_t Distance(Shape shape, std::int64_t dx, std::int64_t dy_scaled) {
    switch (shape) {
    case Shape::kCircle:
    case Shape::kOval:
        // Squared, so the circle and oval limits are squared pixel distances as well.
        return dx * dx + dy_scaled * dy_scaled;
    case Shape::kRectangle:
        return std::max(std::abs(dx), std::abs(dy_scaled));
    }
    return 0;
}

} // namespace

ShapeGeometry MeasureShape(const ShapeLimits& limits, int w, int h) {
    const double outer = std::max(limits.size1, limits.size2);
    const double inner = std::min(limits.size1, limits.size2);
    std::int64_t base = 0;
    switch (limits.shape) {
    case Shape::kCircle: {
        // Example w = 100, h = 60: q = 48 and base = 4608, so size 0.5 gives outer 2304, a radius
        // of 48 pixels, and size 1 gives about 68.
        const std::int64_t q = std::max(w, h) / 2 - 2;
        base = 2 * q * q;
        break;
    }
    case Shape::kOval: {
        // Only the width counts, since ShapeKeyRow stretches the oval's vertical offset by w / h.
        const std::int64_t q = w / 2 - 2;
        base = 2 * q * q;
        break;
    }
    case Shape::kRectangle:
        base = w / 2;
        break;
    }
    return {Scale(base, outer), Scale(base, inner)};
}

void ShapeKeyRow(uint32_t* __restrict row, int n, int x0, int cx, int dy, int w, int h, Shape shape,
                 ShapeSide side, const ShapeGeometry& geometry) {
    // The circle measures the vertical offset as it is; the oval and the
    // rectangle stretch it by w / h so that the shape fills the rectangle.
    const std::int64_t dy_scaled =
        shape == Shape::kCircle ? dy : (static_cast<std::int64_t>(dy) * w) / h;
    const std::int64_t outer = geometry.outer;
    const std::int64_t inner = geometry.inner;
    // With equal limits span is 0, but then no d lies strictly between inner and outer, so neither
    // ramp ever divides by it.
    const std::int64_t span = outer - inner;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = row[i];
        const std::int64_t d = Distance(shape, static_cast<std::int64_t>(x0 + i) - cx, dy_scaled);
        int alpha = Alpha(v);
        if (side == ShapeSide::kRemoveOutside) {
            if (d >= outer)
                alpha = 0;
            else if (d > inner)
                alpha = std::min<std::int64_t>(alpha, ((outer - d) * 255) / span);
        } else {
            if (d <= inner)
                alpha = 0;
            else if (d < outer)
                alpha = std::min<std::int64_t>(alpha, ((d - inner) * 255) / span);
        }
        row[i] = WithAlpha(v, alpha);
    }
}

ShapeKeySelector::ShapeKeySelector(Mode mode) {
    constexpr ShapeKeyMode kModes[] = {
        {Shape::kCircle, ShapeSide::kRemoveOutside},
        {Shape::kCircle, ShapeSide::kRemoveInside},
        {Shape::kOval, ShapeSide::kRemoveOutside},
        {Shape::kOval, ShapeSide::kRemoveInside},
        {Shape::kRectangle, ShapeSide::kRemoveOutside},
        {Shape::kRectangle, ShapeSide::kRemoveInside},
    };
    // kModes follows the order of Mode, so the enum value indexes it.
    mode_ = kModes[static_cast<int>(mode)];
}

void ShapeKeySelector::Register(VariableTable& table) const {
    table.register_group(mode_.shape == Shape::kRectangle ? std::span(kSizeVars)
                                                          : std::span(kRadiiVars));
}

ShapeLimits ShapeKeySelector::Read(const Effect& effect, int t) const {
    const bool rectangle = mode_.shape == Shape::kRectangle;
    return {mode_.shape, mode_.side, effect.value(rectangle ? kSize1.id : kRadius1.id, t),
            effect.value(rectangle ? kSize2.id : kRadius2.id, t)};
}

void ShapeKeySelector::Run(const ShapeLimits& params, uint32_t* pixels, std::ptrdiff_t pitch,
                           const Rect& rect) const {
    const int w = rect.width();
    const int h = rect.height();
    const int cx = rect.left + w / 2;
    const int cy = rect.top + h / 2;
    const ShapeGeometry geometry = MeasureShape(params, w, h);
    for (int y = rect.top; y < rect.bottom; ++y)
        ShapeKeyRow(pixels + y * pitch + rect.left, w, rect.left, cx, y - cy, w, h, params.shape,
                    params.side, geometry);
}

} // namespace vellum::fx
