/*
 * Tests the command that opens a project from a URL. SetUp saves a project of length 7250 into a
 * scratch folder and has a local HTTP test server serve that file's text at /projects/show.vpr.
 * The scripted desktop answers the URL prompt, and each test checks whether the root clip took on
 * the downloaded project's length. The fixture makes its desktop and internet session the current
 * ones in SetUp and clears them again in TearDown.
 */
#include "app/internet_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "../platform/http_test_server.h"
#include "../platform/scratch_folder.h"
#include "app/project_commands.h"
#include "platform/internet_session.h"
#include "platform/scripted_desktop.h"
#include "project/clip.h"
#include "vellum/version.h"

namespace vellum {
namespace {

using testing_support::HttpTestServer;
using testing_support::ReadText;
using testing_support::ScopedEnv;
using testing_support::ScratchFolder;

class OpenProjectUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentDesktop(&desktop_);
        SetCurrentInternetSession(&session_);
        Clip saved(nullptr, nullptr, nullptr);
        saved.SetLength(7250);
        ASSERT_TRUE(SaveProjectTo(saved, folder_ / "show.vpr"));
        server_.SetBody("/projects/show.vpr", ReadText(folder_ / "show.vpr"));
    }
    void TearDown() override {
        SetCurrentInternetSession(nullptr);
        SetCurrentDesktop(nullptr);
    }
    ScratchFolder folder_;
    // folder_ is declared first because members are built in declaration order, and this one reads
    // the folder's path.
    ScopedEnv tmpdir_{"TMPDIR", folder_.path()};
    // The URL dialog starts out holding this VELLUM_SITE value, as the first test checks.
    ScopedEnv site_{"VELLUM_SITE", std::string("http://127.0.0.1:1")};
    HttpTestServer server_;
    InternetSession session_{kProductCaption};
    ScriptedDesktop desktop_;
    Clip root_{nullptr, nullptr, nullptr};
};

TEST_F(OpenProjectUrlTest, DownloadsAndOpensTheProject) {
    // The queued text answers the URL prompt with the served project's address. The root's length
    // then changes from its default to the saved 7250.
    desktop_.QueueText(server_.address() + "/projects/show.vpr");
    EXPECT_TRUE(RunProjectCommand(root_, nullptr, kCmdOpenProjectUrl));
    EXPECT_EQ(root_.GetLength(), 7250);
    const std::vector<Question> asked = desktop_.questions();
    ASSERT_FALSE(asked.empty());
    // std::get throws if the first question was not a text entry, so this also checks what kind of
    // dialog was shown.
    const auto& request = std::get<TextEntryRequest>(asked[0].request);
    EXPECT_EQ(request.title, "Open Project URL");
    EXPECT_EQ(request.initial, "http://127.0.0.1:1");
}

TEST_F(OpenProjectUrlTest, ACancelledDialogOrAFailedDownloadDoesNothing) {
    const int length = root_.GetLength();
    // A nullopt answer cancels the dialog, and a path the server does not serve makes the download
    // fail. Both return false and leave the root's length as it was.
    desktop_.QueueText(std::nullopt);
    EXPECT_FALSE(OpenProjectUrl(root_));
    desktop_.QueueText(server_.address() + "/projects/missing.vpr");
    EXPECT_FALSE(OpenProjectUrl(root_));
    EXPECT_EQ(root_.GetLength(), length);
}

} // namespace
} // namespace vellum
