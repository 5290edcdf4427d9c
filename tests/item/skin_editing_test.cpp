// Skin editing on any control, through the scripted desktop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <unistd.h>

#include "../platform/scratch_folder.h"
#include "item/item.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "prefs/preferences.h"
#include "ui/file_dialog.h"
#include "ui/skin_pictures.h"
#include "ui/status_line.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The root that shows help topics.
class HelpRoot : public UIItem {
public:
    // Records each topic and returns it, so tests compare the ordered list of topics the control
    // asked for.
    int ShowHelp(int topic) override {
        help.push_back(topic);
        return topic;
    }
    std::vector<int> help;
};

// Pictures "load" when their name ends in ".png"; the engine is a stand-in
// the fake access never touches.
std::map<int, std::string>& Loaded() {
    // A function-local static, so the capture-less lambdas installed in SetUp can reach it. It
    // maps picture id to the path that loaded and is cleared in each SetUp.
    static std::map<int, std::string> loaded;
    return loaded;
}

// Builds a scratch program folder with a language folder "9" and points the configuration home
// inside it. It installs the scripted desktop, a status sink and fake picture access, then places
// control 591 under a HelpRoot with a rectangle. TearDown puts each global back so the next test
// starts from defaults.
class SkinEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               ("vellum-skinedit-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that did not reach TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program" / "9");
        SetProgramFolderForTesting((dir_ / "program").string());
        // XDG_CONFIG_HOME points inside dir_ while config_home_ holds a value; the optional lets
        // TearDown drop it before the folder is removed.
        config_home_.emplace("XDG_CONFIG_HOME", (dir_ / "config").c_str());
        // Language 9 matches the program/9 folder created above, where the Load Skin dialog looks
        // for default.skn.
        Preferences().set_language(9);
        Preferences().LoadDefaults();
        SetCurrentDesktop(&desktop_);
        // Status reports are collected so tests can count them and read their text.
        SetStatusMessageSink([this](std::string_view t) { status_.emplace_back(t); });
        // Forgets earlier reports and remembered dialog folders, so "reported once" checks and
        // RememberedFolder start empty in every test.
        ForgetReports();
        ForgetDialogFolders();
        Loaded().clear();
        SkinPictureAccess access;
        // find never returns a surface, so every picture goes through load.
        access.find = [](MediaEngine*, int) -> Surface* { return nullptr; };
        // load succeeds only for paths ending in ".png", and a path shorter than four characters
        // fails. Each success is recorded under its id.
        access.load = [](MediaEngine*, int id, const std::string& path) {
            if (path.size() < 4 || path.substr(path.size() - 4) != ".png")
                return false;
            Loaded()[id] = path;
            return true;
        };
        SetSkinPictureAccess(access);

        control_.set_parent(&root_);
        control_.SetID(591); // Help Home, under Button Default Skin (617)
        control_.set_rect(Rect{10, 10, 110, 30});
        // Static storage keeps the pointer valid after SetUp returns; the picture lambdas ignore
        // their engine argument.
        alignas(8) static char engine_storage[8];
        control_.set_engine(reinterpret_cast<MediaEngine*>(engine_storage));
    }
    // Undoes SetUp's globals; the environment is restored before dir_ is deleted.
    void TearDown() override {
        SetSkinPictureAccess({});
        SetStatusMessageSink({});
        SetCurrentDesktop(nullptr);
        ForgetReports();
        ForgetDialogFolders();
        Preferences().LoadDefaults();
        SetProgramFolderForTesting("");
        config_home_.reset();
        fs::remove_all(dir_);
    }

    // Sends with no window, as the control's skin editing needs none here.
    ResultFlags Send(uint32_t message, int x, int y, WParam wparam) {
        return control_.ItemMessage(nullptr, message, x, y, wparam);
    }
    // A handled command must leave exactly kResultHandled in its flags; an unhandled one leaves
    // the flags unchecked.
    bool Run(int command) {
        ResultFlags flags = 0;
        const bool handled = control_.Command(nullptr, command, &flags);
        if (handled) {
            EXPECT_EQ(flags, kResultHandled) << command;
        }
        return handled;
    }
    // The preferences' skin element for ID 591, which the tests edit and inspect.
    SkinElement& Element() { return *Preferences().FindElement(591); }

    fs::path dir_;
    std::optional<testing_support::ScopedEnv> config_home_;
    ScriptedDesktop desktop_;
    HelpRoot root_;
    UIControl control_;
    std::vector<std::string> status_;
};

