// The desktop shell around the painted window: the menu table, commands
// reaching the workspace through the window, the title, the recent projects
// and the window's placement.
#include "app/main_menu.h"
#include "app/user_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <map>
#include <set>

#include "../platform/qt_test_application.h"
#include "../platform/scratch_folder.h"
#include "../project/project_builder.h"
#include "app/app_frame.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/workspace.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::ScratchFolder;

// --- The menu table --------------------------------------------------------------------

TEST(MainMenu, EveryEntryIsACaptionedStringIdAndShortcutsAreUnique) {
    std::set<int> commands;
    std::set<std::string> shortcuts;
    std::vector<int> menus;
    for (const MainMenuEntry& entry : MainMenuTable()) {
        EXPECT_FALSE(StringById(entry.menu).empty()) << entry.menu;
        // A menu id is recorded only when it differs from the entry before it. A menu split into
        // two runs would therefore appear twice in titles and fail the comparison below.
        if (menus.empty() || menus.back() != entry.menu)
            menus.push_back(entry.menu);
        // Entries with command 0 carry no command and must have no shortcut, so they skip every
        // command check.
        if (entry.command == 0) {
            EXPECT_EQ(entry.shortcut, nullptr);
            continue;
        }
        EXPECT_FALSE(MainMenuCaption(entry).empty()) << entry.command;
        // insert's second member is false when the command was seen before, which is how
        // duplicates are reported.
        EXPECT_TRUE(commands.insert(entry.command).second) << "twice: " << entry.command;
        // Every id is a string id (1..1023); the commands named after their
        // caption have it in the table under their own id.
        EXPECT_GE(entry.command, 1);
        EXPECT_LE(entry.command, 1023);
        if (entry.caption == 0) {
            EXPECT_FALSE(StringById(entry.command).empty()) << entry.command;
        }
        // A null shortcut means none, so only real shortcuts enter the uniqueness set.
        if (entry.shortcut) {
            EXPECT_TRUE(shortcuts.insert(entry.shortcut).second) << "twice: " << entry.shortcut;
        }
    }
    // Each menu is one run of the table, in the order of the bar.
    std::vector<std::string> titles;
    for (int id : menus)
        titles.push_back(StringById(id));
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Clip", "View", "Make", "Help"}));
}

TEST(MainMenu, TheCommandsAndShortcutsAUserLooksFor) {
    // Every command in the table is mapped to its shortcut, with an empty string when it has none.
    // A missing shortcut then compares unequal to an expected key instead of being skipped.
    std::map<int, std::string> shortcut_of;
    for (const MainMenuEntry& entry : MainMenuTable())
        if (entry.command)
            shortcut_of[entry.command] = entry.shortcut ? entry.shortcut : "";
    const std::map<int, std::string> expected = {
        {99, "Ctrl+N"},   {25, "Ctrl+O"},         {26, "Ctrl+S"},  {27, "Ctrl+Shift+S"},
        {704, "Ctrl+Z"},  {705, "Ctrl+Shift+Z"},  {360, "Ctrl+M"}, {740, "Space"},
        {8, "Del"},       {227, "Ctrl+D"},        {228, "S"},      {741, "Ctrl+Q"},
    };
    for (const auto& [command, shortcut] : expected) {
        // ASSERT ends the test at the first absent command, because operator[] below would
        // otherwise insert an empty entry and report a misleading mismatch.
        ASSERT_TRUE(shortcut_of.count(command)) << command;
        EXPECT_EQ(shortcut_of[command], shortcut) << command;
    }
    // These commands only have to be in the table; their shortcuts, if any, are not checked.
    for (int command : {306, 473, 1, 387, 2, 3, 4, 5, 365, 366, 368, 369, 367, 505, 506, 507,
                        508, 509, 209, 210, 139, 356, 358, 477, 591, 120, 592, 742})
        EXPECT_TRUE(shortcut_of.count(command)) << command;
    EXPECT_EQ(StringById(kCmdPlayStop), "Play / Stop");
}

// --- The program's window --------------------------------------------------------------

