#pragma once
// Selectors that key by shape: a circle, an oval or a rectangle centred in the
// effect rectangle, with a soft edge between an inner and an outer limit.
//
// Every pixel gets a distance d from the centre (squared for the circle and
// the oval, the larger axis offset for the rectangle). Removing the outside:
// d >= outer gives alpha 0, inner < d < outer ramps the alpha down to
// ((outer - d) x 255) / (outer - inner), d <= inner keeps the pixel. Removing
// the inside mirrors that. A ramp never raises a pixel's alpha.

#include <cstddef>
#include <cstdint>

#include "platform/geometry.h"
#include "render/effects/colour_keys.h"

namespace vellum::fx {

enum class Shape { kCircle, kOval, kRectangle };
enum class ShapeSide { kRemoveOutside, kRemoveInside };

struct ShapeKeyMode {
    Shape shape;
    ShapeSide side;
};

struct ShapeLimits {
    Shape shape = Shape::kCircle;
    ShapeSide side = ShapeSide::kRemoveOutside;
    // The two sizes as read; the outer limit uses the larger, the inner the
    // smaller.
    double size1 = 0;
    double size2 = 0;
};

// The limits in distance units for a rectangle of w x h pixels.
struct ShapeGeometry {
    std::int64_t outer = 0;
    std::int64_t inner = 0;
};
ShapeGeometry MeasureShape(const ShapeLimits& limits, int w, int h);

// One row: y is the row's offset from the centre, cx the centre column, x0 the
// column of row[0]; w and h scale the oval's and rectangle's vertical offset.
void ShapeKeyRow(uint32_t* row, int n, int x0, int cx, int dy, int w, int h, Shape shape,
                 ShapeSide side, const ShapeGeometry& geometry);

class ShapeKeySelector {
public:
    enum class Mode {
        kCircleOutside,
        kCircleInside,
        kOvalOutside,
        kOvalInside,
        kRectangleOutside,
        kRectangleInside,
    };
    using Params = ShapeLimits;
    static constexpr bool kPicks = false;
    // "Adjust With" shapes list the shape's sizes before the adjuster.
    static constexpr bool kAdjusterFirst = false;

    explicit ShapeKeySelector(Mode mode);
    void Register(VariableTable& table) const;
    Params Read(const Effect& effect, int t) const;
    void Run(const Params& params, uint32_t* pixels, std::ptrdiff_t pitch, const Rect& rect) const;

private:
    ShapeKeyMode mode_;
};

} // namespace vellum::fx
