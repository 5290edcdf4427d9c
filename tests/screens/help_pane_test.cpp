// The info browser in the running program: a pane in place of the
// parameters column, opened by F1, Help Home and macros, fed from the site.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../platform/http_test_server.h"
#include "../platform/scratch_folder.h"
#include "app/app_frame.h"
#include "app/startup.h"
#include "app/workspace.h"
#include "browser/info_browser.h"
#include "macro/macro_context.h"
#include "media/still_output.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "project/clip.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using testing_support::HttpTestServer;
using testing_support::ScopedEnv;

// The same id is used to find the control among the root's controls and as the topic number whose
// page the test writes.
constexpr int kStartTimeControl = 344;

// Each test gets its own folder named from the process id and the test name, holding the program
// folder and the user data folder, so pages written or downloaded by one test never reach another;
// the program starts with no project.
class HelpPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        dir_ = fs::temp_directory_path() /
               ("vellum-help-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        SetProgramFolderForTesting((dir_ / "program").string());
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        SetCurrentDesktop(&desktop_);
        program_ = std::make_unique<Program>("");
        ASSERT_EQ(program_->Start(), 0);
        workspace_ = Workspace::Of(*program_->frame()->root_clip());
        // Resizing and laying out once before any test runs makes layout().params and the control
        // rectangles valid when the tests read them.
        window().widget()->window()->resize(1280, 800);
        QApplication::processEvents();
        Repaint();
        // The language is normalised so that the page names the test writes match the ones the
        // browser looks up.
        language_ = NormalizeLanguage(Preferences().language());
    }
    void TearDown() override {
        program_.reset();
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        fs::remove_all(dir_);
    }
    MainWindow& window() { return *program_->window(); }
    InfoBrowser& browser() { return workspace_->help_browser(); }
    void Repaint() { workspace_->root().Layout(window().ClientRect()); }
    // A page of the program folder, by page name.
    void WriteProgramPage(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / "program" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string TopicName(int topic) const { return TopicPageName(topic, language_); }
    // The last four characters of the topic's page name are replaced, so a name such as "abc.xyz"
    // becomes "abc.vlh"; a name shorter than four characters would make replace throw
    // std::out_of_range.
    std::string StartPageName() const {
        std::string name = TopicName(kStartPageTopic);
        return name.replace(name.size() - 4, 4, ".vlh");
    }
    // The point is packed into the message's second parameter, the way the window expects pointer
    // messages.
    void Send(uint32_t message, int x, int y, WParam wparam = 0) {
        window().Send(message, wparam, PackPoint(x, y));
    }
    // A move, a press carrying the left-button flag and a release are sent in that order at the
    // centre, so hover state is set before the press; for a rectangle running from 10 to 21,
    // integer division gives x = 15.
    void Click(const Rect& r) {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        Send(kMsgMouseMove, x, y);
        Send(kMsgLButtonDown, x, y, kMkLButton);
        Send(kMsgLButtonUp, x, y);
    }
    // The window's pixels inside a rectangle, row by row.
    std::vector<uint32_t> Pixels(const Rect& r) {
        std::vector<uint32_t> out;
        Surface& buffer = window().BackBuffer();
        SurfaceLock lock(buffer);
        for (int y = r.top; y < r.bottom && y < buffer.height(); ++y)
            for (int x = r.left; x < r.right && x < buffer.width(); ++x)
                out.push_back(lock.row(y)[x] & 0xFFFFFFu);
        return out;
    }
    // Lets the window's queue run until `done` holds or time is up.
    bool RunUntil(const std::function<bool()>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < give_up)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // The click target of the first page word linking to `target`.
    Rect LinkRect(const std::string& target) {
        for (const PageWord& w : browser().words())
            if (w.clickable() && w.target == target)
                return browser().ScreenRect(Rect{w.left, w.top, w.right, w.bottom});
        return Rect{};
    }
    void Shot(const std::string& name) {
        const fs::path folder = fs::path(VELLUM_PROGRAM).parent_path() / "tests" / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(SavePicture(window().BackBuffer(), (folder / name).string()));
    }

    fs::path dir_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Program> program_;
    Workspace* workspace_ = nullptr;
    // This default is always replaced in SetUp.
    int language_ = 9;
};

TEST_F(HelpPaneTest, F1OverAControlShowsItsTopicInPlaceOfTheParameters) {
    WriteProgramPage(TopicName(kStartTimeControl), "Where the clip begins on the time line.");
    const Rect params = workspace_->layout().params;
    ASSERT_FALSE(params.empty());
    // The column is captured before the pane opens, so that after closing it the pixels can be
    // shown to be exactly restored.
    const std::vector<uint32_t> column = Pixels(params);

    const Rect control = workspace_->root().controls().find(kStartTimeControl)->rect();
    const int x = (control.left + control.right) / 2, y = (control.top + control.bottom) / 2;
    // F1 reaches the control as a key-up at the centre of the control's rectangle.
    ASSERT_TRUE(workspace_->ControlMessage(&window(), kMsgKeyUp, x, y, kVkF1));
    // The topic shows in the pane, not in a message box.
    EXPECT_TRUE(desktop_.questions().empty());
    ASSERT_TRUE(workspace_->help_open());
    ASSERT_FALSE(browser().history().empty());
    EXPECT_EQ(browser().history().front().topic, kStartTimeControl);
    EXPECT_EQ(browser().title_id(), kStartTimeControl);
    EXPECT_EQ(browser().page_text(), "Where the clip begins on the time line.");
    Repaint();
    // The pane takes exactly the parameters column's rectangle and changes its pixels.
    EXPECT_EQ(browser().rect(), params);
    EXPECT_NE(Pixels(params), column);
    // The pane's own parts take the pointer while it lies over the column.
    ASSERT_FALSE(browser().close_rect().empty());
    EXPECT_TRUE(params.contains(browser().close_rect().left, browser().close_rect().top));

    // After the close click and a repaint, the column must match the capture taken before the pane
    // opened.
    Click(browser().close_rect());
    EXPECT_FALSE(workspace_->help_open());
    Repaint();
    EXPECT_TRUE(browser().rect().empty());
    EXPECT_EQ(Pixels(params), column);
    // F1 again opens it on the same topic.
    ASSERT_TRUE(workspace_->ControlMessage(&window(), kMsgKeyUp, x, y, kVkF1));
    EXPECT_TRUE(workspace_->help_open());
    EXPECT_EQ(browser().title_id(), kStartTimeControl);
}

