// The desktop program with its skins: the store read at start, pictures of
// skin elements reaching the controls, the status line and the preferences
// command.

#include "app/startup.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/app_frame.h"
#include "app/media_engine.h"
#include "app/status_band.h"
#include "macro/object_commands.h"
#include "media/still_output.h"
#include "platform/canvas.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "platform/user.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip.h"
#include "project/workspace_settings.h"
#include "ui/status_line.h"
#include "../platform/qt_test_application.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Starts the whole program in a folder of its own for each process and test, with a program
// folder, a temporary folder and the user's data and configuration folders below it. The
// environment variables are changed through Keep and restored in TearDown.
class SkinStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion in SetUp stops the test before any start-up runs without an application.
        ASSERT_NE(EnsureTestApplication(), nullptr);
        root_ = fs::temp_directory_path() /
                ("vellum-skinstart-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removed first, in case an earlier run with the same process id and test name left files.
        fs::remove_all(root_);
        // The shipped skin file goes in this subfolder; the user's copy goes in config/Vellum/9,
        // as the first test writes it.
        fs::create_directories(root_ / "program" / "9");
        fs::create_directories(root_ / "tmp");
        SetProgramFolderForTesting((root_ / "program").string());
        Keep("TMPDIR", (root_ / "tmp").string());
        Keep("XDG_DATA_HOME", (root_ / "data").string());
        Keep("XDG_CONFIG_HOME", (root_ / "config").string());
        Keep("LC_ALL", "C");
        SetCurrentDesktop(&desktop_);
        ForgetReports();
        // A copy of the global workspace settings, so TearDown can undo whatever the test changed
        // through the preferences.
        settings_ = CurrentWorkspaceSettings();
    }
    void TearDown() override {
        // The program is destroyed first, while the desktop and program folder it started with are
        // still in place.
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        // Preferences are global. The language goes back to English and the defaults are reloaded
        // so that values read from this test's skins do not reach later tests.
        Preferences().set_language(kLanguageEnglish);
        Preferences().LoadDefaults();
        CurrentWorkspaceSettings() = settings_;
        ForgetReports();
        // An empty saved value means the variable was unset, so it is removed again. A variable
        // that was set to an empty value also ends up unset.
        for (auto& [name, value] : saved_) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(root_);
    }
    // The old value is recorded before it is overwritten; an unset variable is recorded as "".
    void Keep(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // The program gets an empty command line. A failed Start is reported with EXPECT, so the
    // frame's root clip is still returned to the test.
    Clip& Start() {
        program_ = std::make_unique<Program>("");
        EXPECT_EQ(program_->Start(), 0);
        return *program_->frame()->root_clip();
    }
    // A 4 x 4 picture of one colour as a bitmap file.
    void Picture(const fs::path& path, uint32_t argb) {
        auto picture = Surface::Create(4, 4);
        {
            // The inner block ends the lock before SavePictureAsBitmap reads the surface.
            SurfaceLock lock(*picture);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    lock.row(y)[x] = argb;
        }
        // An assertion in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(SavePictureAsBitmap(*picture, path.string()));
    }

    fs::path root_;
    std::vector<std::pair<std::string, std::string>> saved_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
    WorkspaceSettings settings_;
};

