// The info browser: navigation and history, where pages come from, the start
// page, every kind of link click through the scripted desktop, editing a
// page, downloads that arrive later, the scroll thumb and the macro verbs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "../platform/qt_test_application.h"
#include "browser/info_browser.h"
#include "platform/canvas.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "ui/status_line.h"
#include "variables/variable.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the bytes written by the browser are compared exactly, with no newline
// translation.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the downloader: each Fetch is only queued, so a test decides when each download
// ends and whether it succeeds, and Finish always ends the oldest request first.
class FakeFetcher : public PageFetcher {
public:
    // One pending download: the address asked for, the local file the browser expects it in, and
    // the callback that tells the browser how it went.
    struct Request {
        std::string url;
        std::string path;
        Done done;
    };
    // Nothing is written here; the file appears only when Finish runs, so a test can look at the
    // browser while the download is still pending.
    void Fetch(const std::string& url, const std::string& local_path, Done done) override {
        requests.push_back({url, local_path, std::move(done)});
    }
    // Ends the oldest download: the bytes land in its file, then the browser hears.
    void Finish(const std::string& body, bool ok = true) {
        // An ASSERT in a void helper returns only from Finish, so a Finish with nothing queued
        // records a failure and leaves the test running.
        ASSERT_FALSE(requests.empty());
        Request r = std::move(requests.front());
        requests.erase(requests.begin());
        // The body is written even when ok is false, so a broken download still leaves bytes at
        // the local path; the test at the end of the fetch case relies on this to show the browser
        // keeps its copy anyway.
        std::ofstream(r.path, std::ios::binary) << body;
        // The callback runs only after the stream above is closed, so the browser reads the
        // complete file when it hears.
        r.done(ok);
    }
    std::vector<Request> requests;
};

// Records each macro run as "name|arguments" and always reports success, with "done" as the
// result.
class FakeMacros : public MacroLinkRunner {
public:
    bool RunMacro(const std::string& name, const std::string& arguments,
                  std::string* result) override {
        // For a link with no arguments this gives, for example, "tools/fade.vlm|".
        runs.push_back(name + "|" + arguments);
        *result = "done";
        return true;
    }
    std::vector<std::string> runs;
};

// Each test gets its own temporary folder holding a user and a program page folder. The browser
// looks in them in that order, which is why a user's copy of a page wins over the shipped one.
class InfoBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // The folder name joins the process id and the test name, so different tests, and runs in
        // different processes, never share files.
        dir_ = fs::temp_directory_path() /
               ("vellum-browser-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same process id and test name left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "user");
        fs::create_directories(dir_ / "program" / "9");
        // The language is set before the defaults are loaded; topic pages are then looked up under
        // the "9/" subfolder, as the topic tests expect.
        Preferences().set_language(9);
        Preferences().LoadDefaults();
        // Status messages are collected in status_, so refused links can be checked by their text.
        SetStatusMessageSink([this](std::string_view t) { status_.emplace_back(t); });
        // The browser is made after the sink and preferences are in place, and the layout sets the
        // 400 by 300 pane that all click coordinates and ScreenRect results depend on.
        browser_ = std::make_unique<InfoBrowser>();
        browser_->set_desktop(&desktop_);
        // User folder first, program folder second; both end in "/" because names are joined by
        // plain concatenation.
        browser_->set_page_folders({user(), program()});
        browser_->Layout({0, 0, 400, 300});
    }
    void TearDown() override {
        // The browser goes first, before the sink that captures this fixture is removed and before
        // its folders are deleted.
        browser_.reset();
        SetStatusMessageSink({});
        Preferences().LoadDefaults();
        fs::remove_all(dir_);
    }

    // The trailing slash lets Write and the page folder list join a folder and a name with a plain
    // +.
    std::string user() const { return (dir_ / "user").string() + "/"; }
    std::string program() const { return (dir_ / "program").string() + "/"; }
    void Write(const std::string& folder, const std::string& name, const std::string& text) {
        // Creates subfolders the name needs, such as "9/" or "notes/".
        fs::create_directories(fs::path(folder + name).parent_path());
        std::ofstream(folder + name, std::ios::binary) << text;
    }
    // The words drawn (header and breaks left out).
    std::vector<std::string> Drawn() const {
        std::vector<std::string> out;
        for (const PageWord& w : browser_->words())
            if (w.kind != WordKind::Header && w.kind != WordKind::Break)
                out.emplace_back(w.text);
        return out;
    }
    // Clicks the middle of the first word that reads `text`.
    ResultFlags ClickWord(const std::string& text) {
        // Header words are skipped because the title can repeat words of the page. The word's page
        // rectangle is turned into screen coordinates and pressed at its centre, e.g. left 10 and
        // right 50 give x 30.
        for (const PageWord& w : browser_->words()) {
            if (w.text != text || w.kind == WordKind::Header)
                continue;
            const Rect r = browser_->ScreenRect({w.left, w.top, w.right, w.bottom});
            return browser_->ItemMessage(nullptr, kMsgLButtonDown, (r.left + r.right) / 2,
                                         (r.top + r.bottom) / 2, kMkLButton);
        }
        // No matching word: the failure is recorded and 0, no flags, is returned.
        ADD_FAILURE() << "no word " << text;
        return 0;
    }

    fs::path dir_;
    ScriptedDesktop desktop_;
    std::vector<std::string> status_;
    std::unique_ptr<InfoBrowser> browser_;
};