class ShellTest : public ::testing::Test {
protected:
    // Each test gets its own program and tmp folders inside the scratch folder, and the scripted
    // desktop answers the program's dialogs.
    void SetUp() override {
        ASSERT_NE(EnsureTestApplication(), nullptr);
        fs::create_directories(fs::path(folder_.path()) / "program");
        fs::create_directories(fs::path(folder_.path()) / "tmp");
        SetProgramFolderForTesting(folder_ / "program");
        SetCurrentDesktop(&desktop_);
    }
    void TearDown() override {
        // The program is destroyed first, while the scripted desktop is still current. Only then
        // are the desktop and the program folder reset.
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
    }
    // Builds a fresh Program from the command line and requires Start to return 0. Passing a
    // project path opens that project at start, which the command-line tests rely on.
    void Start(const std::string& command_line = "") {
        program_ = std::make_unique<Program>(command_line);
        ASSERT_EQ(program_->Start(), 0);
    }
    MainWindow& window() { return *program_->window(); }
    AppFrame& frame() { return *program_->frame(); }
    Clip& root() { return *frame().root_clip(); }
    // Writes a project of subs sub-arrangements, each 1000 long, laid end to end: subs 3 puts them
    // at 0, 1000 and 2000. Returns the path for Start or the recent list.
    std::string Project(const std::string& name, int subs) {
        const std::string path = folder_ / name;
        Clip saved(nullptr, nullptr, nullptr);
        for (int i = 0; i < subs; ++i)
            test::AddSubArrangement(saved, i * 1000, 1000);
        EXPECT_TRUE(test::SaveToFile(saved, path));
        return path;
    }

    ScratchFolder folder_;
    // The XDG and TMPDIR variables send config, data and temporary files into the scratch folder,
    // so each test starts from folders of its own.
    ScopedEnv config_{"XDG_CONFIG_HOME", folder_ / "config"};
    ScopedEnv data_{"XDG_DATA_HOME", folder_ / "data"};
    ScopedEnv tmp_{"TMPDIR", folder_ / "tmp"};
    ScriptedDesktop desktop_;
    // Held by pointer so a test can Shutdown and then Start again within one fixture.
    std::unique_ptr<Program> program_;
};

TEST_F(ShellTest, TheWindowHasTheMenuBarOfTheTable) {
    Start();
    EXPECT_EQ(window().MenuTitles(),
              (std::vector<std::string>{"File", "Edit", "Clip", "View", "Make", "Help"}));
    EXPECT_EQ(window().MenuShortcut(kCmdSaveAs), "Ctrl+Shift+S");
    EXPECT_EQ(window().MenuShortcut(kCmdPlayStop), "Space");
    // A positive height shows the bar was actually laid out, not just filled with titles.
    EXPECT_GT(window().MenuBarHeight(), 0);
}

TEST_F(ShellTest, AMenuChoiceRunsTheWorkspaceCommand) {
    Start();
    const std::string path = folder_ / "saved.vpr";
    // The queued file answers the Save As dialog, so the project is written there with no real
    // dialog shown.
    desktop_.QueueFile(path);
    ASSERT_TRUE(window().TriggerMenuCommand(kCmdSaveAs));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ProjectPath(root()), path);
    // The caption is the file name followed by the program caption, and the saved path goes onto
    // the recent list.
    EXPECT_EQ(window().Caption(), "saved.vpr - Vellum V2.28");
    EXPECT_EQ(frame().recent_projects().paths(), (std::vector<std::string>{path}));

    // The same road as a message, as the window system would send it.
    test::AddSubArrangement(root(), 0, 1000);
    EXPECT_EQ(root().clip_count(), 1);
    desktop_.QueueMessageAnswer(MessageAnswer::No); // do not save the current project
    // The command id travels in wparam, with lparam 0.
    window().Send(kMsgCommand, kCmdNewProject, 0);
    EXPECT_EQ(root().clip_count(), 0);
    // With no path and no changes the caption is the bare program caption.
    EXPECT_EQ(window().Caption(), "Vellum V2.28");
    // A command nothing answers yet changes nothing and asks nothing.
    desktop_.ClearRecords();
    window().Send(kMsgCommand, 509, 0);
    EXPECT_TRUE(desktop_.questions().empty());
}

