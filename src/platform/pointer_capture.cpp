/*
 * Makes whichever widget holds the mouse grab release it; does nothing without an application
 * object.
 */
#include "platform/pointer_capture.h"

#include <QApplication>
#include <QWidget>

namespace vellum {

void ReleasePointerCapture() {
    if (!qApp)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

} // namespace vellum
