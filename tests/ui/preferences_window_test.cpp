/*
 * These tests check the preferences controller and its Qt window: the tree the controller builds
 * from a PreferenceStore, edits sent back through Changed, the button actions answered by a
 * ScriptedDesktop, and the real dialog. Each test gets a fresh scratch folder that serves as both
 * the program folder and XDG_CONFIG_HOME, a store set to language 9 with its defaults loaded, and
 * no remembered dialog folders; TearDown undoes each of these. PathTo turns a chain of item ids
 * into the index path that FindPreference, Changed and Action take.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "../platform/qt_test_application.h"
#include "../platform/scratch_folder.h"
#include "platform/paths.h"
#include "platform/preferences_window.h"
#include "platform/profile.h"
#include "platform/qt_desktop.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "prefs/preferences.h"
#include "ui/file_dialog.h"
#include "ui/preferences_host.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The path of an entry by the labels on the way down.
PreferencePath PathTo(const std::vector<PreferenceItem>& tree, std::vector<int> ids) {
    // At each level every item is scanned for the id, so a duplicate id resolves to its last
    // index. Example: {575, 93} gives the top index of 575, then the index of 93 among that item's
    // children.
    PreferencePath path;
    const std::vector<PreferenceItem>* level = &tree;
    for (int id : ids) {
        int found = -1;
        for (size_t i = 0; i < level->size(); ++i)
            if ((*level)[i].id == id)
                found = static_cast<int>(i);
        // A single missing id makes the whole path empty, never partial, and tests assert on that.
        if (found < 0)
            return {};
        path.push_back(found);
        level = &(*level)[static_cast<size_t>(found)].children;
    }
    return path;
}

// The store and desktop are members, so each controller a test makes works on this test's own
// store and records questions on the same desktop.
class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellum-prefwin-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        SetProgramFolderForTesting((dir_ / "program").string());
        // The ScopedEnv sits in an optional so TearDown can restore the variable before the folder
        // it points into is removed.
        config_home_.emplace("XDG_CONFIG_HOME", (dir_ / "config").c_str());
        // The language is set before the defaults load; its number, 9, appears in the saved skin's
        // path config/Vellum/9/default.skn.
        store_.set_language(9);
        store_.LoadDefaults();
        // Remembered dialog folders live beyond a single test, so they are forgotten both here and
        // in TearDown.
        ForgetDialogFolders();
    }
    void TearDown() override {
        // EditsApplyAtOnce changes the text returned by StringById(591), so the translated strings
        // are cleared for later tests.
        ClearTranslatedStrings();
        ForgetDialogFolders();
        SetProgramFolderForTesting("");
        config_home_.reset();
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::optional<testing_support::ScopedEnv> config_home_;
    PreferenceStore store_;
    ScriptedDesktop desktop_;
};

TEST_F(PreferencesWindowTest, TheTreeIsTheStoresRootList) {
    PreferencesController controller(store_, desktop_);
    const auto tree = controller.Tree();
    // The Skin list holds one row for each store element plus a leading Skinnable Text row, hence
    // the + 1.
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].label, "Skin");
    EXPECT_EQ(tree[1].label, "Layout");
    EXPECT_EQ(tree[2].label, "Output Information");
    EXPECT_EQ(tree[0].children[0].label, "Skinnable Text");
    EXPECT_EQ(tree[0].children.size(), store_.elements().size() + 1);
    // Element 93 under the Skin list has four properties; the test checks the picture file at 0,
    // the colour 0x0000FF at 2 and the flag at 3.
    const PreferenceItem* make = FindPreference(tree, PathTo(tree, {575, 93}));
    ASSERT_NE(make, nullptr);
    ASSERT_EQ(make->children.size(), 4u);
    EXPECT_EQ(make->children[0].kind, PreferenceItem::Kind::ImageFile);
    EXPECT_EQ(make->children[0].filter, kImageFilter);
    EXPECT_EQ(make->children[2].kind, PreferenceItem::Kind::Color);
    EXPECT_EQ(make->children[2].number, 0x0000FF);
    EXPECT_EQ(make->children[3].kind, PreferenceItem::Kind::Bool);
    // A path that runs past the roots, or one holding a negative index, finds nothing.
    EXPECT_EQ(FindPreference(tree, {9}), nullptr);
    EXPECT_EQ(FindPreference(tree, {0, -1}), nullptr);
}

TEST_F(PreferencesWindowTest, EditsApplyAtOnce) {
    PreferencesController controller(store_, desktop_);
    auto tree = controller.Tree();
    // Each case gives the ids leading to an item, an edit made to a copy of it, and a check run
    // against the store.
    struct Case {
        std::vector<int> ids;
        std::function<void(PreferenceItem&)> edit;
        std::function<bool()> took;
    };
    const Case cases[] = {
        {{562, 335}, [](PreferenceItem& i) { i.number = 1; },
         [&] { return store_.LayoutFlag(335); }},
        {{575, 585, 591}, [](PreferenceItem& i) { i.text = "Begin"; },
         [&] { return StringById(591) == "Begin"; }},
        {{575, 617, 581}, [](PreferenceItem& i) { i.number = 0x123456; },
         [&] { return store_.BackgroundFor(591) == 0x123456; }},
        {{563, 363}, [](PreferenceItem& i) { i.text = "Studio"; },
         [&] { return store_.OutputText(363) == "Studio"; }},
        {{562, 645}, [](PreferenceItem& i) { i.number = 7; },
         [&] { return store_.language() == 7; }},
    };
    // The tree is built once; every edit goes through a copy of its item, and the check runs right
    // after Changed with nothing in between, so the store must already hold the change.
    for (const Case& c : cases) {
        const PreferencePath path = PathTo(tree, c.ids);
        ASSERT_FALSE(path.empty());
        PreferenceItem item = *FindPreference(tree, path);
        c.edit(item);
        controller.Changed(path, item);
        EXPECT_TRUE(c.took()) << c.ids.back();
    }
    // An edit whose kind does not match, or a path that leads nowhere, changes nothing.
    PreferenceItem wrong = *FindPreference(tree, PathTo(tree, {562, 475}));
    wrong.kind = PreferenceItem::Kind::Text;
    wrong.number = 0;
    controller.Changed(PathTo(tree, {562, 475}), wrong);
    EXPECT_TRUE(store_.LayoutFlag(475));
    // Paths that lead nowhere are only called here; the test checks no result for them.
    controller.Changed({7, 7}, wrong);
    controller.Changed({}, wrong);
}

TEST_F(PreferencesWindowTest, ButtonsAndOk) {
    std::vector<int> pictures;
    PreferencesController controller(store_, desktop_);
    // The callback records the id of each element whose picture changed.
    controller.set_on_picture_changed([&](int id) { pictures.push_back(id); });
    const auto tree = controller.Tree();

    // Change Picture on a whole element.
    desktop_.QueueFile("/pics/make.png");
    // The chosen file becomes element 93's image, and the callback fires once, with 93.
    EXPECT_TRUE(controller.Action(kPreferencesChangePicture, PathTo(tree, {575, 93})));
    EXPECT_EQ(store_.FindElement(93)->image(), "/pics/make.png");
    EXPECT_EQ(pictures, std::vector<int>{93});
    // Nothing that has a picture selected: nothing asked.
    const size_t asked = desktop_.questions().size();
    // A Layout entry has no picture, so Action returns false and the question count stays the
    // same.
    EXPECT_FALSE(controller.Action(kPreferencesChangePicture, PathTo(tree, {562, 335})));
    EXPECT_EQ(desktop_.questions().size(), asked);

    // Save Skin As, then Load Skin reads it back.
    desktop_.QueueFile((dir_ / "saved").string());
    EXPECT_FALSE(controller.Action(kPreferencesSaveSkinAs, {}));
    EXPECT_EQ(ReadProfileString((dir_ / "saved.skn").string(), "S_93", "image"), "/pics/make.png");
    // Reloading the defaults first means only the Load Skin below can bring the picture back.
    store_.LoadDefaults();
    desktop_.QueueFile((dir_ / "saved.skn").string());
    EXPECT_TRUE(controller.Action(kPreferencesLoadSkin, {}));
    EXPECT_EQ(store_.FindElement(93)->image(), "/pics/make.png");

    // Ok writes the user's default skin of the language under the wait cursor.
    desktop_.QueuePreferences([](PreferencesHost& host) {
        host.Accept();
        return true;
    });
    EXPECT_TRUE(desktop_.ShowPreferences(controller));
    EXPECT_EQ(ReadProfileString((dir_ / "config" / "Vellum" / "9" / "default.skn").string(),
                                "S_93", "image"),
              "/pics/make.png");
    // The last two cursor shapes, Wait then Arrow, show the save ran under the wait cursor and the
    // arrow came back after it.
    const auto cursors = desktop_.cursor_history();
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_EQ(cursors[cursors.size() - 2], CursorShape::Wait);
    EXPECT_EQ(cursors.back(), CursorShape::Arrow);
    const auto questions = desktop_.questions();
    EXPECT_EQ(questions.back().kind, QuestionKind::Preferences);
    EXPECT_EQ(questions.back().caption, "Preferences");
    // An unscripted window is closed without Ok.
    EXPECT_FALSE(desktop_.ShowPreferences(controller));
}

// The real window: built from the store, Ok through its button, and a
// picture of it for a person to look at.
TEST_F(PreferencesWindowTest, QtWindowShowsTheStoreAndOkSaves) {
    // The Qt dialog needs a live QApplication; QtDesktop replaces the scripted desktop for this
    // test.
    QApplication* app = EnsureTestApplication();
    ASSERT_NE(app, nullptr);
    QtDesktop qt;
    PreferencesController controller(store_, qt);
    std::unique_ptr<QDialog> window = CreatePreferencesWindow(controller, qt, nullptr);
    window->show();
    // findChild returns the first QTreeWidget and QTableWidget found in the dialog.
    auto* tree = window->findChild<QTreeWidget*>();
    auto* table = window->findChild<QTableWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Layout");
    const std::string folder =
        fs::path(VELLUM_PROGRAM).parent_path().string() + "/tests/screenshots";
    fs::create_directories(folder);
    app->processEvents();
    // These pictures are written for a person to look at; the first save's result is not checked.
    window->grab().toImage().save(QString::fromStdString(folder + "/preferences-open.png"));
    // The window opens on the skin list; a list among its entries opens on a
    // double click.
    ASSERT_EQ(table->rowCount(), static_cast<int>(store_.elements().size()) + 1);
    EXPECT_EQ(table->item(0, 0)->text(), "Skinnable Text");
    // A double click on row 0 selects Skinnable Text in the tree, and the table then lists its
    // entries, the first being StringById(1).
    emit table->cellDoubleClicked(0, 0);
    EXPECT_EQ(tree->currentItem()->text(0), "Skinnable Text");
    EXPECT_EQ(table->item(0, 0)->text(), QString::fromStdString(StringById(1)));
    // Choose the Make Button element.
    QTreeWidgetItem* make = nullptr;
    // The iterator walks every item in the tree, nested ones included; the last item labelled Make
    // Button wins.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == "Make Button")
            make = *it;
    ASSERT_NE(make, nullptr);
    tree->setCurrentItem(make);
    // Four rows, the same four properties the controller gives element 93.
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(0, 0)->text(), "Skin Image");
    app->processEvents();

    // The grab covers the whole dialog, so the picture is as wide as the window.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.width(), window->width());
    EXPECT_TRUE(shot.save(QString::fromStdString(folder + "/preferences.png")));
    // The Layout list.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(table->rowCount(), 12);
    app->processEvents();
    window->grab().toImage().save(QString::fromStdString(folder + "/preferences-layout.png"));
    // The shown dialog is destroyed before the modal one is run.
    window.reset();

    // Modal, closed with its OK button.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
    });
    // Ok through the Qt path writes the same default skin file under config/Vellum/9 as the
    // scripted one.
    EXPECT_TRUE(qt.ShowPreferences(controller));
    EXPECT_TRUE(fs::exists(dir_ / "config" / "Vellum" / "9" / "default.skn"));
}

} // namespace
} // namespace vellum