TEST_F(InfoBrowserTest, LinkPageShowsThreeWordsAndFollowsTheLink) {
    Write(program(), "start.vlh", "<vlh> Press <H=here=intro.vlh> now");
    Write(program(), "intro.vlh", "<vlh> Intro page");
    browser_->ShowPage("start.vlh");
    // Three words are drawn from the three items of the page: the link tag becomes the single word
    // "here".
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Press", "here", "now"}));
    // Drawn drops one word ahead of "Press", so here index 1 is "Press" in the text font and index
    // 2 is the link "here" in the link font.
    EXPECT_FALSE(browser_->words()[1].link_font());
    EXPECT_TRUE(browser_->words()[2].link_font());
    EXPECT_NE(browser_->link_font().weight, browser_->text_font().weight);
    EXPECT_EQ(browser_->title_id(), kBrowserTitleSkin);

    // The result is a set of flags, so the handled bit is tested with a mask.
    EXPECT_TRUE(ClickWord("here") & kResultHandled);
    EXPECT_EQ(browser_->history().front().name, "intro.vlh");
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Intro", "page"}));
    // Clicks on plain words, links without a target and marked words do nothing.
    Write(program(), "quiet.vlh", "<vlh> plain <H=dead> <T=mark=intro.vlh>");
    browser_->ShowPage("quiet.vlh");
    for (const char* word : {"plain", "dead", "mark"}) {
        ClickWord(word);
        EXPECT_EQ(browser_->history().front().name, "quiet.vlh") << word;
    }
    EXPECT_TRUE(desktop_.opened().empty());
}

// One page case: the file name, its contents (or none), and which replacement text the browser
// must show instead.
struct ReplacementCase {
    const char* name;
    // A null text means the file is never written.
    const char* text; // null: no file
    // Nonzero: the page must show Preferences().Text(shown); zero: the file's own text must be
    // shown unchanged.
    int shown;        // string id of the replacement, 0 for the page itself
};

