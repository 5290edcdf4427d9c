#pragma once
// What the tests that drive the real window share: where the program and its
// pictures are, and waiting for the worker while the window keeps running.

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "app/workspace.h"
#include "platform/surface.h"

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

} // namespace vellum::window_test
