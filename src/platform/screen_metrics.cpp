/*
 * Converts a height in points to vertical pixels using the primary screen's logical resolution,
 * which is asked for only when the application object is a QGuiApplication.
 */
#include "platform/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vellum {

int PointsToPixelsY(double points) {
    double dpi = 96.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            if (screen->logicalDotsPerInchY() > 0)
                dpi = screen->logicalDotsPerInchY();
    const double px = std::round(points * dpi / 72.0);
    // At 96 dpi, 12 points gives 12 × 96 / 72 = 16 pixels; the result is kept within 1 to 1024.
    return px < 1 ? 1 : px > 1024 ? 1024 : static_cast<int>(px);
}

} // namespace vellum