// Gives each parameter a readable name in gtest's failure output instead of a byte dump.
void PrintTo(const ReplacementCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplacementTest : public InfoBrowserTest,
                        public ::testing::WithParamInterface<ReplacementCase> {};

// Missing files, HTML and empty or blank files each map to one of two replacement texts, while any
// other text, even binary garbage, is shown as it is.
TEST_P(ReplacementTest, ShowsTheRightText) {
    const ReplacementCase& c = GetParam();
    if (c.text)
        Write(program(), c.name, c.text);
    browser_->ShowPage(c.name);
    if (c.shown)
        EXPECT_EQ(browser_->page_text(), Preferences().Text(c.shown));
    else
        EXPECT_EQ(browser_->page_text(), c.text);
}

// Per the table, a missing page or topic and an HTML page show text 322; blank, empty or missing
// ".page" files show 324; the garbage and ordinary pages show themselves.
INSTANTIATE_TEST_SUITE_P(Pages, ReplacementTest,
                         ::testing::Values(ReplacementCase{"html.vlh", "<html><body>x</body>", 322},
                                           ReplacementCase{"missing.vlh", nullptr, 322},
                                           ReplacementCase{"9/h0000999.txt", nullptr, 322},
                                           ReplacementCase{"blank.txt", " \n\t", 324},
                                           ReplacementCase{"empty.page", "", 324},
                                           ReplacementCase{"missing.page", nullptr, 324},
                                           ReplacementCase{"garbage.page", "\x01\x02\xff<H=\x80=>",
                                                           0},
                                           ReplacementCase{"ok.vlh", "<vlh> fine", 0}));

// Names that climb out of the page folders or are absolute are never read; the browser shows text
// 324 instead.
TEST_F(InfoBrowserTest, NamesOutsideTheFoldersAreRefused) {
    // The secret file sits in the parent of both page folders, so "../secret.txt" would reach it
    // if ".." were followed.
    Write(dir_.string() + "/", "secret.txt", "secret");
    for (const char* name : {"../secret.txt", "/etc/hostname", "9/../../secret.txt"}) {
        browser_->ShowPage(name);
        EXPECT_EQ(browser_->page_text(), Preferences().Text(324)) << name;
    }
    std::string result;
    // An empty verb still succeeds, but it makes an entry with an empty name that shows text 324.
    EXPECT_TRUE(browser_->MacroCommand("", &result));
    EXPECT_EQ(browser_->history().front().name, "");
    EXPECT_EQ(browser_->page_text(), Preferences().Text(324));
}

TEST_F(InfoBrowserTest, TopicsReadTheirLanguageFile) {
    Write(program(), "9/h0000104.txt", "Topic one hundred and four");
    // A verb of digits, with or without a leading "#", opens the topic whose file is named by its
    // number padded to seven digits.
    for (const char* verb : {"104", "#104"}) {
        std::string result;
        EXPECT_TRUE(browser_->MacroCommand(verb, &result)) << verb;
        EXPECT_EQ(browser_->history().front().topic, 104);
        EXPECT_EQ(browser_->history().front().name, "9/h0000104.txt");
        EXPECT_EQ(browser_->page_text(), "Topic one hundred and four");
        EXPECT_EQ(browser_->title_id(), 104);
    }
    // The same through a link, with and without "#".
    Write(program(), "links.vlh", "<vlh> <H=plain=104> <M=hash=#104>");
    // H and M links to a topic number both open the topic, again with or without "#".
    for (const char* word : {"plain", "hash"}) {
        browser_->ShowPage("links.vlh");
        ClickWord(word);
        EXPECT_EQ(browser_->history().front().topic, 104) << word;
    }
    // The pane's title names the topic.
    ASSERT_FALSE(browser_->lines().empty());
    // The first pane line is the topic's title text followed by its number in brackets.
    EXPECT_EQ(browser_->lines().front().text, Preferences().Text(104) + " (#104)");
    // The user's own copy wins over the shipped one.
    Write(user(), "9/h0000104.txt", "Mine");
    // Refresh reads the page again, and now finds the user's copy ahead of the shipped one.
    browser_->Refresh();
    EXPECT_EQ(browser_->page_text(), "Mine");
    // Topic 0 and topic 1024 are outside the range ShowTopic accepts.
    EXPECT_FALSE(browser_->ShowTopic(0));
    EXPECT_FALSE(browser_->ShowTopic(1024));
    // German texts live in their own folder.
    Preferences().set_language(7);
    browser_->ShowTopic(104);
    EXPECT_EQ(browser_->history().front().name, "7/h0000104.txt");
    Preferences().set_language(9);
    std::string result;
    // A number with trailing letters is not a topic verb.
    EXPECT_FALSE(browser_->MacroCommand("#12x", &result));
}

TEST_F(InfoBrowserTest, HistoryKeepsThirtyTwoAndRefreshesTheSameEntry) {
    for (int i = 1; i <= 3; ++i)
        Write(program(), "p" + std::to_string(i) + ".vlh", "<vlh> page " + std::to_string(i));
    browser_->ShowPage("p1.vlh");
    // With only one entry there is nowhere to go back to, so the Back button has no rectangle.
    EXPECT_TRUE(browser_->back_rect().empty()); // Back needs two entries
    EXPECT_FALSE(browser_->Back());
    // Going to the page shown only refreshes it, whatever the letter case.
    Write(program(), "p1.vlh", "<vlh> changed");
    // Names are compared without regard to case, so this reloads the entry shown instead of adding
    // one.
    browser_->ShowPage("P1.VLH");
    EXPECT_EQ(browser_->history().size(), 1u);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"changed"}));

    browser_->ShowPage("p2.vlh");
    EXPECT_FALSE(browser_->back_rect().empty());
    // Back removes the current entry: two entries become one, and p1.vlh shows again.
    EXPECT_TRUE(browser_->Back());
    EXPECT_EQ(browser_->history().size(), 1u);
    EXPECT_EQ(browser_->history().front().name, "p1.vlh");

    // Pages that do not exist still make entries. p1 plus 40 new pages is 41; only the newest 32
    // stay, so the oldest left is n8 (39 - 31) and p1 with n0 to n7 are gone.
    for (int i = 0; i < 40; ++i)
        browser_->ShowPage("n" + std::to_string(i) + ".vlh");
    ASSERT_EQ(browser_->history().size(), kMaxHistory);
    EXPECT_EQ(browser_->history().front().name, "n39.vlh");
    EXPECT_EQ(browser_->history().back().name, "n8.vlh");
    // The Back button goes back one entry.
    const Rect back = browser_->back_rect();
    ASSERT_FALSE(back.empty());
    // A press two pixels inside the Back button acts like Back.
    browser_->ItemMessage(nullptr, kMsgLButtonDown, back.left + 2, back.top + 2, kMkLButton);
    EXPECT_EQ(browser_->history().front().name, "n38.vlh");
}

