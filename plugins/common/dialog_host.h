#pragma once
// Whether a plug-in may show its options dialog: only inside a program that
// runs a widget application on a real display. A headless run (no
// application, or Qt's offscreen platform) has no one to answer, so the
// plug-in keeps its settings and goes on as if confirmed.

#include <QApplication>
#include <QGuiApplication>
#include <QString>

namespace vellum::plugin_support {

inline bool CanShowDialogs() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace vellum::plugin_support
