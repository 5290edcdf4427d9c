/*
 * Tests MainWindow, a Qt window that turns menu choices, file drops and close requests into calls
 * on a WindowHandler. RecordingHandler plays the application: it records command and drop
 * messages, refuses the commands listed in refused, and answers MayClose from a flag. SetUp makes
 * sure the Qt test application exists, then creates the window, attaches the handler and installs
 * a fixed menu bar. TearDown detaches the handler before it destroys the window. Most checks go
 * through MainWindow's own query and trigger methods; a few look at the Qt widgets directly.
 */
#include "platform/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <set>
#include <vector>

#include "qt_test_application.h"

namespace vellum {
namespace {

// One message as the handler saw it. dropped is filled only for kMsgDropFiles.
struct Received {
    uint32_t message;
    WParam wparam;
    intptr_t lparam;
    std::vector<std::string> dropped;
};

// Records what the window hands over; answers "enabled" for every command
// except the ones it is told to refuse.
class RecordingHandler : public WindowHandler {
public:
    intptr_t WindowProc(MainWindow*, uint32_t message, WParam wparam, intptr_t lparam,
                        bool* handled) override {
        Received r{message, wparam, lparam, {}};
        // For a drop, wparam points at a DroppedFiles; its paths are copied here so the record
        // holds its own strings.
        if (message == kMsgDropFiles)
            r.dropped = reinterpret_cast<const DroppedFiles*>(wparam)->paths;
        // Other messages are marked handled but not kept, so tests see only commands and drops.
        if (message == kMsgCommand || message == kMsgDropFiles)
            received.push_back(r);
        *handled = true;
        return 0;
    }
    // A command is enabled unless its id is in refused.
    bool CommandEnabled(int command) override { return !refused.count(command); }
    bool MayClose() override { return may_close; }

    std::vector<Received> received;
    std::set<int> refused;
    bool may_close = true;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(EnsureTestApplication(), nullptr);
        window_ = MainWindow::Create("test");
        ASSERT_NE(window_, nullptr);
        window_->SetHandler(&handler_);
        // Each entry gives a menu title, a command id, the item text, a shortcut and a flag. The
        // flag is set only on Open Recent (742), the command that TriggerRecentProject sends.
        window_->SetMenuBar({
            {"File", 25, "Open Project", "Ctrl+O", false},
            {"File", 742, "Open Recent", "", true},
            {"File", 0, "", "", false},
            {"File", 26, "Save Project", "Ctrl+S", false},
            {"Make", 139, "Stop", "", false},
            {"Edit", 228, "Split", "S", false},
        });
    }
    void TearDown() override {
        // With the handler detached first, the window cannot call into the handler while it is
        // being destroyed.
        window_->SetHandler(nullptr);
        window_.reset();
    }

    // Keeps only command messages, leaving out drops.
    std::vector<Received> Commands() const {
        std::vector<Received> out;
        for (const Received& r : handler_.received)
            if (r.message == kMsgCommand)
                out.push_back(r);
        return out;
    }

    RecordingHandler handler_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, MenusInOrderOfFirstUseWithTheirShortcuts) {
    // File appears three times in the menu bar list but is listed once, in the order titles are
    // first used.
    EXPECT_EQ(window_->MenuTitles(), (std::vector<std::string>{"File", "Make", "Edit"}));
    EXPECT_EQ(window_->MenuShortcut(26), "Ctrl+S");
    EXPECT_EQ(window_->MenuShortcut(228), "S");
    // An entry without a shortcut and an unknown id both give an empty string.
    EXPECT_EQ(window_->MenuShortcut(139), "");
    EXPECT_EQ(window_->MenuShortcut(999), "");
}

TEST_F(MainWindowTest, TitlesTakeTheirFirstFreeLetterAsAltKey) {
    window_->SetMenuBar({{"File", 1, "Sound & Vision", "", false},
                         {"Fade", 2, "x", "", false},
                         {"Ff", 3, "y", "", false},
                         {"A&B", 4, "z", "", false}});
    std::vector<std::string> shown;
    for (QAction* action : window_->widget()->findChild<QMenuBar*>()->actions())
        shown.push_back(action->text().toStdString());
    // "Ff" has no letter left; "A&B" loses its A to "Fade" and takes B.
    EXPECT_EQ(shown, (std::vector<std::string>{"&File", "F&ade", "Ff", "A&&&B"}));
    EXPECT_EQ(window_->MenuTitles(), (std::vector<std::string>{"File", "Fade", "Ff", "A&B"}));
    QMenu* file = window_->widget()->findChild<QMenuBar*>()->actions().at(0)->menu();
    // In item text a literal & is doubled and gets no mnemonic.
    EXPECT_EQ(file->actions().at(0)->text().toStdString(), "Sound && Vision");
}

TEST_F(MainWindowTest, TheClientAreaIsBelowTheMenuBar) {
    // Rect{10, 10, 610, 450} is 600 by 440. The client area keeps the full width but loses the
    // menu bar's height.
    window_->Place(WindowPlacement{Rect{10, 10, 610, 450}, false});
    QCoreApplication::processEvents();
    EXPECT_GT(window_->MenuBarHeight(), 0);
    const Rect client = window_->ClientRect();
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.width(), 600);
    EXPECT_EQ(client.height(), 440 - window_->MenuBarHeight());
    // The back buffer matches the client area, so drawing never covers the bar.
    EXPECT_EQ(window_->BackBuffer().height(), client.height());
    // Client coordinates start under the bar.
    EXPECT_EQ(window_->client_widget()->mapTo(window_->widget(), QPoint(0, 0)).y(),
              window_->MenuBarHeight());
}