TEST_F(InfoBrowserTest, StartPageIsTheProgramsOwnAndItsLinksWork) {
    Write(program(), "9/h0000001.txt", "Import help");
    // The shipped start page of the program's data.
    const std::string shipped = std::string(VELLUM_DATA) + "/9/h0000591.vlh";
    ASSERT_TRUE(fs::exists(shipped));
    fs::copy_file(shipped, program() + "9/h0000591.vlh");
    const Rect home = browser_->home_rect();
    ASSERT_FALSE(home.empty());
    browser_->ItemMessage(nullptr, kMsgLButtonDown, home.left + 2, home.top + 2, kMkLButton);
    EXPECT_EQ(browser_->history().front().topic, kStartPageTopic);
    // The start page is shown byte for byte as shipped.
    EXPECT_EQ(browser_->page_text(), ReadAll(shipped));
    // Every link of the start page leads to a topic or page that exists.
    int links = 0;
    for (const PageWord& w : browser_->words()) {
        if (!w.clickable())
            continue;
        ++links;
        const std::string target(w.target);
        // A target made only of "#" and digits is a topic. TopicPageName gives its name with the
        // two-character language folder in front, which substr(2) drops because the path already
        // ends in "/9/".
        if (target.find_first_not_of("#0123456789") == std::string::npos) {
            const std::string topic = target.substr(target[0] == '#' ? 1 : 0);
            EXPECT_TRUE(fs::exists(std::string(VELLUM_DATA) + "/9/" +
                                   TopicPageName(std::stoi(topic), 9).substr(2)))
                << target;
        } else {
            EXPECT_TRUE(fs::exists(std::string(VELLUM_DATA) + "/" + target)) << target;
        }
    }
    // At least four links are expected on the shipped start page.
    EXPECT_GE(links, 4);
    ClickWord("Import");
    EXPECT_EQ(browser_->history().front().topic, 1);
    EXPECT_EQ(browser_->page_text(), "Import help");

    // Without a start page of its own, the page is made of the start texts.
    fs::remove(program() + "9/h0000591.vlh");
    // With no start page file the browser builds one from a fixed question and the start texts;
    // text 481 becomes "Members area", linked to the registered home page.
    Preferences().SetText(481, "Members area");
    browser_->ShowTopic(kStartPageTopic);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Which", "of", "the", "following", "would", "you",
                                                 "like", "to", "do?", "Members", "area"}));
    bool linked = false;
    for (const PageWord& w : browser_->words())
        if (w.text == "Members")
            linked = w.target == "9/home_registered.vlh";
    EXPECT_TRUE(linked);
}