TEST_F(SkinStartupTest, TheSkinsAreReadAtStartAndTheControlsGetTheirPictures) {
    Picture(root_ / "program" / "button.bmp", 0xFF336699u);
    // The shipped skin gives string 591, sets the element S_591 to button.bmp without tiling, and
    // sets Output 545.
    std::ofstream(root_ / "program" / "9" / "default.skn")
        << "[Translation]\n591=Start\n[S_591]\ntile=0\nimage=button.bmp\nfg=-1\nbg=-1\n"
           "[Output]\n545=Shipped Author\n";
    fs::create_directories(root_ / "config" / "Vellum" / "9");
    // The user's skin sets the same Output entry, and the later-read value must win.
    std::ofstream(root_ / "config" / "Vellum" / "9" / "default.skn")
        << "[Output]\n545=My Name\n";
    Clip& root = Start();
    EXPECT_EQ(StringById(591), "Start");
    EXPECT_EQ(Preferences().OutputText(545), "My Name") << "the user's skin comes last";
    // The Help Home control loaded its picture under its skin id.
    UIControl* help_home = root.controls().find(591);
    ASSERT_NE(help_home, nullptr);
    EXPECT_TRUE(help_home->skin_picture_loaded());
    ASSERT_NE(root.engine()->FindPicture(591), nullptr);
    // Width 4 is the bitmap's own size, so the engine holds the picture as loaded.
    EXPECT_EQ(root.engine()->FindPicture(591)->width(), 4);
    // Controls whose pictures come from the window's background load none.
    EXPECT_FALSE(root.controls().find(592)->skin_picture_loaded());

    // It paints with it.
    auto target = Surface::Create(40, 20);
    // The control is larger than its 4 x 4 picture; pixel (1, 1), inside the control, must carry
    // 0xFF336699.
    help_home->set_rect(Rect{0, 0, 40, 20});
    {
        // The canvas closes before the target is locked for reading, so painting is finished.
        Canvas canvas(*target);
        help_home->Paint(&canvas, {});
    }
    SurfaceLock lock(*target);
    EXPECT_EQ(lock.row(1)[1], 0xFF336699u);
}

TEST_F(SkinStartupTest, APictureThatDoesNotLoadIsReportedOnce) {
    std::ofstream(root_ / "program" / "9" / "default.skn")
        << "[S_617]\ntile=0\nimage=missing.png\n[Layout]\n335=perhaps\n";
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    // Every button under 617 wanted it; the first problem found is the status.
    EXPECT_NE(workspace.status_text().find("335"), std::string::npos) << workspace.status_text();
    // With the picture of 617 missing, control 591 has none and the engine holds nothing under
    // 591.
    EXPECT_FALSE(root.controls().find(591)->skin_picture_loaded());
    EXPECT_EQ(root.engine()->FindPicture(591), nullptr);
}

TEST_F(SkinStartupTest, ANewPictureReachesEveryElementThatTakesIt) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    Picture(root_ / "program" / "buttons.bmp", 0xFF204060u);
    // The element's image is changed first, and PictureChanged then reloads it for 617 and each id
    // that takes its picture.
    Preferences().FindElement(617)->set_image("buttons.bmp");
    workspace.PictureChanged(617);
    // Each of these ids must now hold the new picture's colour in its first pixel.
    for (int id : {617, 591, 592, 359}) {
        ASSERT_NE(root.engine()->FindPicture(id), nullptr) << id;
        SurfaceLock lock(*root.engine()->FindPicture(id));
        EXPECT_EQ(lock.row(0)[0], 0xFF204060u) << id;
    }
    // Elements outside 617 are left alone.
    EXPECT_EQ(root.engine()->FindPicture(93), nullptr);
    // A new application background also gives a new dark one.
    Picture(root_ / "program" / "ground.bmp", 0xFF808080u);
    // The background element gets a mid-grey picture.
    Preferences().FindElement(555)->set_image("ground.bmp");
    workspace.PictureChanged(555);
    ASSERT_NE(root.engine()->FindPicture(560), nullptr);
    SurfaceLock dark(*root.engine()->FindPicture(560));
    // The dark copy under 560 has each colour channel halved and alpha kept: 0x80 grey becomes
    // 0x40, so 0xFF808080 gives 0xFF404040.
    EXPECT_EQ(dark.row(0)[0], 0xFF404040u);
}