TEST_F(ShellTest, AShortcutChoosesItsEntry) {
    Start();
    const std::string path = folder_ / "by-key.vpr";
    desktop_.QueueFile(path);
    QWidget* top = window().widget();
    // Qt matches window shortcuts only in the active window. The wait fails the test if activation
    // never happens.
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // Ctrl+Shift+S is Save As, so the queued file answers its dialog and the file's existence
    // proves the key reached the command.
    QTest::keyClick(window().client_widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(fs::exists(path));
}

// Records the commands and key releases a bare window hands over.
class KeyRecorder : public WindowHandler {
public:
    intptr_t WindowProc(MainWindow*, uint32_t message, WParam wparam, intptr_t,
                        bool* handled) override {
        // Only command and key-up messages are recorded, with wparam narrowed to int. Every
        // message is reported handled and returns 0.
        if (message == kMsgCommand || message == kMsgKeyUp)
            received.emplace_back(message, static_cast<int>(wparam));
        *handled = true;
        return 0;
    }
    std::vector<std::pair<uint32_t, int>> received;
};

TEST(MainWindowKeys, AShortcutActsOnceAndOtherKeysArriveOnRelease) {
    ASSERT_NE(EnsureTestApplication(), nullptr);
    std::unique_ptr<MainWindow> window = MainWindow::Create("keys");
    KeyRecorder recorder;
    window->SetHandler(&recorder);
    // Only S and Space are shortcuts here, each tied to a command. F1 and Escape belong to no
    // entry.
    window->SetMenuBar({{"Edit", 228, "Split", "S", false}, {"View", 740, "Play", "Space", false}});
    window->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->widget()));
    window->client_widget()->setFocus();
    QTest::keyClick(window->client_widget(), Qt::Key_S);
    QTest::keyClick(window->client_widget(), Qt::Key_Space);
    QTest::keyClick(window->client_widget(), Qt::Key_F1);
    QTest::keyClick(window->client_widget(), Qt::Key_Escape);
    // Each shortcut yields exactly one command message and no key-up. The other keys arrive only
    // as key-ups carrying their virtual-key codes.
    EXPECT_EQ(recorder.received,
              (std::vector<std::pair<uint32_t, int>>{{kMsgCommand, 228},
                                                     {kMsgCommand, 740},
                                                     {kMsgKeyUp, kVkF1},
                                                     {kMsgKeyUp, kVkEscape}}));
    // recorder is destroyed before window, so the handler is detached first and the window never
    // holds a pointer to a dead recorder.
    window->SetHandler(nullptr);
}

TEST_F(ShellTest, EntriesFollowTheWorkspaceState) {
    Start();
    Workspace& workspace = *Workspace::Of(root());
    // RefreshMenuCommand returns whether the entry is enabled in the workspace's current state.
    EXPECT_FALSE(window().RefreshMenuCommand(139)); // Stop: nothing runs
    EXPECT_TRUE(window().RefreshMenuCommand(360));  // Make
    EXPECT_TRUE(window().RefreshMenuCommand(kCmdSaveProject));  // no file yet: asks where
    EXPECT_FALSE(window().RefreshMenuCommand(kCmdRevertToSaved)); // nothing saved to go back to
    EXPECT_FALSE(window().RefreshMenuCommand(8));   // Delete: no clip
    // While kRunMaking is set, Stop becomes available and Make does not.
    workspace.SetRunBits(kRunMaking);
    EXPECT_TRUE(window().RefreshMenuCommand(139));
    EXPECT_FALSE(window().RefreshMenuCommand(360));
    workspace.ClearRunBits(kRunMaking);
    Clip* clip = test::AddSubArrangement(root(), 0, 1000);
    // Delete needs a current clip, so making the new sub-arrangement current enables it.
    root().set_current_clip(clip);
    EXPECT_TRUE(window().RefreshMenuCommand(8));
    EXPECT_TRUE(window().RefreshMenuCommand(kCmdQuit));
}