TEST_F(InfoBrowserTest, WebLinksWriteAnEscapedSurfPage) {
    // The first address holds &, quotes, angle brackets and an apostrophe so the escaping of the
    // written page can be checked.
    Write(program(), "web.vlh",
          "<vlh> <H=site=http://example.test/a?b=1&c=\"x\"<script>'> "
          "<H=secure=https://example.test/> <H=files=ftp://example.test/f> "
          "<H=mail=mailto:someone@example.test> <H=evil=javascript:alert(1)> "
          "<H=local=file:///etc/passwd>");
    browser_->ShowPage("web.vlh");
    ClickWord("site");
    ASSERT_EQ(desktop_.opened().size(), 1u);
    const std::string surf = desktop_.opened()[0];
    // A web link is not opened directly: a page is written in the user's temporary folder and that
    // page is opened.
    EXPECT_EQ(surf, UserTempFolder() + "VellumSurf/Vellum Web Directions.htm");
    // Each character is escaped as an HTML entity: & becomes &amp;, " becomes &quot;, < and >
    // become &lt; and &gt;, and ' becomes &#39;.
    const std::string target = "http://example.test/a?b=1&amp;c=&quot;x&quot;&lt;script&gt;&#39;";
    EXPECT_EQ(ReadAll(surf),
              "<html><head><title>Vellum Surf</title></head>\n"
              "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#FFFF00\" vlink=\"#FFFF00\" "
              "alink=\"#FFFF00\">\n"
              "<font size=\"+2\"><center>Vellum Surf would like to take you to the following "
              "place on the Internet.<br><br><a href=\"" +
                  target + "\">" + target + "</a></center></font>\n</body></html>\n\n");
    // The browser's own page and history stay as they were.
    EXPECT_EQ(browser_->history().front().name, "web.vlh"); // the page stays

    ClickWord("secure");
    ClickWord("files");
    // https and ftp go through the same written page, one file opened per click, so the third
    // opened file holds the ftp address.
    ASSERT_EQ(desktop_.opened().size(), 3u);
    EXPECT_NE(ReadAll(desktop_.opened()[2]).find("ftp://example.test/f"), std::string::npos);

    ClickWord("mail");
    ASSERT_EQ(desktop_.opened().size(), 4u);
    // A mailto link is written as an Internet shortcut file with a ".url" ending instead of a
    // page.
    EXPECT_EQ(desktop_.opened()[3], UserTempFolder() + "VellumSurf/Vellum Web Directions.url");
    EXPECT_EQ(ReadAll(desktop_.opened()[3]),
              "[InternetShortcut]\nURL=mailto:someone@example.test\n\n");

    // Other schemes are neither pages nor web links: refused, with a word.
    ClickWord("evil");
    ClickWord("local");
    EXPECT_EQ(desktop_.opened().size(), 4u);
    EXPECT_EQ(browser_->history().front().name, "web.vlh");
    // Each refused link adds one status message: text 840, a space, then the address.
    ASSERT_EQ(status_.size(), 2u);
    EXPECT_EQ(status_[0], Preferences().Text(840) + " javascript:alert(1)");
}

TEST_F(InfoBrowserTest, MacroLinksRunTheirMacro) {
    FakeMacros macros;
    Write(program(), "m.vlh", "<vlh> <C=go=tools/fade.vlm> <C=none>");
    browser_->ShowPage("m.vlh");
    // Without an interpreter wired a macro link does nothing.
    EXPECT_TRUE(ClickWord("go") & kResultHandled);
    browser_->set_macro_runner(&macros);
    ClickWord("go");
    ClickWord("none");
    // Only "go" runs, with empty arguments; the C tag with no target runs nothing.
    EXPECT_EQ(macros.runs, (std::vector<std::string>{"tools/fade.vlm|"}));
    // Running a macro never adds a history entry.
    EXPECT_EQ(browser_->history().size(), 1u);
}

TEST_F(InfoBrowserTest, EditPageWritesAPlaceholderInTheUsersFolder) {
    // The page does not exist anywhere, so EditPage creates it.
    browser_->ShowPage("notes/new.vlh");
    ASSERT_TRUE(browser_->EditPage());
    const std::string path = user() + "notes/new.vlh";
    ASSERT_EQ(desktop_.opened(), (std::vector<std::string>{path}));
    // A ".vlh" placeholder starts with the "<vlh>" line; the plain text one further down has only
    // the sentence.
    EXPECT_EQ(ReadAll(path), "<vlh>\nReplace this text for file \"notes/new.vlh\"\n");
    browser_->Refresh();
    EXPECT_EQ(Drawn().front(), "Replace");
    // An existing page is opened as it is.
    Write(user(), "notes/new.vlh", "<vlh> mine");
    // An existing user file is opened and never overwritten by a placeholder.
    EXPECT_TRUE(browser_->EditPage());
    EXPECT_EQ(ReadAll(path), "<vlh> mine");
    // A shipped page is copied to the user's folder first; the shipped one stays.
    Write(program(), "9/h0000104.txt", "shipped text");
    browser_->ShowTopic(104);
    EXPECT_TRUE(browser_->EditPage());
    // A page found only in the program folder is copied to the same relative name in the user
    // folder before opening.
    EXPECT_EQ(ReadAll(user() + "9/h0000104.txt"), "shipped text");
    Write(program(), "plain.txt", "");
    // Writing then removing makes sure no plain.txt is left in the program folder, so EditPage has
    // to write a placeholder.
    fs::remove(program() + "plain.txt");
    browser_->ShowPage("plain.txt");
    EXPECT_TRUE(browser_->EditPage());
    EXPECT_EQ(ReadAll(user() + "plain.txt"), "Replace this text for file \"plain.txt\"\n");
    // Names outside the folder are never written.
    browser_->ShowPage("../outside.txt");
    // The refused name is neither opened nor written beside the folders.
    EXPECT_FALSE(browser_->EditPage());
    EXPECT_FALSE(fs::exists(dir_ / "outside.txt"));
}

