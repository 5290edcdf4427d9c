/*
 * Tests the project commands against a scripted desktop that records every question and plays back
 * answers queued before each call. Covered are the extension rule for project paths, the
 * save-changes and apply prompts, Save, Save As and Open round trips, failed saves, revert, new
 * project, example projects and the menu dispatch. The fixture makes the scripted desktop current
 * for each test and clears it afterwards, so any command that asks the user takes the next queued
 * answer or file name. The root clip belongs to a workspace built with no collaborators, and
 * AddWork gives it one picture clip in a scratch folder.
 */
#include "app/project_commands.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "project/workspace_settings.h"
#include "../project/project_builder.h"

namespace vellum {
namespace {

// Reads the whole file as bytes. A file that does not exist gives an empty string, which is how
// the save tests tell whether anything was written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only the last part of the path, after the final slash or backslash, is examined. So the dot in
// the folder "b.c" or "x.y" is not taken as an extension. Of "song.tar.gz" only ".gz" is replaced,
// a trailing dot just gets "vpr", and an empty path becomes ".vpr" alone.
TEST(EnsureProjectExtension, ReplacesOrAppendsInTheLastPartOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/home/a/b.c/song", "/home/a/b.c/song.vpr"},
        {"/home/a/song.txt", "/home/a/song.vpr"},
        {"/home/a/song.vpr", "/home/a/song.vpr"},
        {"/home/a/song.tar.gz", "/home/a/song.tar.vpr"},
        {"C:\\x.y\\song", "C:\\x.y\\song.vpr"},
        {"c:song", "c:song.vpr"},
        {"song.", "song.vpr"},
        {"", ".vpr"},
    };
    // The input is streamed into the failure message so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(EnsureProjectExtension(c.in), c.out) << c.in;
}

class ProjectCommandsTest : public ::testing::Test {
protected:
    // TearDown puts the current desktop back to null because desktop_ dies with the fixture and
    // later tests must not reach it.
    void SetUp() override { SetCurrentDesktop(&desktop_); }
    void TearDown() override { SetCurrentDesktop(nullptr); }

    // A root with one clip, applied: something worth asking about.
    void AddWork() {
        test::AddMedia(root_, folder_, "still.png", 0, 1000);
        root_.Apply();
    }
    // Joined with a forward slash. The expected paths below are built the same way, so they match
    // only if the commands keep the path text as it was given.
    std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }

    test::ScopedFakes fakes_;
    // Everything the tests save lands here; the failed-save test counts this folder's entries.
    test::ScratchFolder folder_{"commands"};
    ScriptedDesktop desktop_;
    Workspace workspace_{nullptr, nullptr, nullptr};
    // A reference into workspace_, valid only because workspace_ is declared, and so constructed,
    // before it.
    Clip& root_ = workspace_.root();
};

// SaveChangesPrompt returns false only when the command should be abandoned, that is on Cancel or
// on a cancelled Save As. No, and Yes with a successful save, return true.
TEST_F(ProjectCommandsTest, SaveChangesPromptOnlyWithWorkAndHonoursEveryAnswer) {
    EXPECT_TRUE(SaveChangesPrompt(root_)); // an empty arrangement asks nothing
    EXPECT_TRUE(desktop_.questions().empty());

    AddWork();
    // Answers are taken in queue order, one for each question asked.
    desktop_.QueueMessageAnswer(MessageAnswer::Cancel);
    EXPECT_FALSE(SaveChangesPrompt(root_));
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    EXPECT_TRUE(SaveChangesPrompt(root_));
    // Exactly two questions: neither Cancel nor No led to any further dialog.
    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].caption, "Question");
    // "Unknown" stands in the question while the project has no path yet.
    EXPECT_EQ(questions[0].text, "Save Current Project ?\n\n\"Unknown\"");
    const auto& box = std::get<MessageBoxRequest>(questions[0].request);
    EXPECT_EQ(box.buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(box.kind, MessageKind::Question);

    // Yes without a path: Save As; its dialog cancelled cancels the command.
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    desktop_.QueueFile("");
    EXPECT_FALSE(SaveChangesPrompt(root_));
    // Yes, and a name without extension: saved under name.vpr, which the
    // project now carries.
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    desktop_.QueueFile(Path("mine"));
    EXPECT_TRUE(SaveChangesPrompt(root_));
    // The chosen name went through EnsureProjectExtension. The project path keeps the whole
    // result, while the header name keeps only its last part.
    EXPECT_EQ(ProjectPath(root_), Path("mine.vpr"));
    EXPECT_EQ(HeaderText(root_.header().name), "mine.vpr");
    EXPECT_FALSE(ReadFile(Path("mine.vpr")).empty());

    // With a path the question names it and Yes saves there.
    desktop_.ClearRecords();
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    // No file is queued here: once the project has a path, Yes saves in place without a Save As
    // dialog.
    EXPECT_TRUE(SaveChangesPrompt(root_));
    EXPECT_EQ(desktop_.questions()[0].text,
              "Save Current Project ?\n\n\"" + Path("mine.vpr") + "\"");
}

