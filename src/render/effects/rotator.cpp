#include "render/effects/rotator.h"

#include <cmath>
#include <numbers>

#include "render/effects/effect_pixels.h"
#include "variables/registrations.h"

namespace vellum::fx {

Turn MakeTurn(int cx, int cy, double degrees) {
    Turn turn{cx, cy, 0, 1};
    if (!std::isfinite(degrees))
        return turn;
    // Quarter turns are exact, so that a 90 degree turn moves whole pixels
    // without a truncation landing one short.
    const double d = std::fmod(degrees, 360.0);
    if (d == 0) {
        turn.sine = 0;
        turn.cosine = 1;
    } else if (d == 90 || d == -270) {
        turn.sine = 1;
        turn.cosine = 0;
    } else if (d == 180 || d == -180) {
        turn.sine = 0;
        turn.cosine = -1;
    } else if (d == 270 || d == -90) {
        turn.sine = -1;
        turn.cosine = 0;
    } else {
        const double radians = d * std::numbers::pi / 180.0;
        turn.sine = std::sin(radians);
        turn.cosine = std::cos(radians);
    }
    return turn;
}

void RotateRow(const EffectFrame& frame, const Turn& turn, int y, uint32_t* __restrict row) {
    const Rect& r = frame.rect;
    // The destination offset (x - cx, cy - y) turned by the angle is (u, v);
    // the source is (cx + u, cy - v).
    const double dy = turn.cy - y;
    const double u_row = -dy * turn.sine;
    const double v_row = dy * turn.cosine;
    for (int x = r.left; x < r.right; ++x) {
        const double dx = x - turn.cx;
        const int sx = turn.cx + static_cast<int>(dx * turn.cosine + u_row);
        const int sy = turn.cy - static_cast<int>(dx * turn.sine + v_row);
        row[x - r.left] = r.contains(sx, sy) ? frame.source_row(sy)[sx] : 0;
    }
}

RotatorEffect::RotatorEffect(const EffectContext& context) : VideoEffect(context) {
    variables().register_variable(kEffectVarsHeading);
    variables().register_variable(kCenterX);
    variables().register_variable(kCenterY);
    variables().register_variable(kAngle);
    variables().register_variable(kRotations);
}

bool RotatorEffect::Process(const EffectFrame& frame) {
    const Rect& r = frame.rect;
    // The angle turns the picture; the rotation matrix turns the offsets the
    // other way, which is the same as reading the source by the opposite angle.
    const double degrees = value(kRotations.id, frame.time) * 360.0 + value(kAngle.id, frame.time);
    const Turn turn = MakeTurn(TruncToInt(r.width() * value(kCenterX.id, frame.time)),
                               TruncToInt(r.height() * value(kCenterY.id, frame.time)), -degrees);
    for (int y = 0; y < frame.height; ++y) {
        uint32_t* row = frame.destination_row(y);
        for (int x = 0; x < frame.width; ++x)
            row[x] = 0;
    }
    for (int y = r.top; y < r.bottom; ++y)
        RotateRow(frame, turn, y, frame.destination_row(y) + r.left);
    return true;
}

} // namespace vellum::fx
