/*
 * Tests starting a make from the desktop. ReplaceMakeExtension puts the plug-in's extension on the
 * chosen name, and StartMake asks for a plug-in and an output file, then posts the job to the
 * workspace's worker. StartMake refuses outputs that lead to the project or its media, and
 * AnswerFinishedMake either opens the made file or reports a failure. Window tests install the
 * scripted desktop before their workspace exists and clear it only after the workspace's scope
 * ends. Tests that change open_output_when_made restore it afterwards.
 */
#include "app/make_start.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "../headless_command.h"
#include "../platform/qt_test_application.h"
#include "../project/project_builder.h"
#include "project/clip.h"
#include "app/status_band.h"
#include "make/make_job.h"
#include "plugin/plugin_loader.h"
#include "platform/main_window.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "project/clip_model.h"
#include "project/open_media.h"
#include "project/workspace_settings.h"

namespace vellum {
namespace {

TEST(MakeStart, TheChosenNameTakesThePluginsExtension) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/home/me/show", "/home/me/show.mp4"},
        {"/home/me/show.avi", "/home/me/show.mp4"},
        {"/home/me/show.final.rm", "/home/me/show.final.mp4"},
        {"/home/me.d/show", "/home/me.d/show.mp4"},
        {"C:\\films.x\\show", "C:\\films.x\\show.mp4"},
        {"c:show", "c:show.mp4"},
    };
    // Only the file name's last extension is replaced. Dots in folder names such as me.d or
    // films.x are left alone and the extension is appended, and backslash paths behave the same
    // way.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceMakeExtension(c.name, ".mp4"), c.expected) << c.name;
}

TEST(MakeStart, WithoutPlugInsOrWindowNothingIsAsked) {
    Workspace workspace(nullptr, nullptr, nullptr);
    PluginLists none;
    ScriptedDesktop desktop;
    std::string folder = "/tmp/";
    // With no plug-ins and no window, StartMake returns false before asking anything, never starts
    // making and leaves folder untouched.
    EXPECT_FALSE(StartMake(workspace, none, desktop, &folder));
    EXPECT_TRUE(desktop.questions().empty());
    EXPECT_FALSE(workspace.making());
    EXPECT_EQ(folder, "/tmp/");
}

// The whole road from the desktop: menu, save dialog, the worker's make, and
// the answer back on the interface thread.
TEST(MakeStart, AChosenMakeRunsOnTheWorkerAndOpensTheFile) {
    EnsureTestApplication();
    std::unique_ptr<MainWindow> window = MainWindow::Create("make");
    ASSERT_TRUE(window);
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    {
        Workspace workspace(nullptr, nullptr, window.get());
        Clip& root = workspace.root();
        ASSERT_NE(test::AddGenerated(root, kClipTypeGradient, 0, 2000), nullptr);
        // The make range covers the first 1000 of the 2000-long gradient.
        root.header().make_start = 0;
        root.header().make_end = 1000;
        PluginLists plugins;
        ASSERT_TRUE(plugins.LoadPlugin(std::string(VELLUM_TEST_PLUGINS) + "test_export.so"));

        // Menu choice 1 picks the plug-in, and the queued file answers the save dialog. StartMake
        // then stores the chosen file's folder, with its trailing slash, in folder.
        desktop.QueueMenuChoice(1);
        desktop.QueueFile("/tmp/made/show.avi");
        std::string folder = "/tmp/";
        ASSERT_TRUE(StartMake(workspace, plugins, desktop, &folder));
        EXPECT_EQ(folder, "/tmp/made/");
        // A posted job may not have started when the worker first looks idle.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (workspace.making() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(workspace.making());
        // Once making ends, waiting for the idle worker makes sure the result is complete before
        // it is read.
        ASSERT_TRUE(workspace.WaitWorkerIdle());
        EXPECT_EQ(workspace.last_make_result().frames_done, 15);

        // Clear the band, then let the posted progress and answer run.
        {
            SurfaceLock lock(window->BackBuffer());
            // The back buffer is filled with a marker colour, so any marker pixel left in the band
            // would show the band was not painted.
            for (int y = 0; y < window->BackBuffer().height(); ++y)
                std::fill_n(lock.row(y), window->BackBuffer().width(), 0x00123456u);
        }
        // Progress and the answer are posted to the interface thread and run only here. The opened
        // name has the plug-in's .tst extension in place of .avi.
        QCoreApplication::processEvents();
        EXPECT_EQ(desktop.opened(), std::vector<std::string>{"/tmp/made/show.tst"});
        // The status band shows the progress: painted over, with text in it.
        const Rect band = StatusBandRect(window->ClientRect());
        SurfaceLock lock(window->BackBuffer());
        std::set<std::uint32_t> colours;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x)
                colours.insert(lock.row(y)[x] & 0xFFFFFFu);
        EXPECT_FALSE(colours.count(0x123456u));
        EXPECT_GE(colours.size(), 2u);
    }
    SetCurrentDesktop(nullptr);
}

