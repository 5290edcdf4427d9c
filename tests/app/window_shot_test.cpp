// A picture of the real window under a virtual X display: the demo project
// open, the menu bar, and the File menu opened from it. Runs only when
// VELLUM_SHOT_DIR names where to keep the picture (the WindowShot test of
// tests/CMakeLists.txt runs it under xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../platform/qt_test_application.h"
#include "../platform/scratch_folder.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::ScratchFolder;

// How many different colours the picture has inside the rectangle.
size_t Colours(const QImage& image, const QRect& area) {
    std::set<QRgb> seen;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

TEST(WindowShot, DemoWithTheFileMenuOpen) {
    const char* shot_dir = std::getenv("VELLUM_SHOT_DIR");
    if (!shot_dir || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "pictures are taken under xvfb-run with VELLUM_SHOT_DIR set";
    ASSERT_NE(EnsureTestApplication(), nullptr);
    ScratchFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", folder / "config");
    ScopedEnv data("XDG_DATA_HOME", folder / "data");
    const std::string program_folder = fs::path(VELLUM_PROGRAM).parent_path().string();
    SetProgramFolderForTesting(program_folder);
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    {
        Program program(program_folder + "/samps/demo.vpr");
        ASSERT_EQ(program.Start(), 0);
        MainWindow& window = *program.window();
        QTest::qWait(1500);
        EXPECT_EQ(window.Caption(), "demo.vpr - Vellum V2.28");
        ASSERT_TRUE(window.PopUpMenu("File"));
        QTest::qWait(700);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);

        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        fs::create_directories(shot_dir);
        const std::string name = std::string(shot_dir) + "/menu-file-" +
                                 std::to_string(shot.width()) + "x" +
                                 std::to_string(shot.height()) + ".png";
        ASSERT_TRUE(shot.save(QString::fromStdString(name)));

        // The window fills the screen; the menu hangs under the bar, left.
        QWidget* top = window.widget();
        EXPECT_EQ(top->frameGeometry().width(), shot.width());
        const QPoint bar_bottom = top->mapToGlobal(QPoint(0, window.MenuBarHeight()));
        EXPECT_GE(popup->geometry().top(), bar_bottom.y() - 1);
        EXPECT_LT(popup->geometry().left(), 40);
        // Text on both: more than the two colours of an empty panel.
        EXPECT_GT(Colours(shot, popup->geometry()), 8u);
        EXPECT_GT(Colours(shot, QRect(top->mapToGlobal(QPoint(0, 0)),
                                      QSize(top->width(), window.MenuBarHeight()))),
                  8u);
        popup->close();

        // Greyed entries: nothing runs, so Stop cannot be chosen.
        ASSERT_TRUE(window.PopUpMenu("Make"));
        QTest::qWait(500);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        const QImage make = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        ASSERT_TRUE(make.save(QString::fromStdString(std::string(shot_dir) + "/menu-make-" +
                                                     std::to_string(make.width()) + "x" +
                                                     std::to_string(make.height()) + ".png")));
        EXPECT_FALSE(window.RefreshMenuCommand(139));
        QApplication::activePopupWidget()->close();
        program.Shutdown();
    }
    SetCurrentDesktop(nullptr);
    SetProgramFolderForTesting("");
}

} // namespace
} // namespace vellum
