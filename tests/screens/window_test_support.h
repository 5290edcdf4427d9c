#pragma once
// What the tests that drive the real window share: where the program and its
// pictures are, waiting for the worker while the window keeps running, and
// the pointer, key and drop events a hand gives the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/app_frame.h"
#include "app/startup.h"
#include "app/workspace.h"
#include "platform/main_window.h"
#include "platform/surface.h"
#include "project/clip.h"
#include "view/timeline_geometry.h"

namespace vellum::window_test {

inline std::filesystem::path ProgramFolder() {
    return std::filesystem::path(VELLUM_PROGRAM).parent_path();
}
inline std::filesystem::path ShotFolder() { return ProgramFolder() / "tests" / "screenshots"; }

inline uint32_t PixelAt(Surface& s, int x, int y) {
    SurfaceLock lock(s);
    return lock ? lock.row(y)[x] & 0xFFFFFFu : 0;
}

// Runs the window's events until the worker has done what was posted (a
// minute at most, so a hung worker fails the test instead of hanging it).
inline void Settle(Workspace& workspace) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((workspace.worker()->pending_command() != kWorkerNone || !workspace.worker()->idle()) &&
           std::chrono::steady_clock::now() < give_up) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QApplication::processEvents();
}

// The running program, driven as a user would. Fixtures derive from it
// beside ::testing::Test and reset program_ in their TearDown.
class WindowDriver {
protected:
    // Starts the program on `project` (none by default) in a 1280 x 800
    // window.
    Workspace& Open(const std::string& project = "") {
        program_ = std::make_unique<Program>(project);
        EXPECT_EQ(program_->Start(), 0);
        QWidget* top = window().widget()->window();
        top->showNormal();
        top->resize(1280, 800);
        top->show();
        QApplication::processEvents();
        Settle(workspace());
        Paint();
        return workspace();
    }
    MainWindow& window() { return *program_->window(); }
    Workspace& workspace() { return *Workspace::Of(*program_->frame()->root_clip()); }
    Clip& root() { return workspace().root(); }
    QWidget* client() { return window().client_widget(); }
    void Paint() { root().Layout(window().ClientRect()); }
    TimelineGeometry Geometry() { return workspace().timeline().Geometry(); }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), client()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          held, keys);
        QApplication::sendEvent(client(), &event);
        QApplication::processEvents();
    }
    // Press, two moves and a release, as a hand would drag.
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        Settle(workspace());
        Paint();
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* top = window().widget()->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        QTest::keyClick(client(), key, modifiers);
        QApplication::processEvents();
        Settle(workspace());
        Paint();
    }
    // `file` dragged from outside and let go over a lane at a time.
    void Drop(const std::string& file, int time, int track) {
        const TimelineGeometry g = Geometry();
        const Rect lane = g.LaneRect(track);
        const QPoint at(g.TimeX(time), lane.top + lane.height() / 2);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client(), &drop);
        QApplication::processEvents();
        Settle(workspace());
        Paint();
    }

    std::unique_ptr<Program> program_;
};

} // namespace vellum::window_test