TEST(WindowTitle, NameAndChangedMark) {
    struct Case {
        const char* path;
        bool changed;
        const char* title;
    };
    // An empty, unchanged path gives the bare caption, and an empty changed one is named Untitled.
    // Otherwise only the file name is shown, followed by * when the project has changed.
    const Case cases[] = {
        {"", false, "Vellum V2.28"},
        {"", true, "Untitled* - Vellum V2.28"},
        {"/home/a/film.vpr", false, "film.vpr - Vellum V2.28"},
        {"/home/a/film.vpr", true, "film.vpr* - Vellum V2.28"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowTitle(c.path, c.changed), c.title) << c.path << " " << c.changed;
}

TEST_F(ShellTest, TheTitleFollowsTheProjectAndItsChanges) {
    const std::string path = Project("title.vpr", 2);
    // Passing the path to Start opens it as the command-line project and puts it on the recent
    // list.
    Start(path);
    EXPECT_EQ(root().clip_count(), 2);
    EXPECT_EQ(window().Caption(), "title.vpr - Vellum V2.28");
    EXPECT_EQ(frame().recent_projects().paths(), (std::vector<std::string>{path}));
    // Marks the project changed and then delivers the root clip's timer message, after which the
    // caption carries the * mark.
    root().HandleResult(kResultChanged);
    window().Send(kMsgTimer, kRootClipTimerId, 0);
    EXPECT_EQ(window().Caption(), "title.vpr* - Vellum V2.28");
    // Apply clears the changed state, and the caption is checked again after a mouse move at (1,
    // 1).
    root().Apply();
    window().Send(kMsgMouseMove, 0, PackPoint(1, 1));
    EXPECT_EQ(window().Caption(), "title.vpr - Vellum V2.28");
}

TEST_F(ShellTest, ACommandLineProjectWithoutAPathTakesItsFile) {
    // Written by a tool, as the demo is: no path inside.
    const std::string path = Project("pathless.vpr", 1);
    Start(path);
    EXPECT_EQ(ProjectPath(root()), path);
    EXPECT_EQ(window().Caption(), "pathless.vpr - Vellum V2.28");
    // The opened file's own path becomes the project path, so Save Project stays enabled.
    EXPECT_TRUE(window().RefreshMenuCommand(kCmdSaveProject));
}

TEST_F(ShellTest, ACommandLineProjectKeepsThePathItWasSavedAt) {
    const std::string path = folder_ / "moved.vpr";
    {
        Clip moved(nullptr, nullptr, nullptr);
        test::AddSubArrangement(moved, 0, 1000);
        // media_path records where the project says it was saved, which differs from where the
        // file is actually written.
        SetHeaderText(moved.header().media_path, "/elsewhere/saved.vpr");
        ASSERT_TRUE(test::SaveToFile(moved, path));
    }
    Start(path);
    // The stored path wins over the opened file's location, and the caption uses that path's file
    // name.
    EXPECT_EQ(ProjectPath(root()), "/elsewhere/saved.vpr");
    EXPECT_EQ(window().Caption(), "saved.vpr - Vellum V2.28");
}

// --- Recent projects -------------------------------------------------------------------

TEST(RecentProjects, NewestFirstEachOnceAtMostTen) {
    RecentProjects recent;
    // Twelve adds leave the newest ten, /p/11 down to /p/2, so /p/0 and /p/1 fall off the end.
    for (int i = 0; i < 12; ++i)
        recent.Add("/p/" + std::to_string(i) + ".vpr");
    ASSERT_EQ(recent.paths().size(), kMaxRecentProjects);
    EXPECT_EQ(recent.paths().front(), "/p/11.vpr");
    EXPECT_EQ(recent.paths().back(), "/p/2.vpr");
    // Adding a path that is already listed moves it to the front without growing the list.
    recent.Add("/p/5.vpr");
    EXPECT_EQ(recent.paths().size(), kMaxRecentProjects);
    EXPECT_EQ(recent.paths()[0], "/p/5.vpr");
    EXPECT_EQ(recent.paths()[1], "/p/11.vpr");
    EXPECT_EQ(std::count(recent.paths().begin(), recent.paths().end(), "/p/5.vpr"), 1);
    // The same file by another spelling is the same entry.
    recent.Add("/p/x/../11.vpr");
    EXPECT_EQ(recent.paths()[0], "/p/11.vpr");
    EXPECT_EQ(recent.paths()[1], "/p/5.vpr");
    // An empty path and one containing a line break are not added, so /p/11 stays first.
    recent.Add("");
    recent.Add("/p/line\nbreak.vpr");
    EXPECT_EQ(recent.paths()[0], "/p/11.vpr");
    // Remove reports whether the path was there, so the second call finds nothing and returns
    // false.
    EXPECT_TRUE(recent.Remove("/p/5.vpr"));
    EXPECT_FALSE(recent.Remove("/p/5.vpr"));
    EXPECT_EQ(recent.paths().size(), kMaxRecentProjects - 1);
}

TEST(RecentProjects, KeptInTheProfileFile) {
    ScratchFolder folder;
    // The sub folder does not exist yet, so a successful Save has to create it.
    const std::string file = folder / "sub/vellum.ini";
    RecentProjects recent;
    recent.Add("/a/one.vpr");
    // The path with a space checks that values pass through the profile file unaltered.
    recent.Add("/a/two words.vpr");
    recent.Add("/a/three.vpr");
    ASSERT_TRUE(recent.Save(file));
    RecentProjects read;
    read.Load(file);
    EXPECT_EQ(read.paths(), recent.paths());
    // Other sections of the file stay as they were.
    ASSERT_TRUE(WriteProfileString(file, "Other", "Key", "kept"));
    recent.Remove("/a/two words.vpr");
    ASSERT_TRUE(recent.Save(file));
    read.Load(file);
    // After the middle entry is removed, the other two keep their order: three, then one.
    EXPECT_EQ(read.paths(), (std::vector<std::string>{"/a/three.vpr", "/a/one.vpr"}));
    EXPECT_EQ(ReadProfileString(file, "Other", "Key"), "kept");
    // Loading a missing file leaves the list empty, replacing what the earlier load had read.
    read.Load(folder / "missing.ini");
    EXPECT_TRUE(read.paths().empty());
}

TEST_F(ShellTest, ARecentProjectOpensAndAVanishedOneLeavesTheList) {
    const std::string first = Project("first.vpr", 1);
    const std::string second = Project("second.vpr", 3);
    const std::string gone = folder_ / "gone.vpr";
    {
        RecentProjects recent;
        // Added in the order gone, first, second, so the stored list reads second, first, gone,
        // newest first.
        recent.Add(gone);
        recent.Add(first);
        recent.Add(second);
        ASSERT_TRUE(recent.Save(UserStateFile()));
    }
    Start();
    EXPECT_EQ(window().RecentMenuEntries().size(), 3u);

    // Opening index 1 moves first.vpr to the front of the list.
    ASSERT_TRUE(window().TriggerRecentProject(1)); // first.vpr
    EXPECT_EQ(root().clip_count(), 1);
    EXPECT_EQ(window().Caption(), "first.vpr - Vellum V2.28");
    EXPECT_EQ(frame().recent_projects().paths(), (std::vector<std::string>{first, second, gone}));

    desktop_.ClearRecords();
    // gone.vpr was never written, so opening it fails with one message naming the path. The
    // current project stays, and the entry leaves both the menu and the stored file.
    ASSERT_TRUE(window().TriggerRecentProject(2)); // gone.vpr
    EXPECT_EQ(root().clip_count(), 1);
    ASSERT_EQ(desktop_.questions().size(), 1u);
    EXPECT_NE(desktop_.questions()[0].text.find(gone), std::string::npos);
    EXPECT_NE(desktop_.questions()[0].text.find("no longer there"), std::string::npos);
    EXPECT_EQ(frame().recent_projects().paths(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(window().RecentMenuEntries().size(), 2u);
    RecentProjects stored;
    stored.Load(UserStateFile());
    EXPECT_EQ(stored.paths(), (std::vector<std::string>{first, second}));
}

TEST_F(ShellTest, ClosingAProjectWithChangesAsksFirst) {
    Start(Project("changed.vpr", 1));
    root().HandleResult(kResultChanged);
    // Cancel on the save question stops the quit and keeps the window. No, on a later close
    // request, drops the changes and lets the window be destroyed.
    desktop_.QueueMessageAnswer(MessageAnswer::Cancel);
    window().Send(kMsgCommand, kCmdQuit, 0);
    EXPECT_FALSE(window().destroyed());
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    window().widget()->close();
    EXPECT_TRUE(window().destroyed());
}

// --- Window placement ------------------------------------------------------------------

TEST(WindowPlacement, FitsTheScreens) {
    const Rect primary{0, 0, 1920, 1050};
    // Rects are left, top, right, bottom. The second screen lies right of the primary and is 1280
    // by 1024.
    const Rect right{1920, 0, 3200, 1024};
    struct Case {
        const char* what;
        std::optional<WindowPlacement> saved;
        WindowPlacement fitted;
    };
    // A window on a gone screen keeps its 800 by 600 size and is centred on the primary: left
    // (1920 - 800) / 2 = 560 and top (1050 - 600) / 2 = 225.
    const Case cases[] = {
        {"first run: the whole work area, maximised", std::nullopt, {primary, true}},
        {"kept as it was", WindowPlacement{Rect{100, 80, 1100, 780}, false},
         {Rect{100, 80, 1100, 780}, false}},
        {"on the second screen", WindowPlacement{Rect{2000, 50, 2800, 650}, true},
         {Rect{2000, 50, 2800, 650}, true}},
        {"a screen that is gone: centred on the primary",
         WindowPlacement{Rect{4000, 100, 4800, 700}, false}, {Rect{560, 225, 1360, 825}, false}},
        {"larger than the screen shrinks to it", WindowPlacement{Rect{0, 0, 3000, 2000}, false},
         {Rect{0, 0, 1920, 1050}, false}},
        {"title bar above the screen comes down", WindowPlacement{Rect{200, -40, 1000, 560}, false},
         {Rect{200, 0, 1000, 600}, false}},
        {"a sliver on screen is not enough", WindowPlacement{Rect{1900, 1040, 2700, 1640}, false},
         {Rect{560, 225, 1360, 825}, false}},
    };
    // A window 40 above the top edge moves down to top 0 and keeps its height of 600. The sliver
    // overlaps the primary by only 20 by 10 and misses the right screen, so it is centred like one
    // on a gone screen.
    for (const Case& c : cases)
        EXPECT_EQ(FitWindowPlacement(c.saved, {primary, right}), c.fitted) << c.what;
}

TEST(WindowPlacement, ProfileRoundTrip) {
    ScratchFolder folder;
    const std::string file = folder / "vellum.ini";
    // A file without the section loads as no placement, which is the first-run case.
    EXPECT_FALSE(LoadWindowPlacement(file).has_value());
    // The negative left checks that signed coordinates survive the profile file.
    const WindowPlacement placement{Rect{-300, 20, 500, 620}, true};
    ASSERT_TRUE(SaveWindowPlacement(file, placement));
    EXPECT_EQ(LoadWindowPlacement(file), placement);
    // A half-written section is no placement.
    ASSERT_TRUE(DeleteProfileKey(file, "Main Window", "Height"));
    EXPECT_FALSE(LoadWindowPlacement(file).has_value());
}

TEST_F(ShellTest, TheWindowOpensWhereItWasClosed) {
    Start();
    const WindowPlacement placed{Rect{30, 40, 630, 520}, false};
    window().Place(placed);
    // processEvents lets the window apply the placement before Shutdown writes it to the user
    // state file.
    QCoreApplication::processEvents();
    program_->Shutdown();
    EXPECT_EQ(LoadWindowPlacement(UserStateFile()), placed);

    // A second Start reads the saved placement back and puts the new window where the old one was.
    Start();
    QCoreApplication::processEvents();
    EXPECT_EQ(window().Placement(), placed);
}

TEST_F(ShellTest, AFirstRunFillsTheScreen) {
    Start();
    QCoreApplication::processEvents();
    const WindowPlacement placement = window().Placement();
    // With no saved placement the window starts maximised, and its frame matches the size of the
    // first screen area.
    EXPECT_TRUE(placement.maximized);
    const Rect screen = window().ScreenAreas().front();
    const QRect frame = window().widget()->frameGeometry();
    EXPECT_EQ(frame.width(), screen.width());
    EXPECT_EQ(frame.height(), screen.height());
}

} // namespace
} // namespace vellum
