// The desktop program in German: the demo project open with the shipped
// German skin, the window grabbed with its menu bar for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "../platform/scratch_folder.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "app/workspace.h"
#include "app/worker_thread.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "platform/user.h"
#include "prefs/preferences.h"
#include "project/clip.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The program's folder is the directory that holds the VELLUM_PROGRAM path, and the demo project,
// the skins and the screenshot folder are all found beneath it.
fs::path BuildFolder() { return fs::path(VELLUM_PROGRAM).parent_path(); }

// Each test starts the real program with its configuration in a fresh per-process folder and its
// language set to German, and TearDown puts English and the default preferences back so that later
// tests in the same process start as before.
class GermanWindowShot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        config_ = fs::temp_directory_path() /
                  ("vellum-germanshot-" + std::to_string(::getpid()));
        fs::remove_all(config_);
        // XDG_CONFIG_HOME points at config_ for as long as the optional holds its value, so the
        // preferences the program reads and writes never reach the user's own configuration.
        config_home_.emplace("XDG_CONFIG_HOME", config_.c_str());
        SetProgramFolderForTesting(BuildFolder().string());
        SetCurrentDesktop(&desktop_);
        // The language is set before the test builds the Program, so startup loads the German
        // strings and menus.
        Preferences().set_language(kLanguageGerman);
    }
    void TearDown() override {
        // The program goes first, while the desktop and the program folder it may still use during
        // shutdown are in place.
        program_.reset();
        SetCurrentDesktop(nullptr);
        Preferences().set_language(kLanguageEnglish);
        Preferences().LoadDefaults();
        SetProgramFolderForTesting("");
        // The environment override ends before its folder is removed.
        config_home_.reset();
        fs::remove_all(config_);
    }

    fs::path config_;
    std::optional<testing_support::ScopedEnv> config_home_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
};

TEST_F(GermanWindowShot, TheDemoProjectInGerman) {
    const fs::path demo = BuildFolder() / "samps" / "demo.vpr";
    ASSERT_TRUE(fs::exists(demo)) << demo;
    program_ = std::make_unique<Program>(demo.string());
    ASSERT_EQ(program_->Start(), 0);
    EXPECT_EQ(Preferences().language(), kLanguageGerman);
    MainWindow& window = *program_->window();
    QWidget* top = window.widget()->window();
    top->resize(1280, 800);
    QApplication::processEvents();
    // The worker is woken and then polled every millisecond until it has no pending command and
    // reports idle, so the grab shows the demo project fully loaded.
    Workspace& workspace = *Workspace::Of(*program_->frame()->root_clip());
    workspace.WakeWorker();
    while (workspace.worker()->pending_command() != kWorkerNone || !workspace.worker()->idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QApplication::processEvents();
    // Laying out against the client rectangle and presenting, with events processed after, leaves
    // a drawn window for grab().
    workspace.root().Layout(window.ClientRect());
    window.Present();
    QApplication::processEvents();

    // The menu bar and the tool row speak German.
    auto* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* menu : bar->actions())
        titles << menu->text().remove('&');
    for (const char* title : {"Datei", "Bearbeiten", "Clip", "Ansicht", "Erstellen", "Hilfe"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title << " in "
                                                                 << titles.join(", ").toStdString();
    // Two string-table entries are checked by id, so the German table itself is loaded and not
    // only the menu titles.
    EXPECT_EQ(StringById(139), "Stopp");
    EXPECT_EQ(StringById(365), "Audioeffekt hinzufügen");

    const fs::path folder = BuildFolder() / "tests" / "screenshots";
    fs::create_directories(folder);
    // Grabbing the top-level widget takes in the menu bar, and a failed save is reported without
    // stopping the test.
    EXPECT_TRUE(top->grab().toImage().save(
        QString::fromStdString((folder / "main-german.png").string())));
}

} // namespace
} // namespace vellum