// ConfirmApply asks only while the root is dirty. No returns false and leaves the changes pending;
// Yes applies them and returns true.
TEST_F(ProjectCommandsTest, ConfirmApplyAsksOnlyWithPendingChanges) {
    root_.Apply();
    EXPECT_TRUE(ConfirmApply(root_));
    EXPECT_TRUE(desktop_.questions().empty());

    root_.HandleResult(kResultChanged); // an edit marks the root
    ASSERT_TRUE(root_.dirty());
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    EXPECT_FALSE(ConfirmApply(root_));
    EXPECT_TRUE(root_.dirty());
    desktop_.QueueMessageAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(ConfirmApply(root_));
    EXPECT_FALSE(root_.dirty());
    EXPECT_EQ(desktop_.questions()[0].text,
              "Do you want to apply (commit to) all changes made, in order to preceed?");
}

TEST_F(ProjectCommandsTest, SaveAsThenSaveThenOpenRestoresTheStoredPath) {
    AddWork();
    EXPECT_FALSE(SaveProject(root_)); // never saved: nothing happens
    EXPECT_TRUE(desktop_.questions().empty());

    // ".txt" is replaced, so the project lands at first.vpr, as the next lines check.
    desktop_.QueueFile(Path("first.txt"));
    ASSERT_TRUE(SaveProjectAs(root_));
    const std::string first = Path("first.vpr");
    EXPECT_EQ(ProjectPath(root_), first);
    const auto asked = desktop_.questions();
    // back() is the last request recorded, which is the Save As dialog.
    const auto& dialog = std::get<FileDialogRequest>(asked.back().request);
    EXPECT_EQ(dialog.title, "Save As");
    EXPECT_EQ(dialog.filters[0].pattern, "*.vpr");

    // Changed after Save As so that the reopened project proves the plain Save wrote it.
    root_.clip(0)->header().track = 3;
    ASSERT_TRUE(SaveProject(root_));

    // The file came from elsewhere: loading takes the path stored in it.
    std::filesystem::copy_file(first, Path("copy.vpr"));
    // A separate clip, so the values checked below can only have come from the file.
    Clip other(nullptr, nullptr, nullptr);
    // Given without an extension, the name opens copy.vpr: opening applies the same extension
    // rule.
    desktop_.QueueFile(Path("copy"));
    ASSERT_TRUE(OpenProject(other));
    EXPECT_EQ(ProjectPath(other), first);
    ASSERT_EQ(other.clip_count(), 1);
    EXPECT_EQ(other.clip(0)->header().track, 3);
    const auto history = desktop_.cursor_history();
    ASSERT_GE(history.size(), 2u);
    // The open ends with Wait followed by Arrow as its last two cursor changes, so the pointer is
    // given back after loading.
    EXPECT_EQ(history[history.size() - 2], CursorShape::Wait);
    EXPECT_EQ(history.back(), CursorShape::Arrow);
}

TEST_F(ProjectCommandsTest, AFailedSaveLeavesTheOldFileAndSaysSo) {
    AddWork();
    const std::string path = Path("keep.vpr");
    // SaveProjectTo writes to the given path and makes it the project path, which the failed save
    // below must keep.
    ASSERT_TRUE(SaveProjectTo(root_, path));
    const std::string before = ReadFile(path);

    // A record in the middle of the project cannot be written.
    root_.clip(0)->header().track = 5;
    // The effect record is made to fail its save, so the write stops part way through the project.
    test::AddVideoEffect(*root_.clip(0), 28)->fail_save = true;
    EXPECT_FALSE(SaveProject(root_));
    // The file on disk is byte for byte what the first save wrote. With the count below, this
    // shows a failed save leaves the folder as it found it.
    EXPECT_EQ(ReadFile(path), before);
    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Error");
    // The error names the file that could not be saved.
    EXPECT_NE(questions[0].text.find(path), std::string::npos);
    EXPECT_EQ(ProjectPath(root_), path);
    // Nothing was left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        ++files;
    EXPECT_EQ(files, 2); // the project and the picture
}