TEST_F(MainWindowTest, AChosenEntryArrivesAsACommandMessage) {
    ASSERT_TRUE(window_->TriggerMenuCommand(26));
    ASSERT_TRUE(window_->TriggerMenuCommand(228));
    // An unknown id returns false and sends nothing.
    EXPECT_FALSE(window_->TriggerMenuCommand(12345));
    const std::vector<Received> commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    // wparam carries the command id and lparam is 0 for a plain menu choice.
    EXPECT_EQ(commands[0].wparam, 26u);
    EXPECT_EQ(commands[0].lparam, 0);
    EXPECT_EQ(commands[1].wparam, 228u);
}

TEST_F(MainWindowTest, DisabledEntriesAreGreyedAndNeverRun) {
    handler_.refused = {139};
    // RefreshMenuCommand returns the state that CommandEnabled gives for the id.
    EXPECT_FALSE(window_->RefreshMenuCommand(139));
    EXPECT_TRUE(window_->RefreshMenuCommand(26));
    // Triggering a refused command sends nothing to WindowProc.
    window_->TriggerMenuCommand(139);
    EXPECT_TRUE(Commands().empty());

    // A state that changes after the menu was shown is asked again at the
    // choice: an entry that was enabled then does not run once refused.
    handler_.refused = {};
    EXPECT_TRUE(window_->RefreshMenuCommand(139));
    handler_.refused = {139};
    window_->TriggerMenuCommand(139);
    EXPECT_TRUE(Commands().empty());
    handler_.refused = {};
    // Once it is allowed again, the same trigger arrives as a command.
    window_->TriggerMenuCommand(139);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wparam, 139u);
}

TEST_F(MainWindowTest, RecentProjectsAreNumberedAndCarryTheirIndex) {
    // With no recent projects, there are no entries and no index can be triggered.
    EXPECT_TRUE(window_->RecentMenuEntries().empty());
    EXPECT_FALSE(window_->TriggerRecentProject(0));
    const std::string home = QDir::homePath().toStdString();
    window_->SetRecentProjects({"/films/a&b.vpr", home + "/work/second.vpr", "plain.vpr"});
    // Each entry is "&N", the file name with & doubled, two blanks and the folder in parentheses.
    // The home folder is shown as ~, and a bare name has no folder part.
    EXPECT_EQ(window_->RecentMenuEntries(),
              (std::vector<std::string>{"&1 a&&b.vpr  (/films/)", "&2 second.vpr  (~/work/)",
                                        "&3 plain.vpr"}));
    ASSERT_TRUE(window_->TriggerRecentProject(1));
    ASSERT_EQ(Commands().size(), 1u);
    // A recent project arrives as command 742 with its zero-based index in lparam.
    EXPECT_EQ(Commands()[0].wparam, 742u);
    EXPECT_EQ(Commands()[0].lparam, 1);
    // Index 3 is past the three entries, so nothing is sent.
    EXPECT_FALSE(window_->TriggerRecentProject(3));

    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("/p/" + std::to_string(i) + ".vpr");
    window_->SetRecentProjects(ten);
    // The tenth entry puts its mnemonic on the 0, as "1&0".
    EXPECT_EQ(window_->RecentMenuEntries().back(), "1&0 9.vpr  (/p/)");
}

TEST_F(MainWindowTest, ADropCarriesItsOwnPointAndFiles) {
    window_->SetAcceptDrops(true);
    QMimeData data;
    // A mix of local files and a web URL tests which of them the window passes on.
    data.setUrls({QUrl::fromLocalFile("/media/one.avi"), QUrl("https://example.org/x.avi"),
                  QUrl::fromLocalFile("/media/two.wav")});
    // As a drag goes: it enters somewhere, is let go elsewhere.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    // The enter event has to be accepted, or Qt would not deliver the drop.
    QCoreApplication::sendEvent(window_->client_widget(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(37, 21), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->client_widget(), &drop);
    ASSERT_EQ(handler_.received.size(), 1u);
    const Received& r = handler_.received[0];
    EXPECT_EQ(r.message, kMsgDropFiles);
    // lparam packs the point of the drop (37, 21), not the point where the drag entered (5, 5).
    EXPECT_EQ(r.lparam, PackPoint(37, 21));
    // Only local files are passed on, in their original order; the web URL is dropped.
    EXPECT_EQ(r.dropped, (std::vector<std::string>{"/media/one.avi", "/media/two.wav"}));
}

TEST_F(MainWindowTest, CloseAsksTheHandlerFirst) {
    handler_.may_close = false;
    // A close that MayClose refuses leaves the window alive.
    window_->widget()->close();
    EXPECT_FALSE(window_->destroyed());
    handler_.may_close = true;
    // Once MayClose allows it, the same close destroys the window.
    window_->widget()->close();
    EXPECT_TRUE(window_->destroyed());
}

TEST_F(MainWindowTest, PlacementRoundTrip) {
    const WindowPlacement normal{Rect{40, 30, 540, 430}, false};
    window_->Place(normal);
    QCoreApplication::processEvents();
    // Normal placement must read back exactly as it was set.
    EXPECT_EQ(window_->Placement(), normal);

    window_->Place(WindowPlacement{Rect{60, 50, 460, 350}, true});
    QCoreApplication::processEvents();
    const WindowPlacement maximised = window_->Placement();
    // When maximised, Placement still reports the rectangle the window would return to.
    EXPECT_TRUE(maximised.maximized);
    // The size it goes back to is kept while maximised.
    EXPECT_EQ(maximised.normal, (Rect{60, 50, 460, 350}));
    EXPECT_FALSE(window_->ScreenAreas().empty());
}

} // namespace
} // namespace vellum