TEST_F(InfoBrowserTest, OpenDialogOnlyInHelpEditing) {
    Write(program(), "chosen.vlh", "<vlh> chosen");
    Write(dir_.string() + "/", "elsewhere.txt", "from elsewhere");
    // The desktop's answer to the next file question is queued before it is asked.
    desktop_.QueueFile(program() + "chosen.vlh");
    // An empty name asks for a file only while layout entry 95 is 1; before that it fails without
    // a question.
    EXPECT_FALSE(browser_->ShowPage(""));
    EXPECT_TRUE(desktop_.questions().empty());
    Preferences().layout().Find(95)->number = 1;
    EXPECT_TRUE(browser_->ShowPage(""));
    ASSERT_EQ(desktop_.questions().size(), 1u);
    EXPECT_EQ(desktop_.questions()[0].caption, Preferences().Text(504));
    // A chosen file inside a page folder is remembered by its name relative to that folder.
    EXPECT_EQ(browser_->history().front().name, "chosen.vlh");
    // A file outside the page folders is shown from where it is.
    desktop_.QueueFile(dir_.string() + "/elsewhere.txt");
    EXPECT_TRUE(browser_->ShowPage(""));
    EXPECT_EQ(browser_->page_text(), "from elsewhere");
    // Nothing is queued, so the dialog counts as cancelled and ShowPage returns false.
    EXPECT_FALSE(browser_->ShowPage("")); // cancelled
}

TEST_F(InfoBrowserTest, FetchedPagesArriveLaterAndOnlyGoodOnesStay) {
    FakeFetcher fetcher;
    browser_->set_fetcher(&fetcher);
    browser_->set_site_address("https://site.test");
    int repaints = 0;
    browser_->set_repaint_handler([&] { ++repaints; });
    Write(program(), "9/news.vlh", "<vlh> old news");
    // The backslash in the name becomes a forward slash in the address, which is built from the
    // site address, "/vellum/member/" and the page name.
    browser_->ShowPage("9\\news.vlh");
    // The local copy shows at once; the download runs meanwhile.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"old", "news"}));
    ASSERT_EQ(fetcher.requests.size(), 1u);
    EXPECT_EQ(fetcher.requests[0].url, "https://site.test/vellum/member/9/news.vlh");
    // Refreshing while it runs starts no second download.
    browser_->Refresh();
    EXPECT_EQ(fetcher.requests.size(), 1u);
    // The fresh page replaces the old one after one repaint; it is stored in the user folder and
    // the program folder's copy stays.
    fetcher.Finish("<vlh> fresh news");
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"fresh", "news"}));
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(ReadAll(user() + "9/news.vlh"), "<vlh> fresh news");
    EXPECT_EQ(ReadAll(program() + "9/news.vlh"), "<vlh> old news");
    EXPECT_TRUE(fetcher.requests.empty()); // the arrival itself fetched nothing

    // A server's error page or a broken download leaves the copy alone.
    browser_->Refresh();
    // An HTML body and a download that ended with ok false are both dropped: the user copy and the
    // repaint count stay as they were.
    fetcher.Finish("<html>404</html>");
    browser_->Refresh();
    fetcher.Finish("<vlh> half", false);
    EXPECT_EQ(ReadAll(user() + "9/news.vlh"), "<vlh> fresh news");
    EXPECT_EQ(repaints, 1);

    // Topics and plain pages are never fetched, nor anything while editing help.
    Write(program(), "9/h0000104.txt", "topic");
    browser_->ShowTopic(104);
    browser_->ShowPage("plain.page");
    EXPECT_TRUE(fetcher.requests.empty());
    // With help mode on in the output preferences, even a ".vlh" page is not fetched.
    Preferences().output().Find(kIdsInfoBrowserHelpMode)->number = 1;
    browser_->ShowPage("other.vlh");
    EXPECT_TRUE(fetcher.requests.empty());
    Preferences().output().Find(kIdsInfoBrowserHelpMode)->number = 0;

    // A download that ends after the browser is gone touches nothing.
    browser_->ShowPage("late.vlh");
    ASSERT_EQ(fetcher.requests.size(), 1u);
    // The browser is gone before the download ends, so its callback must write nothing.
    browser_.reset();
    fetcher.Finish("<vlh> late");
    EXPECT_FALSE(fs::exists(user() + "late.vlh"));
}

