// The preferences window on a real display: the store's lists as a tree,
// skin elements nested under the elements they inherit from, an editor per
// entry; pictures in English and German are kept under the build's
// tests/screenshots/ for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "../platform/scratch_folder.h"
#include "platform/paths.h"
#include "platform/preferences_window.h"
#include "platform/qt_desktop.h"
#include "platform/string_table.h"
#include "platform/user.h"
#include "prefs/preferences.h"
#include "ui/preferences_host.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

fs::path BuildFolder() { return fs::path(VELLUM_PROGRAM).parent_path(); }
fs::path ShotFolder() { return BuildFolder() / "tests" / "screenshots"; }

QTreeWidgetItem* NodeLabelled(QTreeWidget* tree, const QString& label) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == label)
            return *it;
    return nullptr;
}

class PreferencesDialogShot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        config_ = fs::temp_directory_path() /
                  ("vellum-prefshot-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(config_);
        config_home_.emplace("XDG_CONFIG_HOME", config_.c_str());
        // The program folder of the build, with the shipped skins.
        SetProgramFolderForTesting(BuildFolder().string());
        fs::create_directories(ShotFolder());
    }
    void TearDown() override {
        SetProgramFolderForTesting("");
        ClearTranslatedStrings();
        config_home_.reset();
        fs::remove_all(config_);
    }
    void Shoot(QDialog& window, const std::string& name) {
        QApplication::processEvents();
        const QImage shot = window.grab().toImage();
        EXPECT_EQ(shot.width(), window.width());
        EXPECT_TRUE(shot.save(QString::fromStdString((ShotFolder() / name).string()))) << name;
    }

    fs::path config_;
    std::optional<testing_support::ScopedEnv> config_home_;
};

TEST_F(PreferencesDialogShot, TheStoreAsATreeOfNestedLists) {
    PreferenceStore store;
    store.SetLanguage(kCmdLanguageEnglish);
    QtDesktop qt;
    PreferencesController controller(store, qt);
    std::unique_ptr<QDialog> window = CreatePreferencesWindow(controller, qt, nullptr);
    window->show();
    QApplication::processEvents();
    auto* tree = window->findChild<QTreeWidget*>();
    auto* table = window->findChild<QTableWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(table, nullptr);

    // A sensible size: on the screen, not crowded.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    EXPECT_GE(window->width(), 800);
    EXPECT_GE(window->height(), 500);

    // Skin elements hang under the elements they take their look from.
    const struct {
        const char* element;
        const char* under;
    } nesting[] = {
        {"Application Background Image", "Skin"},
        {"Help Background Image", "Application Background Image"},
        {"Help Titles", "Help Background Image"},
        {"Button Default Skin", "Application Background Image"},
        {"Help Home", "Button Default Skin"},
        {"Beats Per Minute", "Color Coding Clip Time"},
        {"Skinnable Text", "Skin"},
    };
    for (const auto& n : nesting) {
        QTreeWidgetItem* node = NodeLabelled(tree, n.element);
        ASSERT_NE(node, nullptr) << n.element;
        ASSERT_NE(node->parent(), nullptr) << n.element;
        EXPECT_EQ(node->parent()->text(0).toStdString(), n.under) << n.element;
    }
    // Every element is in the tree once.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++nodes;
    // Three lists, the Skinnable Text list and the elements.
    EXPECT_EQ(nodes, 3 + 1 + static_cast<int>(store.elements().size()));

    // An element's entries, then the elements nested under it as lists.
    QTreeWidgetItem* buttons = NodeLabelled(tree, "Button Default Skin");
    tree->setCurrentItem(buttons);
    buttons->setExpanded(true);
    int under_617 = 0;
    for (const auto& element : store.elements())
        under_617 += element->parent == kSkinButtonDefault ? 1 : 0;
    ASSERT_EQ(table->rowCount(), 4 + under_617);
    EXPECT_EQ(table->item(0, 0)->text(), "Skin Image");
    EXPECT_EQ(table->item(4, 0)->text(), "Scale Workspace Output");
    // Its check box, swatches and picture entry.
    EXPECT_NE(table->cellWidget(3, 1)->findChild<QCheckBox*>(), nullptr);
    EXPECT_NE(table->cellWidget(0, 1)->findChild<QLineEdit*>(), nullptr);
    EXPECT_NE(table->cellWidget(1, 1)->findChild<QPushButton*>(), nullptr);
    // A nested element opens on a double click.
    emit table->cellDoubleClicked(4, 0);
    EXPECT_EQ(tree->currentItem()->text(0), "Scale Workspace Output");
    tree->setCurrentItem(buttons);
    Shoot(*window, "preferences-skin-tree.png");

    // The Layout list: check boxes and the language as a number.
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_EQ(table->rowCount(), 12);
    EXPECT_NE(table->cellWidget(0, 1)->findChild<QSpinBox*>(), nullptr);
    for (int row = 1; row < 12; ++row)
        EXPECT_NE(table->cellWidget(row, 1)->findChild<QCheckBox*>(), nullptr) << row;
    // The labels are readable: the first column is wide enough for the
    // longest Layout label.
    const QFontMetrics metrics(table->font());
    int widest = 0;
    for (int row = 0; row < 12; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(table->item(row, 0)->text()));
    EXPECT_GE(table->columnWidth(0), widest) << "labels cut";
    Shoot(*window, "preferences-layout.png");
    window.reset();
}

TEST_F(PreferencesDialogShot, InGerman) {
    PreferenceStore store;
    const SkinReadResult read = store.SetLanguage(kCmdLanguageGerman);
    ASSERT_TRUE(read.found) << "the build's 7/default.skn";
    QtDesktop qt;
    PreferencesController controller(store, qt);
    std::unique_ptr<QDialog> window = CreatePreferencesWindow(controller, qt, nullptr);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "Einstellungen");
    auto* tree = window->findChild<QTreeWidget*>();
    auto* table = window->findChild<QTableWidget*>();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Layout");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Ausgabeinformationen");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Einstellung");
    QStringList buttons;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        buttons << b->text();
    for (const char* caption : {"Skin laden", "Skin speichern unter", "Bild ändern",
                                "Bild speichern", "Schließen", "OK"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(caption))) << caption;
    QTreeWidgetItem* help = NodeLabelled(tree, QString::fromUtf8("Hintergrundbild der Hilfe"));
    ASSERT_NE(help, nullptr);
    tree->setCurrentItem(help);
    help->setExpanded(true);
    Shoot(*window, "preferences-german.png");
    window.reset();
}

} // namespace
} // namespace vellum
