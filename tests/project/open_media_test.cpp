/*
 * Drives OpenMedia and CreateGenerator through the fake readers and factories. A scripted desktop
 * records every question and replays queued answers, and a local HTTP server serves addresses.
 * SetUp makes that desktop current and empties the workspace media folder, and TearDown restores
 * both, so no stored folder offers a candidate unless a test sets one. The tests check what an
 * opened clip records in its header and variables, and that failures leave it without media. They
 * also check the exact dialogs used to relocate a missing file.
 */
#include "project/open_media.h"

#include <gtest/gtest.h>

#include "../platform/http_test_server.h"
#include "../platform/scratch_folder.h"
#include "project/clip.h"
#include "platform/internet_session.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "project/workspace_settings.h"
#include "project_fakes.h"

namespace vellum {
namespace {

class OpenMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentDesktop(&desktop_);
        saved_folder_ = CurrentWorkspaceSettings().media_folder;
        CurrentWorkspaceSettings().media_folder.clear();
    }
    void TearDown() override {
        CurrentWorkspaceSettings().media_folder = saved_folder_;
        SetCurrentDesktop(nullptr);
    }

    test::ScopedFakes fakes_;
    test::ScratchFolder folder_{"openmedia"};
    ScriptedDesktop desktop_;
    std::string saved_folder_;
    // The last member, so it is destroyed before the desktop and the fakes it was opened with.
    Clip clip_{nullptr};
};

TEST_F(OpenMediaTest, OpenedMediaNamesTheClipAndRegistersItsVariables) {
    const std::string path = folder_.Touch("film.avi");
    ASSERT_TRUE(OpenMedia(clip_, path));
    // The name is the file name alone, while the path is stored whole.
    EXPECT_EQ(HeaderText(clip_.header().name), "film.avi");
    EXPECT_EQ(HeaderText(clip_.header().media_path), path);
    EXPECT_EQ(clip_.header().picture_read, kPictureReadMark);
    EXPECT_EQ(clip_.frame_rect(), (Rect{0, 0, 32, 24}));
    // Opening commits the header, so the clip is not dirty and the committed copy already holds
    // the picture mark.
    EXPECT_FALSE(clip_.dirty());
    EXPECT_TRUE(clip_.committed().picture_read == kPictureReadMark);
    // Rectangles, the clip variables heading, the mapper, the opacity.
    const int expected[] = {422, 45, 46, 47, 48, 423, 49, 50, 51, 52, 425, 231, 554};
    ASSERT_EQ(clip_.variables().count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < clip_.variables().count(); ++i)
        EXPECT_EQ(clip_.variables().at(i)->id(), expected[i]) << i;
    EXPECT_TRUE(desktop_.questions().empty());
}

TEST_F(OpenMediaTest, SoundHasNoPictureToRead) {
    ASSERT_TRUE(OpenMedia(clip_, folder_.Touch("music.wav")));
    EXPECT_EQ(clip_.frame_surface(), nullptr);
    EXPECT_EQ(clip_.header().picture_read, 0);
    // The variable with id 231 is registered for sound as well.
    EXPECT_NE(clip_.variables().find_by_id(231), nullptr);
}

TEST_F(OpenMediaTest, FailuresLeaveTheClipEmpty) {
    EXPECT_FALSE(OpenMedia(clip_, folder_.Touch("unknown.xyz"))); // no reader opens it
    EXPECT_FALSE(OpenMedia(clip_, folder_.Touch("bad.png")));     // first picture unreadable
    // The two failed opens leave no media, no path and no variables behind.
    EXPECT_EQ(clip_.media(), nullptr);
    EXPECT_EQ(HeaderText(clip_.header().media_path), "");
    EXPECT_EQ(clip_.variables().count(), 0);
    // This test installs no internet session, and the open fails without asking anything.
    EXPECT_FALSE(OpenMedia(clip_, "http://example.org/film.avi"));
    EXPECT_TRUE(desktop_.questions().empty());
}

// A media address is downloaded into the private temporary folder and the
// download is opened; a failed download opens nothing and asks nothing.
TEST_F(OpenMediaTest, AddressesAreDownloadedFirst) {
    test::ScratchFolder tmp{"openmedia-tmp"};
    // TMPDIR points at a scratch folder, and the expected path is UserTempFolder plus the file
    // name taken from the address.
    testing_support::ScopedEnv tmpdir("TMPDIR", tmp.path());
    testing_support::HttpTestServer server;
    server.SetBody("/media/film.avi", "any bytes: the fake reader opens every .avi");
    InternetSession session("Vellum V2.28");
    SetCurrentInternetSession(&session);
    ASSERT_TRUE(OpenMedia(clip_, server.address() + "/media/film.avi"));
    EXPECT_EQ(HeaderText(clip_.header().media_path), UserTempFolder() + "film.avi");
    EXPECT_EQ(HeaderText(clip_.header().name), "film.avi");

    Clip other{nullptr};
    EXPECT_FALSE(OpenMedia(other, server.address() + "/media/missing.avi"));
    // An address ending in a slash names no file and fails like a missing one.
    EXPECT_FALSE(OpenMedia(other, server.address() + "/media/"));
    SetCurrentInternetSession(nullptr);
    EXPECT_EQ(other.media(), nullptr);
    EXPECT_TRUE(desktop_.questions().empty());
}