TEST_F(InfoBrowserTest, TopicListsAndTheVariableBlock) {
    Write(program(), "9/h0000045.txt", "Source left");
    // Lines below show 46 and 47 but not 48, so the 0 ends the sub list.
    EXPECT_TRUE(browser_->SetTopicLists(45, {46, 47, 0, 48}, {1}));
    // These three calls are refused and change nothing: the lists set above are the ones laid out
    // below.
    EXPECT_FALSE(browser_->SetTopicLists(45, {2}, {}));
    EXPECT_FALSE(browser_->SetTopicLists(0, {2}, {}));
    EXPECT_FALSE(browser_->SetTopicLists(1024, {2}, {}));
    // Times are kept in milliseconds and shown in seconds with three decimals: 500 gives "0.500"
    // and 2500 gives "2.500".
    FocusVariable v;
    v.id = 45;
    v.name = "Source Left Edge";
    v.value = 0.25;
    v.minimum = 0;
    v.maximum = 1;
    v.default_value = 0;
    v.key_count = 2;
    v.lowest_ms = 500;
    v.highest_ms = 2500;
    browser_->SetFocusVariable(v);
    // A taller pane so every line of the block and both lists fit.
    browser_->Layout({0, 0, 400, 700});
    browser_->ShowTopic(45);
    std::vector<std::string> texts;
    for (const PaneLine& line : browser_->lines())
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Source Left Edge (#45)", "Variable Information",
                         "Source Left Edge = 0.250", "Minimum = 0.000", "Maximum = 1.000",
                         "Default = 0.000", "Current Count = 2", "Lowest Entry Time = 0.500",
                         "Highest Entry Time = 2.500", "Sub Topic(s)", Preferences().Text(46),
                         Preferences().Text(47), "Related Topic(s)", Preferences().Text(1)}));
    // A click on a listed topic shows it.
    const PaneLine& related = browser_->lines().back();
    const Rect r = browser_->ScreenRect(related.rect);
    // The last line is the related topic 1, and pressing it shows that topic.
    browser_->ItemMessage(nullptr, kMsgLButtonDown, r.left + 2, (r.top + r.bottom) / 2, kMkLButton);
    EXPECT_EQ(browser_->history().front().topic, 1);
    // Another topic has no block.
    for (const PaneLine& line : browser_->lines())
        EXPECT_NE(line.text, "Variable Information");
}

TEST(DescribeVariable, ValueBoundsAndKeyFrameTimes) {
    // The bounds and default come out as -1.0, 2.0 and 0.5, and with no keys the value is the
    // default.
    Variable v(VariableDesc{"IDS_SRC_L", 45, -1.0, 2.0, 0.5});
    FocusVariable none = DescribeVariable(v, 0);
    EXPECT_EQ(none.id, 45);
    EXPECT_DOUBLE_EQ(none.value, 0.5);
    EXPECT_EQ(none.key_count, 0);
    // Keys are added out of time order, yet the lowest and highest times still come out as 500 and
    // 2500.
    ASSERT_TRUE(v.set_key(2500, 1.0));
    ASSERT_TRUE(v.set_key(500, 0.0));
    const FocusVariable f = DescribeVariable(v, 1500);
    EXPECT_DOUBLE_EQ(f.minimum, -1.0);
    EXPECT_DOUBLE_EQ(f.maximum, 2.0);
    EXPECT_DOUBLE_EQ(f.default_value, 0.5);
    EXPECT_DOUBLE_EQ(f.value, 0.5);
    EXPECT_EQ(f.key_count, 2);
    EXPECT_EQ(f.lowest_ms, 500);
    EXPECT_EQ(f.highest_ms, 2500);
}