TEST_F(SkinStartupTest, StatusMessagesAndThePreferencesCommand) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    ShowStatusMessage("Importing: clip.avi");
    EXPECT_EQ(workspace.status_text(), "Importing: clip.avi");
    // 5000 characters are cut to kMaxStatusMessage.
    ShowStatusMessage(std::string(5000, 'x'));
    EXPECT_EQ(workspace.status_text().size(), kMaxStatusMessage);

    // The callback plays the user in the preferences dialog. It looks for item 545 among the
    // children of the third top-level node, taking the first child if no id matches. It then
    // changes the text and accepts.
    desktop_.QueuePreferences([](PreferencesHost& host) {
        const auto tree = host.Tree();
        // Output Information > Author.
        PreferencePath path{2, 0};
        for (int i = 0; i < static_cast<int>(tree[2].children.size()); ++i)
            if (tree[2].children[static_cast<size_t>(i)].id == 545)
                path[1] = i;
        PreferenceItem author = *FindPreference(tree, path);
        author.text = "Edited Author";
        host.Changed(path, author);
        host.Accept();
        return true;
    });
    // Other result flags may be set too, so only the handled bit is compared.
    EXPECT_EQ(workspace.MenuCommand(nullptr, kIdsPreferences) & kResultHandled, kResultHandled);
    EXPECT_EQ(Preferences().OutputText(545), "Edited Author");
    // The edit is also written to the user's skin file, under Output and key 545.
    EXPECT_EQ(ReadProfileString(UserSkinPath(9), "Output", "545"), "Edited Author");
    // New clips take it.
    auto clip = std::make_unique<Clip>(nullptr);
    // A new clip takes its author from the preferences at construction.
    EXPECT_EQ(std::string(clip->header().author), "Edited Author");
}


// A status message is painted at once only with "Show Status Messages" on in
// the store and a place for the status line; else it waits for the next full
// paint. The macro object "prefs" switches the same entry.
TEST_F(SkinStartupTest, StatusMessagesPaintAtOnceOnlyWithTheirPreference) {
    Clip& root = Start();
    Workspace& workspace = *Workspace::Of(root);
    MainWindow& window = *program_->window();
    Option* shown = Preferences().layout().Find(kIdsShowStatusMessages);
    ASSERT_NE(shown, nullptr);
    // A colour no paint is expected to produce; any other value in the band means it was painted.
    constexpr uint32_t kMarker = 0xFF12AB34u;
    const Rect band = StatusBandRect(window.ClientRect());
    ASSERT_FALSE(band.empty());
    // Fills the status band in the back buffer with the marker; band_painted then looks only at
    // the band's top-left pixel.
    auto mark_band = [&] {
        Surface& back = window.BackBuffer();
        SurfaceLock lock(back);
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x)
                lock.row(y)[x] = kMarker;
    };
    auto band_painted = [&] {
        SurfaceLock lock(window.BackBuffer());
        return lock.row(band.top)[band.left] != kMarker;
    };
    // Sets the option's number and reports the change, as the preferences dialog would.
    auto through_store = [&](bool on) {
        shown->number = on ? 1 : 0;
        Preferences().OptionChanged(Preferences().layout(), *shown);
    };
    // Sets the entry through the macro object and reads it back, so both commands must succeed and
    // agree.
    auto through_macro = [&](bool on) {
        PreferencesObject prefs;
        std::string previous;
        ASSERT_TRUE(prefs.MacroCommand(on ? "set ShowStatusMessages 1" : "set ShowStatusMessages 0",
                                       &previous));
        std::string now;
        ASSERT_TRUE(prefs.MacroCommand("get ShowStatusMessages", &now));
        EXPECT_EQ(now, on ? "1" : "0");
    };
    const struct {
        const char* what;
        std::function<void(bool)> set;
        bool on;
        Rect line;
        bool painted;
    } cases[] = {
        {"store off", through_store, false, Rect{0, 0, 40, 10}, false},
        {"store on", through_store, true, Rect{0, 0, 40, 10}, true},
        {"store on, no place", through_store, true, Rect{}, false},
        {"macro on", through_macro, true, Rect{0, 0, 40, 10}, true},
        {"macro off", through_macro, false, Rect{0, 0, 40, 10}, false},
    };
    for (const auto& c : cases) {
        c.set(c.on);
        EXPECT_EQ(Preferences().LayoutFlag(kIdsShowStatusMessages), c.on) << c.what;
        // Sets the hover text and the status line's place for this case before the message is
        // shown.
        root.ShowStatus("hover", c.line);
        // The band is marked after ShowStatus and before the message, so any change to the marker
        // comes from the message alone.
        mark_band();
        ShowStatusMessage(std::string("Importing: ") + c.what);
        // The text is kept either way for the next full paint.
        EXPECT_EQ(workspace.status_text(), std::string("Importing: ") + c.what);
        EXPECT_EQ(band_painted(), c.painted) << c.what;
    }
    // Leaves the entry off after the macro cases.
    through_store(false);
}

} // namespace
} // namespace vellum