TEST(MakeStart, AnEmptyArrangementShowsTheNothingToMakeTopic) {
    EnsureTestApplication();
    std::unique_ptr<MainWindow> window = MainWindow::Create("make");
    ASSERT_TRUE(window);
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    {
        Workspace workspace(nullptr, nullptr, window.get());
        PluginLists plugins;
        ASSERT_TRUE(plugins.LoadPlugin(std::string(VELLUM_TEST_PLUGINS) + "test_export.so"));
        std::string folder;
        // With no clips StartMake stops after one message and asks for neither a plug-in nor a
        // file.
        EXPECT_FALSE(StartMake(workspace, plugins, desktop, &folder));
        const std::vector<Question> asked = desktop.questions();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "No Audio and no Video available for making.");
    }
    SetCurrentDesktop(nullptr);
}

// The desktop's make refuses a chosen name that is, through a link, the
// project file or a sound the project plays, and says why.
TEST(MakeStart, AnOutputThatIsOneOfTheInputsIsRefused) {
    EnsureTestApplication();
    std::unique_ptr<MainWindow> window = MainWindow::Create("make");
    ASSERT_TRUE(window);
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    testing_support::ScratchFolder folder;
    const std::string project = folder / "show.vpr";
    const std::string sound = folder / "tone.wav";
    testing_support::WriteText(project, "project bytes");
    testing_support::WriteToneWave(sound, 1000);
    const std::string sound_bytes = testing_support::ReadText(sound);
    // The test plug-in writes ".tst" files.
    std::filesystem::create_symlink(project, folder / "project.tst");
    std::filesystem::create_symlink(sound, folder / "tone.tst");
    const struct {
        const char* chosen;
        const char* says;
    } cases[] = {
        {"project.tst", "is the project file itself"},
        {"tone.tst", "the media file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case builds a fresh workspace whose inputs are the gradient and the tone, with the
        // project path in its header.
        Workspace workspace(nullptr, nullptr, window.get());
        Clip& root = workspace.root();
        ASSERT_TRUE(SetHeaderText(root.header().media_path, project));
        ASSERT_NE(test::AddGenerated(root, kClipTypeGradient, 0, 1000), nullptr);
        Clip* tone = root.AppendClip(std::make_unique<Clip>(nullptr));
        ASSERT_TRUE(OpenMedia(*tone, sound));
        tone->SetRange(0, 1000);
        root.header().make_start = 0;
        root.header().make_end = 1000;
        PluginLists plugins;
        ASSERT_TRUE(plugins.LoadPlugin(std::string(VELLUM_TEST_PLUGINS) + "test_export.so"));
        desktop.QueueMenuChoice(1);
        desktop.QueueFile(folder / c.chosen);
        std::string start_folder;
        EXPECT_FALSE(StartMake(workspace, plugins, desktop, &start_folder));
        EXPECT_FALSE(workspace.making());
        const std::vector<Question> asked = desktop.questions();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().kind, QuestionKind::Message);
        EXPECT_NE(asked.back().text.find(c.says), std::string::npos) << asked.back().text;
        // Both inputs keep their bytes, so nothing was written through the link before the
        // refusal.
        EXPECT_EQ(testing_support::ReadText(project), "project bytes");
        EXPECT_EQ(testing_support::ReadText(sound), sound_bytes);
    }
    SetCurrentDesktop(nullptr);
}