TEST_F(InfoBrowserTest, ThumbDragScrollsLinearlyAndCloseBoxTellsTheOwner) {
    std::string page = "<vlh>";
    // Two hundred lines, each ended by a break, make the page longer than the 300-pixel pane.
    for (int i = 0; i < 200; ++i)
        page += " line" + std::to_string(i) + " <br>";
    Write(program(), "long.vlh", page);
    browser_->ShowPage("long.vlh");
    ASSERT_GT(browser_->MaxScroll(), 0);
    const Rect thumb = browser_->ThumbRect();
    const Rect track = browser_->track_rect();
    ASSERT_LT(thumb.height(), track.height());
    const int x = (thumb.left + thumb.right) / 2;
    // A press on the thumb asks to capture the mouse, so later moves reach the browser even
    // outside the pane.
    EXPECT_EQ(browser_->ItemMessage(nullptr, kMsgLButtonDown, x, thumb.top + 1, kMkLButton) &
                  kResultCapture,
              kResultCapture);
    // The scroll follows the thumb linearly over this span: half the span is half of MaxScroll,
    // within one pixel's worth of scroll, e.g. MaxScroll 3000 over span 200 allows 16.
    const int span = track.height() - thumb.height();
    browser_->ItemMessage(nullptr, kMsgMouseMove, x, thumb.top + 1 + span / 2, kMkLButton);
    EXPECT_NEAR(browser_->scroll(), browser_->MaxScroll() / 2, browser_->MaxScroll() / span + 1);
    // Past the end of the track (even outside the pane) it stops at the end.
    browser_->ItemMessage(nullptr, kMsgMouseMove, x, 5000, kMkLButton);
    EXPECT_EQ(browser_->scroll(), browser_->MaxScroll());
    EXPECT_EQ(browser_->ThumbRect().bottom, track.bottom);
    browser_->ItemMessage(nullptr, kMsgMouseMove, x, -5000, kMkLButton);
    EXPECT_EQ(browser_->scroll(), 0);
    // The release returns the release flag and ends the drag.
    EXPECT_TRUE(browser_->ItemMessage(nullptr, kMsgLButtonUp, x, -5000, 0) & kResultRelease);
    // After the release moves do nothing.
    browser_->ItemMessage(nullptr, kMsgMouseMove, x, 200, 0);
    EXPECT_EQ(browser_->scroll(), 0);
    // Clicking the track below the thumb pages down; keys scroll too.
    browser_->ItemMessage(nullptr, kMsgLButtonDown, x, track.bottom - 2, kMkLButton);
    EXPECT_GT(browser_->scroll(), 0);
    browser_->ItemMessage(nullptr, kMsgKeyDown, 100, 100, kVkEnd);
    EXPECT_EQ(browser_->scroll(), browser_->MaxScroll());
    // A word scrolled out of view cannot be clicked.
    EXPECT_EQ(browser_->ItemMessage(nullptr, kMsgLButtonDown, 500, 100, kMkLButton), 0u);

    int closed = 0;
    // The close box only calls the owner's handler, once per press.
    browser_->set_close_handler([&] { ++closed; });
    const Rect close = browser_->close_rect();
    browser_->ItemMessage(nullptr, kMsgLButtonDown, close.left + 2, close.top + 2, kMkLButton);
    EXPECT_EQ(closed, 1);
}

TEST_F(InfoBrowserTest, HostilePagesLayOutAndPaint) {
    auto surface = Surface::Create(400, 300);
    ASSERT_TRUE(surface);
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"big.page", std::string(10 << 20, 'x')},
        {"words.page",
         [] {
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "w ";
             return s;
         }()},
        {"links.vlh",
         [] {
             std::string s = "<vlh>";
             for (int i = 0; i < 3000; ++i)
                 s += " <H=l" + std::to_string(i) + "=links.vlh>";
             return s;
         }()},
        {"tags.page", "<H= <H=a <T= <C=> <M==> <H=a\x01=b\xff> <br <br><br> > = ="},
        {"binary.page", std::string("\0\xff\x80<H=\0=\0>\n\x7f", 12)},
    };
    for (const auto& [name, text] : pages) {
        Write(program(), name, text);
        browser_->ShowPage(name);
        EXPECT_LE(browser_->words().size(), kMaxPageWords) << name;
        Canvas canvas(*surface);
        // Each of these pages still lays out and paints, and Paint returns 1.
        EXPECT_EQ(browser_->Paint(&canvas, {}), 1) << name;
    }
    // Every word of the link page leads to the same page: clicking one only refreshes.
    browser_->ShowPage("links.vlh");
    const std::size_t entries = browser_->history().size();
    // The link leads to the page already shown, so the click refreshes it and adds no entry.
    ClickWord("l0");
    EXPECT_EQ(browser_->history().size(), entries);
}

} // namespace
} // namespace vellum