TEST_F(OpenMediaTest, PathTooLongToStoreIsRefusedWithAMessage) {
    std::string deep = "d";
    // Adds "/d" until the folder path and deep together reach 262 bytes. For a 40-byte folder,
    // deep grows to 223 bytes and the touched path to 273, past kMaxMediaPathBytes.
    while (folder_.path().size() + deep.size() < 262)
        deep += "/d";
    const std::string path = folder_.Touch(deep + "/film.avi");
    ASSERT_GT(path.size(), kMaxMediaPathBytes);
    EXPECT_FALSE(OpenMedia(clip_, path));
    EXPECT_EQ(clip_.media(), nullptr);
    ASSERT_EQ(desktop_.questions().size(), 1u);
    EXPECT_EQ(desktop_.questions()[0].caption, "Error");
    // The single message is captioned Error and quotes the refused path.
    EXPECT_NE(desktop_.questions()[0].text.find(path), std::string::npos);
}

TEST_F(OpenMediaTest, MissingFileFoundInTheMediaFolderIsOfferedFirst) {
    const std::string stored = folder_.path() + "/old/song.wav";
    const std::string candidate = folder_.Touch("new/song.wav");
    CurrentWorkspaceSettings().media_folder = folder_.path() + "/new";

    // The stored file does not exist, but song.wav sits in the media folder, and answering Yes
    // loads that one in its place.
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(OpenMedia(clip_, stored));
    EXPECT_EQ(HeaderText(clip_.header().media_path), candidate);
    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Question");
    EXPECT_EQ(questions[0].text,
              "Do you want to load \n \"" + candidate + "\"\n  Instead of \n " + stored);
}

TEST_F(OpenMediaTest, LocatingAMissingFile) {
    const std::string stored = folder_.path() + "/gone/song.wav";
    const std::string chosen = folder_.Touch("elsewhere/other.wav");

    // No: nothing opens and no dialog.
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    EXPECT_FALSE(OpenMedia(clip_, stored));
    // Yes, then a cancelled dialog.
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    desktop_.QueueFile("");
    EXPECT_FALSE(OpenMedia(clip_, stored));
    // Yes and a file: it opens, and its folder is the one used next time.
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    desktop_.QueueFile(chosen);
    ASSERT_TRUE(OpenMedia(clip_, stored));
    EXPECT_EQ(HeaderText(clip_.header().media_path), chosen);
    EXPECT_EQ(HeaderText(clip_.header().name), "other.wav");
    EXPECT_EQ(CurrentWorkspaceSettings().media_folder, folder_.path() + "/elsewhere/");

    const auto questions = desktop_.questions();
    // There are five questions: the locate question for each of the three calls, plus a file
    // dialog for each Yes. Index 2 is therefore the first, cancelled dialog.
    ASSERT_EQ(questions.size(), 5u);
    EXPECT_EQ(questions[0].text, "\"" + stored + "\"\n\nDo you want to locate this file?");
    EXPECT_EQ(questions[2].kind, QuestionKind::OpenFile);
    EXPECT_EQ(questions[2].caption, "Import Video Clip/Picture");
    const auto& dialog = std::get<FileDialogRequest>(questions[2].request);
    ASSERT_EQ(dialog.filters.size(), 1u);
    EXPECT_EQ(dialog.filters[0].pattern, kMediaFileFilter);
}

TEST_F(OpenMediaTest, GeneratorsComeFromTheirFactory) {
    EXPECT_FALSE(CreateGenerator(clip_, 999));
    ASSERT_TRUE(CreateGenerator(clip_, kClipTypeGradient));
    UIControl* generator = clip_.generator();
    ASSERT_NE(generator, nullptr);
    // A clip that already has a generator keeps it, and the call still succeeds even for a
    // different type.
    EXPECT_TRUE(CreateGenerator(clip_, kClipTypeText)); // already has one
    EXPECT_EQ(clip_.generator(), generator);

    // With no factories installed, nothing can make a generator. ScopedFakes restores the
    // factories when the test ends.
    SetEffectFactories({});
    Clip other(nullptr);
    EXPECT_FALSE(CreateGenerator(other, kClipTypeText));
}

} // namespace
} // namespace vellum