// A make whose plug-in could not complete the file (a full disk found at the
// end) is answered as failed on the desktop, not opened as made.
TEST(MakeStart, AFileThePluginCouldNotCompleteIsNotMade) {
    EnsureTestApplication();
    std::unique_ptr<MainWindow> window = MainWindow::Create("make");
    ASSERT_TRUE(window);
    ScriptedDesktop desktop;
    SetCurrentDesktop(&desktop);
    WorkspaceSettings& settings = CurrentWorkspaceSettings();
    const bool preference = settings.open_output_when_made;
    // Opening made files is switched on, so an empty opened list shows that the failed ending, not
    // the setting, kept the file closed.
    settings.open_output_when_made = true;
    {
        Workspace workspace(nullptr, nullptr, window.get());
        Clip& root = workspace.root();
        ASSERT_NE(test::AddGenerated(root, kClipTypeGradient, 0, 1000), nullptr);
        root.header().make_start = 0;
        root.header().make_end = 1000;
        PluginLists plugins;
        ASSERT_TRUE(
            plugins.LoadPlugin(std::string(VELLUM_TEST_PLUGINS) + "test_export_end_fails.so"));
        desktop.QueueMenuChoice(1);
        desktop.QueueFile("/tmp/made/full.avi");
        std::string folder;
        ASSERT_TRUE(StartMake(workspace, plugins, desktop, &folder));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (workspace.making() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(workspace.making());
        ASSERT_TRUE(workspace.WaitWorkerIdle());
        EXPECT_TRUE(workspace.last_make_result().made);
        // The plug-in made the file but did not end it well, and that combination is answered as a
        // failed make.
        EXPECT_FALSE(workspace.last_make_result().ended_well);
        QCoreApplication::processEvents();
        EXPECT_TRUE(desktop.opened().empty());
        const std::vector<Question> asked = desktop.questions();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().text, "The Vellum make operation failed....");
    }
    settings.open_output_when_made = preference;
    SetCurrentDesktop(nullptr);
}

TEST(MakeStart, AFinishedMakeOpensItsFileOrSaysItFailed) {
    const struct {
        bool made;
        bool open_when_made;
        std::vector<std::string> opened;
        const char* message; // none when empty
    } cases[] = {
        {true, true, {"/tmp/show.mp4"}, ""},
        {true, false, {}, ""},
        {false, true, {}, "The Vellum make operation failed...."},
    };
    WorkspaceSettings& settings = CurrentWorkspaceSettings();
    const bool preference = settings.open_output_when_made;
    for (const auto& c : cases) {
        ScriptedDesktop desktop;
        SetCurrentDesktop(&desktop);
        settings.open_output_when_made = c.open_when_made;
        Workspace workspace(nullptr, nullptr, nullptr);
        // Called directly with a fixed path, without running a make, on a workspace with no
        // window.
        AnswerFinishedMake(workspace, c.made, "/tmp/show.mp4");
        EXPECT_EQ(desktop.opened(), c.opened);
        const std::vector<Question> asked = desktop.questions();
        // Checking the first character decides the case: an empty message means no question is
        // expected.
        if (*c.message) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, c.message);
        } else {
            EXPECT_TRUE(asked.empty());
        }
    }
    settings.open_output_when_made = preference;
    SetCurrentDesktop(nullptr);
}

} // namespace
} // namespace vellum