// Choice 619 from the Ctrl+right-button menu asks for a colour and sets the element's background.
// Every successful edit in these tests shows topic 620.
TEST_F(SkinEditingTest, CtrlRightPressOpensTheSkinMenu) {
    desktop_.QueueMenuChoice(619);
    desktop_.QueueColor(0x123456);
    // Only the handled bit is compared, so other bits in the result don't matter here.
    EXPECT_EQ(Send(kMsgRButtonDown, 20, 20, kMkRButton | kMkControl) & kResultHandled,
              kResultHandled);
    EXPECT_EQ(Element().background(), 0x123456);
    EXPECT_EQ(root_.help, std::vector<int>{620});

    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 2u);
    const Menu& menu = std::get<Menu>(questions[0].request);
    std::vector<int> ids;
    // Separators are encoded as -1 and submenus as -2, so the whole menu layout compares as one
    // vector.
    for (const MenuEntry& e : menu.entries)
        ids.push_back(e.type == MenuEntry::Type::Separator ? -1
                      : e.type == MenuEntry::Type::Submenu ? -2
                                                           : e.id);
    EXPECT_EQ(ids, (std::vector<int>{608, 609, 618, 619, -1, 557, 558, 559, -1, 637, 89, -1, -2}));
    const MenuEntry& skin = menu.entries.back();
    EXPECT_EQ(skin.text, "Skin");
    ASSERT_EQ(skin.submenu.size(), 4u);
    EXPECT_EQ(skin.submenu[0].id, 572);
    EXPECT_EQ(skin.submenu[1].id, 570);
    EXPECT_EQ(skin.submenu[2].type, MenuEntry::Type::Separator);
    EXPECT_EQ(skin.submenu[3].id, 482);
    EXPECT_EQ(std::get<ColorRequest>(questions[1].request).initial, 0) << "none starts at black";

    // Without Ctrl, or outside the control: nothing is asked.
    desktop_.ClearRecords();
    // Without Ctrl, or at (5,5) outside the rectangle starting at (10,10), the message is not
    // handled and no menu is shown.
    EXPECT_EQ(Send(kMsgRButtonDown, 20, 20, kMkRButton), 0u);
    EXPECT_EQ(Send(kMsgRButtonDown, 5, 5, kMkRButton | kMkControl), 0u);
    EXPECT_TRUE(desktop_.questions().empty());
    // Dismissed: handled, nothing changed.
    EXPECT_EQ(Send(kMsgRButtonDown, 20, 20, kMkRButton | kMkControl), kResultHandled);
    // With no queued choice left, the menu ends without a choice, so no topic is added.
    EXPECT_EQ(root_.help.size(), 1u);
}

// Ctrl+double-click asks for new text, starting from the current label "Help Home". The answer
// goes into both the string table and the translation.
TEST_F(SkinEditingTest, CtrlDoubleClickChangesTheText) {
    desktop_.QueueText(std::string("Start here"));
    EXPECT_EQ(Send(kMsgLButtonDblClk, 20, 20, kMkControl), kResultHandled);
    EXPECT_EQ(StringById(591), "Start here");
    EXPECT_EQ(Preferences().translation().Find(591)->text, "Start here");
    EXPECT_EQ(root_.help, std::vector<int>{620});
    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(std::get<TextEntryRequest>(questions[0].request).initial, "Help Home");
    // Cancelled: no change, no topic.
    EXPECT_EQ(Send(kMsgLButtonDblClk, 20, 20, kMkControl), kResultHandled);
    // The second request has no queued text, so it is cancelled and the earlier text stays.
    EXPECT_EQ(StringById(591), "Start here");
    EXPECT_EQ(root_.help.size(), 1u);
    // A double-click without Ctrl is not handled.
    EXPECT_EQ(Send(kMsgLButtonDblClk, 20, 20, 0), 0u);
}

