#include "app/headless_make.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../headless_command.h"
#include "../project/project_builder.h"
#include "project/clip.h"
#include "media_probe.h"
#include "project/clip_header.h"
#include "project/clip_model.h"
#include "project/open_media.h"

namespace vellum {
namespace {

using testing_support::FailingCommand;
using testing_support::ProgramRun;
using testing_support::RunProgram;

// 320 x 240 at 15 fps, `length_ms` long: a gradient, and a text clip from
// 0.5 s on.
void SaveProjectOfLength(const std::string& path, int length_ms) {
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetVideoFormat(root, 82));
    root.SetRange(0, length_ms);
    Clip* gradient = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, length_ms);
    gradient->header().track = 1;
    Clip* text = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*text, kClipTypeText));
    ASSERT_TRUE(SetHeaderText(text->header().name, "Made"));
    text->SetRange(500, 1500);
    ASSERT_TRUE(SetHeaderText(root.header().title, "Make test"));
    ASSERT_TRUE(test::SaveToFile(root, path));
}

// The same, 2 s long.
void SaveProject(const std::string& path) {
    SaveProjectOfLength(path, 2000);
}

using MakeCommand = testing_support::HeadlessCommandTest<SaveProject>;

TEST_F(MakeCommand, MakesAMovieOfTheRangeOverAnOldFile) {
    const std::string out = folder_ / "show.webm";
    testing_support::WriteText(out, "old file");
    const ProgramRun run = RunProgram("--make " + project_ + " -o " + out + " --from 0 --to 1");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("100%"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frame 15/15"), std::string::npos) << run.output;
    const test::ProbedFile probed = test::ProbeMedia(out);
    ASSERT_TRUE(probed.ok);
    const test::ProbedStream* video = probed.Find(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(video->packets, 15);
    EXPECT_EQ(probed.Find(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_EQ(probed.tags.count("title") ? probed.tags.at("title") : "", "Make test");
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        ++files;
    EXPECT_EQ(files, 2);
}

TEST_F(MakeCommand, WithoutARangeTheWholeArrangementIsMade) {
    const std::string out = folder_ / "whole.avi";
    const ProgramRun run = RunProgram("--make " + project_ + " -o " + out + " --plugin mediaout");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const test::ProbedFile probed = test::ProbeMedia(out);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Find(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_EQ(probed.Find(AVMEDIA_TYPE_VIDEO)->packets, 30);
}

// Each failure: one line on stderr, a non-zero exit, the old output kept.
TEST_F(MakeCommand, FailuresAreOneClearLine) {
    const std::string kept = folder_ / "kept.mp4";
    testing_support::WriteText(kept, "old file");
    testing_support::WriteText(folder_ / "garbage.vpr", "not a project at all");
    const FailingCommand cases[] = {
        {"--make " + (folder_ / "missing.vpr") + " -o " + kept, 1, "cannot open project"},
        {"--make " + (folder_ / "garbage.vpr") + " -o " + kept, 1, "cannot read project"},
        {"--make " + project_ + " -o " + kept + " --from 1 --to 9", 1, "outside the project"},
        {"--make " + project_ + " -o " + kept + " --from 1 --to 1.05", 1, "shorter than one"},
        {"--make " + project_ + " -o " + kept + " --from 1 --to soon", 1, "take seconds"},
        {"--make " + project_ + " -o " + kept + " --plugin nothing", 1, "no export plug-in"},
        {"--make " + project_ + " -o " + (folder_ / "show.xyz"), 1, "'.xyz'"},
        {"--make " + project_ + " -o " + (folder_ / "no/such/folder.mp4"), 1, "could not start"},
        {"--make " + project_ + " -o " + kept + " --from 1", 2, "--from needs --to"},
        {"--make " + project_, 2, "-o OUT is missing"},
        {"--make -o " + kept, 2, "needs a project"},
    };
    for (const FailingCommand& c : cases)
        testing_support::ExpectOneLineFailure(c);
    EXPECT_EQ(testing_support::ReadText(kept), "old file");
}

TEST(MakeArguments, OrderAndMistakes) {
    MakeRequest request;
    std::string error;
    ASSERT_TRUE(ParseMakeArguments(
        {"p.vpr", "--to", "2", "-o", "x.mp4", "--plugin", "mediaout", "--from", "0.5"}, &request,
        &error));
    EXPECT_EQ(request.project, "p.vpr");
    EXPECT_EQ(request.output, "x.mp4");
    EXPECT_EQ(request.plugin, "mediaout");
    EXPECT_EQ(request.from, "0.5");
    EXPECT_EQ(request.to, "2");
    const std::vector<std::string> bad[] = {
        {},
        {"p.vpr", "-o", "a", "-o", "b"},
        {"p.vpr", "-o"},
        {"p.vpr", "-o", "x", "--extra", "1"},
        {"p.vpr", "-o", "x", "--to", "1"},
    };
    for (const auto& arguments : bad) {
        EXPECT_FALSE(ParseMakeArguments(arguments, &request, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(LowerExtension("a/b.MP4"), ".mp4");
    EXPECT_EQ(LowerExtension("dir.v2/name"), "");
    EXPECT_EQ(LowerExtension("name"), "");
}

// Ctrl-C (or a termination request) in the middle of a long make: the make
// stops, the old output stays as it was and nothing half written is left.
TEST_F(MakeCommand, AnInterruptedMakeLeavesTheOldFileAndNothingElse) {
    const std::string project = folder_ / "long.vpr";
    SaveProjectOfLength(project, 600000); // ten minutes: far longer than the test waits
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
        const std::string out = folder_ / "long.mp4";
        const std::string log = folder_ / "stderr.txt";
        testing_support::WriteText(out, "old file");
        std::filesystem::remove(log);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::FILE* err = std::freopen(log.c_str(), "w", stderr);
            if (!err)
                _exit(99);
            ::execl(VELLUM_PROGRAM, VELLUM_PROGRAM, "--make", project.c_str(), "-o", out.c_str(),
                    static_cast<char*>(nullptr));
            _exit(98);
        }
        // Wait until the make is under way, then interrupt it.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (testing_support::ReadText(log).find("frame") == std::string::npos &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(::kill(child, signal_number), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << testing_support::ReadText(log);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(testing_support::ReadText(log).find("stopped"), std::string::npos)
            << testing_support::ReadText(log);
        EXPECT_EQ(testing_support::ReadText(out), "old file");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"long.mp4", "long.vpr", "show.vpr", "stderr.txt"}));
    }
}

} // namespace
} // namespace vellum
