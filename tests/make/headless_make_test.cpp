#include "app/headless_make.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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

// The media plug-in writes its format's extension whatever name it is given;
// the command reports the file it wrote, not the name it was given.
TEST_F(MakeCommand, ReportsTheFileActuallyWritten) {
    const std::string given = folder_ / "q.txt";
    const ProgramRun run =
        RunProgram("--make " + project_ + " -o " + given + " --plugin mediaout --from 0 --to 1");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The format is the saved choice of the options (MP4 unless changed).
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        if (entry.path().stem() == "q")
            made.push_back(entry.path().string());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0], given);
    EXPECT_NE(run.output.find("made " + made[0] + "\n"), std::string::npos) << run.output;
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

// A gradient with a sound from tone.wav beside the project, 1 s.
void SaveProjectWithSound(const std::string& path) {
    const std::string sound = std::filesystem::path(path).parent_path() / "tone.wav";
    testing_support::WriteToneWave(sound, 1000);
    Clip root(nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetVideoFormat(root, 82));
    root.SetRange(0, 1000);
    Clip* gradient = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(CreateGenerator(*gradient, kClipTypeGradient));
    gradient->SetRange(0, 1000);
    Clip* tone = root.AppendClip(std::make_unique<Clip>(nullptr));
    ASSERT_TRUE(OpenMedia(*tone, sound));
    tone->SetRange(0, 1000);
    ASSERT_TRUE(test::SaveToFile(root, path));
}

using MakeOverInput = testing_support::HeadlessCommandTest<SaveProjectWithSound>;