TEST_F(HelpPaneTest, HelpHomeShowsTheStartPageAndALinkedPageArrivesFromTheSite) {
    HttpTestServer server;
    ASSERT_NE(server.port(), 0);
    ScopedEnv site("VELLUM_SITE", server.address());
    // The page name starts with the language number, and the server serves it under
    // /vellum/member/, the path the browser is expected to ask for.
    const std::string news = std::to_string(language_) + "/news.vlh";
    server.SetBody("/vellum/member/" + news, "<vlh> fresh news from the site");
    // The start page's H tag links to that name, which is how LinkRect finds the word to click.
    WriteProgramPage(StartPageName(), "<vlh> Welcome here <br> <H=news=" + news + ">");

    ASSERT_TRUE(window().TriggerMenuCommand(kStartPageTopic));
    ASSERT_TRUE(workspace_->help_open());
    EXPECT_EQ(browser().title_id(), kStartPageTopic);
    EXPECT_EQ(browser().history().front().topic, kStartPageTopic);
    EXPECT_EQ(browser().page_text(), "<vlh> Welcome here <br> <H=news=" + news + ">");
    Repaint();

    const Rect link = LinkRect(news);
    ASSERT_FALSE(link.empty());
    Click(link);
    ASSERT_FALSE(browser().history().empty());
    EXPECT_EQ(browser().history().front().name, news);
    // Nothing of it is here yet; the download runs off the interface thread
    // and the page shows once it arrived.
    EXPECT_EQ(browser().fetching().count(news), 1u);
    ASSERT_TRUE(RunUntil([&] { return browser().page_text() == "<vlh> fresh news from the site"; }))
        << browser().page_text();
    EXPECT_TRUE(browser().fetching().empty());
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Exactly one request was made, and rfind at position 0 checks that it begins with the GET
    // line for the page.
    EXPECT_EQ(requests[0].rfind("GET /vellum/member/" + news + " ", 0), 0u) << requests[0];
    // It stays for the next time, in the user's page folder.
    EXPECT_TRUE(fs::exists(dir_ / "data" / "Vellum" / "pages" / news));
}

TEST_F(HelpPaneTest, AMacroLinkRunsTheSitesMacroWhoseHelpVerbShowsATopic) {
    HttpTestServer server;
    ASSERT_NE(server.port(), 0);
    ScopedEnv site("VELLUM_SITE", server.address());
    // The macro loader and the browser ask the one site.
    server.SetBody("/vellum/member/topic.vlm", "<vls> ; help #387 ; ");
    WriteProgramPage(TopicName(387), "Makes a new clip.");
    WriteProgramPage(StartPageName(), "<vlh> <C=run=topic.vlm>");

    // Only the handled bit of the menu command's result is required.
    ASSERT_EQ(workspace_->MenuCommand(&window(), kStartPageTopic) & kResultHandled,
              kResultHandled);
    Repaint();
    const Rect link = LinkRect("topic.vlm");
    ASSERT_FALSE(link.empty());
    Click(link);
    EXPECT_TRUE(workspace_->help_open());
    EXPECT_EQ(browser().title_id(), 387);
    EXPECT_EQ(browser().page_text(), "Makes a new clip.");
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].rfind("GET /vellum/member/topic.vlm ", 0), 0u);

    // Without the pane open, the verb opens it.
    workspace_->CloseHelp();
    // This macro gives the topic without '#', and the test expects the pane to open on
    // kStartPageTopic.
    server.SetBody("/vellum/member/home.vlm", "<vls> ; help 591 ; ");
    std::string result;
    ASSERT_TRUE(RunNamedMacro(workspace_->root(), "home.vlm", "", &result));
    EXPECT_TRUE(workspace_->help_open());
    EXPECT_EQ(browser().title_id(), kStartPageTopic);
}

// The window with the pane open on the shipped start page, for a look.
TEST_F(HelpPaneTest, PictureOfTheStartPage) {
    // The shipped start page is read from the source tree next to this file; when it is missing,
    // no start page is written, yet the test still requires the pane to show words.
    const fs::path shipped = fs::path(__FILE__).parent_path() / ".." / ".." / "data" /
                             std::to_string(language_) / "h0000591.vlh";
    if (fs::exists(shipped))
        WriteProgramPage(StartPageName(), [&] {
            std::ifstream in(shipped, std::ios::binary);
            // The whole file is read into one string through istreambuf_iterator.
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    ASSERT_TRUE(window().TriggerMenuCommand(kStartPageTopic));
    Repaint();
    ASSERT_TRUE(workspace_->help_open());
    EXPECT_FALSE(browser().words().empty());
    Shot("help_pane_1280x800.png");
}

} // namespace
} // namespace vellum