// F1 on key-up inside the rectangle shows the help topic of the control's own ID. Another key, or
// a point outside the rectangle, is not handled.
TEST_F(SkinEditingTest, F1ShowsTheHelpOfTheLabel) {
    EXPECT_EQ(Send(kMsgKeyUp, 20, 20, kVkF1), kResultHandled);
    EXPECT_EQ(Send(kMsgKeyUp, 20, 20, 'A'), 0u);
    EXPECT_EQ(Send(kMsgKeyUp, 200, 20, kVkF1), 0u);
    EXPECT_EQ(root_.help, std::vector<int>{591});
}

// A dropped file that fails to load is still handled but shows no topic. Its report appears only
// once across repeated drops.
TEST_F(SkinEditingTest, ADroppedPictureBecomesTheSkinPicture) {
    DroppedFiles bad{{"/pics/notes.txt"}};
    EXPECT_EQ(Send(kMsgDropFiles, 20, 20, reinterpret_cast<WParam>(&bad)), kResultHandled);
    EXPECT_TRUE(root_.help.empty()) << "a picture that does not load shows no topic";
    ASSERT_EQ(status_.size(), 1u) << "but is reported";
    Send(kMsgDropFiles, 20, 20, reinterpret_cast<WParam>(&bad));
    EXPECT_EQ(status_.size(), 1u) << "once";

    // Of several dropped files, only the first is taken as the picture.
    DroppedFiles good{{"/pics/button.png", "/pics/second.png"}};
    EXPECT_EQ(Send(kMsgDropFiles, 20, 20, reinterpret_cast<WParam>(&good)), kResultHandled);
    EXPECT_EQ(Element().image(), "/pics/button.png");
    EXPECT_EQ(Loaded()[591], "/pics/button.png");
    EXPECT_TRUE(control_.skin_picture_loaded());
    EXPECT_EQ(root_.help, std::vector<int>{620});
}