// An output that is the project or a media file it reads, by name or through
// a link, is refused before anything is written; both stay as they were.
TEST_F(MakeOverInput, IsRefusedAndTheInputsStay) {
    const std::string sound = folder_ / "tone.wav";
    const std::string project_bytes = testing_support::ReadText(project_);
    const std::string sound_bytes = testing_support::ReadText(sound);
    std::filesystem::create_symlink(sound, folder_ / "link.wav");
    std::filesystem::create_hard_link(project_, folder_ / "hard.mp4");
    const struct {
        std::string output;
        std::string says;
    } cases[] = {
        {project_, "is the project file itself"},
        {folder_ / "hard.mp4", "is the project file itself"},
        {sound, "is the media file '" + sound + "'"},
        {folder_ / "link.wav", "the project uses"},
    };
    for (const auto& c : cases) {
        testing_support::ExpectOneLineFailure(
            {"--make " + project_ + " -o " + c.output + " --plugin mediaout", 1, c.says.c_str()});
        EXPECT_EQ(testing_support::ReadText(project_), project_bytes) << c.output;
        EXPECT_EQ(testing_support::ReadText(sound), sound_bytes) << c.output;
    }
    // The media plug-in writes its own format's extension beside a name it
    // does not know: that file is checked too.
    // (Its format is the saved choice of its options, MP4 unless changed.)
    for (const char* extension : {".mp4", ".webm", ".avi", ".wav", ".png"})
        std::filesystem::create_symlink(sound, folder_ / ("planned" + std::string(extension)));
    testing_support::ExpectOneLineFailure({"--make " + project_ + " -o " + (folder_ / "planned.txt") +
                                               " --plugin mediaout",
                                           1, "the project uses"});
    EXPECT_EQ(testing_support::ReadText(sound), sound_bytes);
    // A new name beside them is made as usual.
    const ProgramRun run = RunProgram("--make " + project_ + " -o " + (folder_ / "new.wav"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
}

// A sound the project names but that is gone: the error names the file.
TEST_F(MakeOverInput, AMissingMediaFileIsNamed) {
    const std::string sound = folder_ / "tone.wav";
    std::filesystem::remove(sound);
    testing_support::ExpectOneLineFailure(
        {"--make " + project_ + " -o " + (folder_ / "out.wav"), 1, sound});
}

// A sound whose WAVE header no mixer can take (here: no channels) is refused
// when the project loads, naming the file, instead of being made as silence.
TEST_F(MakeOverInput, ASoundThatCannotBeMixedIsRefusedByName) {
    const std::string sound = folder_ / "tone.wav";
    std::string bytes = testing_support::ReadText(sound);
    bytes[22] = 0; // the channel count
    bytes[23] = 0;
    testing_support::WriteText(sound, bytes);
    testing_support::ExpectOneLineFailure(
        {"--make " + project_ + " -o " + (folder_ / "out.wav"), 1, sound});
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.wav"));
}

// A small tmpfs mounted on a folder for one test, unmounted at its end.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* size, unsigned long flags = 0)
        : folder_(folder) {
        std::filesystem::create_directory(folder_);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Writes a file that takes every block left.
    void Fill(const std::string& name) const {
        std::FILE* f = std::fopen((folder_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0)
            ;
        std::fclose(f);
    }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

// Failures whose cause the system knows say it: the folder, the disk, the
// name, the kind of file given as the project, a time that cannot be.
TEST_F(MakeCommand, FailuresSayWhy) {
    const std::string kept = folder_ / "kept.mp4";
    testing_support::WriteText(kept, "old file");
    const std::string long_name = folder_ / (std::string(300, 'n') + ".mp4");
    const FailingCommand cases[] = {
        {"--make " + project_ + " -o " + (folder_ / "no/such/folder.mp4"), 1,
         "could not start writing '" + (folder_ / "no/such/folder.mp4") +
             "': No such file or directory"},
        {"--make " + project_ + " -o " + long_name, 1, "File name too long"},
        {"--make " + folder_.path() + " -o " + kept, 1, "it is a folder, not a project file"},
        {"--make " + project_ + " -o " + kept + " --from -1 --to 1", 1, "not negative: '-1'"},
        {"--make " + project_ + " -o " + kept + " --from 0 --to -2", 1, "not negative: '-2'"},
    };
    for (const FailingCommand& c : cases)
        testing_support::ExpectOneLineFailure(c);
    EXPECT_EQ(testing_support::ReadText(kept), "old file");

    const SmallDisk read_only(folder_ / "ro", "64k", MS_RDONLY);
    if (!read_only.mounted())
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (" << read_only.why() << ")";
    testing_support::ExpectOneLineFailure({"--make " + project_ + " -o " + (folder_ / "ro/x.mp4"),
                                           1, "Read-only file system"});
}

struct FullDiskCase {
    const char* output;
    const char* plugin;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.plugin << " " << c.output; }

class MakeOnAFullDisk : public MakeCommand, public ::testing::WithParamInterface<FullDiskCase> {};

// A disk that fills up during the make: the make fails with one line, the old
// output stays and no part file is left behind, whichever plug-in writes.
TEST_P(MakeOnAFullDisk, FailsAndKeepsTheOldFile) {
    const FullDiskCase& c = GetParam();
    const std::string mount_point = folder_ / "disk";
    const SmallDisk disk(mount_point, "256k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.why() << "); run as root to test a full disk";
    const std::string out = mount_point + "/" + c.output;
    testing_support::WriteText(out, "old file");
    disk.Fill("filler");
    const ProgramRun run = RunProgram("--make " + project_ + " -o " + out + " --plugin " + c.plugin);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    // Progress lines may come first; the last line is the one error.
    std::string last = run.output.substr(0, run.output.size() - 1);
    last = last.substr(last.find_last_of('\n') + 1);
    EXPECT_EQ(last.rfind("vellum: ", 0), 0u) << run.output;
    EXPECT_NE(last.find(out), std::string::npos) << last;
    EXPECT_NE(last.find("No space left on device"), std::string::npos) << last;
    EXPECT_EQ(testing_support::ReadText(out), "old file");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mount_point))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", c.output}));
}

INSTANTIATE_TEST_SUITE_P(Plugins, MakeOnAFullDisk,
                         ::testing::Values(FullDiskCase{"show.rm", "streamout"},
                                           FullDiskCase{"show.mp4", "mediaout"}),
                         [](const auto& info) { return std::string(info.param.plugin); });

} // namespace
} // namespace vellum