TEST_F(ProjectCommandsTest, AFailedSaveAsKeepsTheProjectWhereItWas) {
    AddWork();
    ASSERT_TRUE(SaveProjectTo(root_, Path("here.vpr")));
    const std::string nowhere = Path("missing-folder/there.vpr");
    // The folder does not exist, so the write fails and the project stays at here.vpr.
    EXPECT_FALSE(SaveProjectTo(root_, nowhere));
    EXPECT_EQ(ProjectPath(root_), Path("here.vpr"));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_EQ(desktop_.questions().back().caption, "Error");

    // A path the header cannot hold is refused before anything is written.
    const std::string long_path = Path(std::string(300, 'x') + ".vpr");
    EXPECT_FALSE(SaveProjectTo(root_, long_path));
    EXPECT_EQ(ProjectPath(root_), Path("here.vpr"));
}

TEST_F(ProjectCommandsTest, RevertToSaved) {
    AddWork();
    EXPECT_FALSE(RevertToSaved(root_)); // never saved: does nothing
    EXPECT_EQ(root_.clip_count(), 1);
    EXPECT_TRUE(desktop_.questions().empty());

    ASSERT_TRUE(SaveProjectTo(root_, Path("saved.vpr")));
    // Added after the save: reverting rereads the file, so this clip goes and one clip remains.
    test::AddMedia(root_, folder_, "later.png", 0, 1000);
    ASSERT_EQ(root_.clip_count(), 2);
    EXPECT_TRUE(RevertToSaved(root_));
    EXPECT_EQ(root_.clip_count(), 1);
    EXPECT_TRUE(desktop_.questions().empty()); // no confirmation
}

TEST_F(ProjectCommandsTest, NewProjectAsksThenStartsOver) {
    AddWork();
    // Cancel answers the save-changes question; NewProject returns false and the arrangement is
    // untouched.
    desktop_.QueueMessageAnswer(MessageAnswer::Cancel);
    EXPECT_FALSE(NewProject(root_));
    EXPECT_EQ(root_.clip_count(), 1);

    // A non-default format, so the reset to kDefaultVideoFormatId can be seen.
    SetVideoFormat(root_, 85);
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    // No means start over without saving. The root then has no clips, length 10000, the default
    // format, a frame 320 wide and nothing pending.
    EXPECT_TRUE(NewProject(root_));
    EXPECT_EQ(root_.clip_count(), 0);
    EXPECT_EQ(root_.GetLength(), 10000);
    EXPECT_EQ(root_.header().video_format, kDefaultVideoFormatId);
    EXPECT_EQ(root_.frame_rect().width(), 320);
    EXPECT_FALSE(root_.dirty());
}

TEST_F(ProjectCommandsTest, ExampleProjectsStartInTheLanguageFolder) {
    const std::string program = folder_.path() + "/program/";
    // Ends in a slash, and the dialog's folder is expected to be exactly this text with "samps/"
    // appended.
    SetProgramFolderForTesting(program);
    desktop_.QueueFile("");
    // The dialog is cancelled, so nothing loads and the command returns false.
    EXPECT_FALSE(LoadExampleProject(root_));
    // Reset before the checks, so that a failing check cannot leave later tests with this scratch
    // program folder.
    SetProgramFolderForTesting("");
    const auto asked = desktop_.questions();
    const auto& dialog = std::get<FileDialogRequest>(asked.back().request);
    EXPECT_EQ(dialog.title, "Load Example Project");
    // Where the build puts the examples, whatever the language.
    EXPECT_EQ(dialog.initial_folder, program + "samps/");
}

TEST_F(ProjectCommandsTest, MenuDispatchRunsProjectCommands) {
    AddWork();
    // Answers the save-changes question that the new-project command asks, because AddWork left
    // work behind.
    desktop_.QueueMessageAnswer(MessageAnswer::No);
    EXPECT_EQ(workspace_.MenuCommand(nullptr, kCmdNewProject), kResultHandled);
    EXPECT_EQ(root_.clip_count(), 0);
    // Revert with no saved path does nothing, and the dispatch returns 0, as it also does for an
    // id it does not know.
    EXPECT_EQ(workspace_.MenuCommand(nullptr, kCmdRevertToSaved), 0u);
    EXPECT_EQ(workspace_.MenuCommand(nullptr, 12345), 0u);
}

} // namespace
} // namespace vellum