// 557 clears the image, 558 clears the foreground and 559 clears the background; the other two
// values are kept.
TEST_F(SkinEditingTest, CommandsOnTheElement) {
    struct Case {
        int command;
        ColorRef fg, bg;
        std::string image;
    };
    const Case cases[] = {
        {557, 0x111111, 0x222222, ""},
        {558, kNoColor, 0x222222, "a.png"},
        {559, 0x111111, kNoColor, "a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case starts from the same three values, so only the command's own effect shows.
        Element().set_foreground(0x111111);
        Element().set_background(0x222222);
        Element().set_image("a.png");
        root_.help.clear();
        EXPECT_TRUE(Run(c.command));
        EXPECT_EQ(Element().foreground(), c.fg);
        EXPECT_EQ(Element().background(), c.bg);
        EXPECT_EQ(Element().image(), c.image);
        EXPECT_EQ(root_.help, std::vector<int>{620});
    }
    // Change Picture: an open dialog with the image filter, from the current picture.
    desktop_.QueueFile("/pics/new.png");
    // 609 opens a file dialog with the image filter. It starts at the current image resolved
    // against the program folder and remembers the chosen folder for 609.
    EXPECT_TRUE(Run(609));
    EXPECT_EQ(Element().image(), "/pics/new.png");
    const auto request = std::get<FileDialogRequest>(desktop_.questions().back().request);
    EXPECT_EQ(request.filters[0].pattern, kImageFilter);
    EXPECT_EQ(request.initial_name, (dir_ / "program" / "a.png").string());
    EXPECT_EQ(RememberedFolder(609), "/pics/");
    // Foreground through the chooser.
    desktop_.QueueColor(0x00FF00);
    // 618 sets the foreground from the colour chooser.
    EXPECT_TRUE(Run(618));
    EXPECT_EQ(Element().foreground(), 0x00FF00);
    // Other ids are not handled here; a control that is no element changes nothing.
    EXPECT_FALSE(Run(4242));
    // ID 4 has no skin element: 557 is still reported handled, but no topic follows.
    control_.SetID(4);
    root_.help.clear();
    EXPECT_TRUE(Run(557));
    EXPECT_TRUE(root_.help.empty());
}

// 572 loads a skin file: its Translation section sets texts, and its S_617 section sets the
// background that 591 takes. bg=16711680 is 0xFF0000 in decimal.
TEST_F(SkinEditingTest, LoadSaveAndResetTheSkin) {
    const fs::path skin = dir_ / "blue.skn";
    std::ofstream(skin) << "[Translation]\n591=Blue Home\n[S_617]\ntile=0\nbg=16711680\n";
    desktop_.QueueFile(skin.string());
    EXPECT_TRUE(Run(572));
    EXPECT_EQ(StringById(591), "Blue Home");
    EXPECT_EQ(Preferences().BackgroundFor(591), 0xFF0000);
    EXPECT_EQ(root_.help, std::vector<int>{620});
    EXPECT_EQ(std::get<FileDialogRequest>(desktop_.questions().back().request).initial_name,
              (dir_ / "program" / "9" / "default.skn").string());

    // Save Skin As: the extension becomes .skn.
    desktop_.QueueFile((dir_ / "mine.txt").string());
    // Save Skin As replaces the chosen .txt extension with .skn and creates no .txt file.
    EXPECT_TRUE(Run(570));
    EXPECT_EQ(ReadProfileString((dir_ / "mine.skn").string(), "Translation", "591"), "Blue Home");
    EXPECT_FALSE(fs::exists(dir_ / "mine.txt"));
    // The shipped default is never written: that name saves the user's skin.
    std::ofstream(dir_ / "program" / "9" / "default.skn") << "[Layout]\n335=0\n";
    desktop_.QueueFile((dir_ / "program" / "9" / "default.skn").string());
    // Choosing the shipped default's path writes the user's skin at UserSkinPath(9), leaving the
    // shipped file without a Translation entry.
    EXPECT_TRUE(Run(570));
    EXPECT_EQ(ReadProfileString((dir_ / "program" / "9" / "default.skn").string(), "Translation",
                                "591"),
              "");
    EXPECT_EQ(ReadProfileString(UserSkinPath(9), "Translation", "591"), "Blue Home");

    // Reset: the saved state again (shipped, then the user's).
    Preferences().SetText(591, "Unsaved");
    // Reset brings back the user's saved text over the unsaved change. Once the user skin is
    // deleted, the shipped default, which has no 591 entry, gives the built-in label.
    EXPECT_TRUE(Run(482));
    EXPECT_EQ(StringById(591), "Blue Home");
    fs::remove(UserSkinPath(9));
    EXPECT_TRUE(Run(482));
    EXPECT_EQ(StringById(591), "Help Home");

    // A damaged skin is read as far as it goes and reported once.
    const fs::path bad = dir_ / "bad.skn";
    // "335=maybe" is not a number, yet the Translation section after it is still applied, and the
    // single report names the file.
    std::ofstream(bad) << "[Layout]\n335=maybe\n[Translation]\n591=Partly\n";
    desktop_.QueueFile(bad.string());
    status_.clear();
    EXPECT_TRUE(Run(572));
    EXPECT_EQ(StringById(591), "Partly");
    ASSERT_EQ(status_.size(), 1u);
    EXPECT_NE(status_[0].find("bad.skn"), std::string::npos);
}

} // namespace
} // namespace vellum
