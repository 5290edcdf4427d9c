#pragma once
// One Qt application object for the platform tests that need widgets or
// fonts: made on first use (on the offscreen platform unless one is chosen)
// and destroyed when the test program ends, so that the font system's caches
// are released before the leak checker looks.

#include <gtest/gtest.h>

#include <QApplication>

namespace vellum {

// The application object, or null when the program already has one that
// cannot show widgets.
inline QApplication* EnsureTestApplication() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vellum_tests";
        static char* argv[] = {name, nullptr};
        struct Owner : ::testing::Environment {
            QApplication* app = new QApplication(argc, argv);
            void TearDown() override {
                delete app;
                app = nullptr;
            }
        };
        ::testing::AddGlobalTestEnvironment(new Owner);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace vellum
