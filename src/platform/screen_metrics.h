#pragma once

namespace vellum {

// Pixels for a height in points with the screen's vertical resolution
// (96 dots per inch without a screen or an application object); at least 1.
int PointsToPixelsY(double points);

} // namespace vellum
