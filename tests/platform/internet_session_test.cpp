/*
 * Tests InternetSession downloads against a local HttpTestServer, and the free functions that
 * build site addresses and download names, fetch media and check the version. Each fixture test
 * owns a server, a scratch folder and a session with short timeouts. The checks look at the files
 * written, the connections and requests the server recorded, and how often the session opened. The
 * version tests run CheckVersion against a ScriptedDesktop and inspect the questions asked, the
 * links opened and the cursor changes. DownloadMediaUrl works through a session registered with
 * SetCurrentInternetSession, which the test clears again before that session goes away.
 */
#include "platform/internet_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "http_test_server.h"
#include "scratch_folder.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "vellum/version.h"

namespace vellum {
namespace {

using testing_support::HttpTestServer;
using testing_support::ReadText;
using testing_support::ScopedEnv;
using testing_support::ScratchFolder;
using testing_support::WriteText;

// Short bounds so that the failing cases end quickly.
InternetTimeouts QuickTimeouts() {
    InternetTimeouts t;
    // Connect 2 s, stall 1 s, total 5 s. The total stays under the 10-second bound that
    // AFailedFetchKeepsTheLocalCopy puts on each failing case.
    t.connect_ms = 2000;
    t.stall_ms = 1000;
    t.total_ms = 5000;
    return t;
}

class InternetSessionTest : public ::testing::Test {
protected:
    // The timeouts are set in the constructor, before any Fetch, so the first connection already
    // uses them.
    InternetSessionTest() : session_(kProductCaption) { session_.set_timeouts(QuickTimeouts()); }
    // server_ and folder_ are declared before session_, so they are built before the session and
    // destroyed after it.
    HttpTestServer server_;
    ScratchFolder folder_;
    InternetSession session_;
};

TEST_F(InternetSessionTest, FetchesFromTheServerThroughOneSessionAndOneConnection) {
    server_.SetBody("/a.txt", "first file");
    server_.SetBody("/b.txt", std::string(5000, 'b'));
    // The session opens only on its first Fetch, not at construction.
    EXPECT_FALSE(session_.is_open());
    std::string error;
    ASSERT_TRUE(session_.Fetch(server_.address() + "/a.txt", folder_ / "a.txt", &error)) << error;
    ASSERT_TRUE(session_.Fetch(server_.address() + "/b.txt", folder_ / "b.txt", &error)) << error;
    EXPECT_EQ(ReadText(folder_ / "a.txt"), "first file");
    EXPECT_EQ(ReadText(folder_ / "b.txt"), std::string(5000, 'b'));
    // Both fetches share one session opening and one server connection, so the connection is
    // reused between requests.
    EXPECT_EQ(session_.open_count(), 1);
    EXPECT_EQ(server_.connections(), 1);

    const std::vector<std::string> requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The User-Agent header is the caption followed by " (professional)".
    EXPECT_NE(requests[0].find(std::string("User-Agent: ") + kProductCaption + " (professional)"),
              std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("Cache-Control: no-cache"), std::string::npos) << requests[0];
}

// Whatever goes wrong, the copy a caller falls back on stays as it was and
// no half-written file is left beside it.
TEST_F(InternetSessionTest, AFailedFetchKeepsTheLocalCopy) {
    // A kCut reply with "partial", an error page with status 404, and a kSilent reply that never
    // sends anything. Each must count as a failure, not as a file.
    server_.Set("/cut", {HttpTestServer::Kind::kCut, 200, "partial"});
    server_.SetBody("/missing", "<html>error page</html>", 404);
    server_.Set("/silent", {HttpTestServer::Kind::kSilent, 200, ""});
    struct Case {
        std::string url;
    };
    const Case cases[] = {
        {server_.address() + "/cut"},
        {server_.address() + "/missing"},
        {server_.address() + "/silent"},
        {"http://127.0.0.1:1/closed-port"},
        {"file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        const std::string local = folder_ / "keep.vlm";
        // The old copy is rewritten for every case, so each case starts from the same file.
        WriteText(local, "old copy");
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(session_.Fetch(c.url, local, &error)) << c.url;
        // A case that hangs must end on the session's timeouts, well inside 10 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.url;
        EXPECT_FALSE(error.empty()) << c.url;
        EXPECT_EQ(ReadText(local), "old copy") << c.url;
        // Only keep.vlm may remain: no temporary or partial download sits beside it.
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            ++files;
        EXPECT_EQ(files, 1u) << c.url;
    }
}

TEST_F(InternetSessionTest, AFolderIsNeverAFetchTarget) {
    server_.SetBody("/x", "x");
    std::filesystem::create_directory(folder_ / "dir");
    // The target is an existing folder; the fetch must fail and leave the folder in place.
    EXPECT_FALSE(session_.Fetch(server_.address() + "/x", folder_ / "dir"));
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "dir"));
}

TEST(InternetSite, TheSiteComesFromTheEnvironment) {
    {
        ScopedEnv site("VELLUM_SITE", "http://127.0.0.1:8080/");
        // The trailing slash of the variable is dropped.
        EXPECT_EQ(SiteAddress(), "http://127.0.0.1:8080");
        // MemberUrl appends /vellum/member/ and turns the backslash in "sub\\m.vlm" into a slash.
        EXPECT_EQ(MemberUrl("sub\\m.vlm"), "http://127.0.0.1:8080/vellum/member/sub/m.vlm");
    }
    // std::nullopt unsets the variable, so the built-in default address applies.
    ScopedEnv unset("VELLUM_SITE", std::nullopt);
    EXPECT_EQ(SiteAddress(), kDefaultSiteAddress);
}

TEST(InternetSite, DownloadNamesStayPlainFileNames) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The name is the text after the last slash or backslash. A trailing slash, "." and ".." give
    // no name, so a download cannot name a folder. The scheme is matched without regard to case.
    const Case cases[] = {
        {"http://host/media/clip.avi", "clip.avi"},
        {"ftp://host/a\\b.wav", "b.wav"},
        {"HTTP://host/x/", ""},
        {"http://host/..", ""},
        {"http://host/.", ""},
        {"http://host:80", "80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlFileName(c.url), c.name) << c.url;
    // Only http and ftp URLs, in any case, count as downloads; file URLs and plain paths do not.
    EXPECT_TRUE(IsDownloadUrl("HTTP://x/y"));
    EXPECT_TRUE(IsDownloadUrl("ftp://x/y"));
    EXPECT_FALSE(IsDownloadUrl("file:///x"));
    EXPECT_FALSE(IsDownloadUrl("/home/x.avi"));
}

TEST(InternetSite, DownloadedMediaLandsInThePrivateTemporaryFolder) {
    ScratchFolder tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    HttpTestServer server;
    server.SetBody("/media/tone.wav", "RIFF....");
    InternetSession session(kProductCaption);
    // The session is registered only around the call and cleared at once, so the global never
    // refers to it after it is destroyed.
    SetCurrentInternetSession(&session);
    const std::string path = DownloadMediaUrl(server.address() + "/media/tone.wav");
    SetCurrentInternetSession(nullptr);
    // The file is saved in the user temp folder, which lives under the scratch TMPDIR, under its
    // URL file name.
    EXPECT_EQ(path, UserTempFolder() + "tone.wav");
    EXPECT_EQ(ReadText(path), "RIFF....");
    // With no current session the download returns an empty path.
    EXPECT_EQ(DownloadMediaUrl(server.address() + "/media/tone.wav"), "") << "no session";
}

struct VersionCase {
    const char* name;
    // An empty file selects a kSilent reply in TellsTheUserWhatTheSiteHas.
    std::string file; // empty: the server never answers
    VersionCheck outcome;
};

// Cases print by name, not as bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionCheckTest : public ::testing::TestWithParam<VersionCase> {};

// The six cases together imply a running version of 2.28. big is compared first and small only
// when big is equal, so 1.99 counts as up to date while 2.29 and 3 count as newer.
TEST_P(VersionCheckTest, TellsTheUserWhatTheSiteHas) {
    const VersionCase& c = GetParam();
    ScratchFolder tmp;
    // TMPDIR points at a scratch folder, so the shortcut file written in the newer case does not
    // touch the real temp folder.
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    HttpTestServer server;
    if (c.file.empty())
        server.Set("/vellum/member/version.ini", {HttpTestServer::Kind::kSilent, 200, ""});
    else
        server.SetBody("/vellum/member/version.ini", c.file);
    // CheckVersion reads version.ini from the site that VELLUM_SITE names.
    ScopedEnv site("VELLUM_SITE", server.address());
    InternetSession session(kProductCaption);
    session.set_timeouts(QuickTimeouts());
    ScriptedDesktop desktop;

    EXPECT_EQ(CheckVersion(&session, desktop), c.outcome);

    const std::vector<Question> questions = desktop.questions();
    switch (c.outcome) {
    // With no answer the user is not asked anything and nothing is opened.
    case VersionCheck::kNoAnswer:
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(desktop.opened().empty());
        break;
    case VersionCheck::kUpToDate:
        ASSERT_EQ(questions.size(), 1u);
        // Up to date means one question whose caption and text are the same string.
        EXPECT_EQ(questions[0].caption, StringById(587));
        EXPECT_EQ(questions[0].text, StringById(587));
        EXPECT_TRUE(desktop.opened().empty());
        break;
    case VersionCheck::kNewer:
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].caption, StringById(584));
        ASSERT_EQ(desktop.opened().size(), 1u);
        // A newer version opens a mailto: link and writes an internet shortcut file to the user
        // temp folder.
        EXPECT_EQ(desktop.opened()[0].rfind("mailto:", 0), 0u);
        EXPECT_NE(ReadText(UserTempFolder() + StringById(189) + ".url")
                      .find("[InternetShortcut]\nURL=mailto:"),
                  std::string::npos);
        break;
    }
    // Whatever the outcome, the cursor turns to Wait once and back to Arrow once.
    const std::vector<CursorShape> cursors = desktop.cursor_history();
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[0], CursorShape::Wait);
    EXPECT_EQ(cursors[1], CursorShape::Arrow);
}

// The name field of each case becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCheckTest,
    ::testing::Values(VersionCase{"Same", "[Version]\nbig=2\nsmall=28\n", VersionCheck::kUpToDate},
                      VersionCase{"Older", "[Version]\nbig=1\nsmall=99\n", VersionCheck::kUpToDate},
                      VersionCase{"NextMinor", "[Version]\nbig=2\nsmall=29\n", VersionCheck::kNewer},
                      VersionCase{"NextMajor", "[Version]\nbig=3\n", VersionCheck::kNewer},
                      VersionCase{"NoBigKey", "[Version]\nsmall=50\n", VersionCheck::kNoAnswer},
                      VersionCase{"ServerSilent", "", VersionCheck::kNoAnswer}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(VersionCheckWithoutSession, ShowsNothing) {
    ScriptedDesktop desktop;
    // Without a session the check ends at once, and the user is not asked anything.
    EXPECT_EQ(CheckVersion(nullptr, desktop), VersionCheck::kNoAnswer);
    EXPECT_TRUE(desktop.questions().empty());
}

} // namespace
} // namespace vellum
