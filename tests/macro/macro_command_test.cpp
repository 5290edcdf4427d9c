// `vellum --macro FILE.vlm [ARGS...] [--project P.vpr]`, run as a user runs it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "../headless_command.h"
#include "../platform/http_test_server.h"
#include "app/command_line.h"
#include "app/project_commands.h"
#include "platform/paths.h"
#include "project/clip.h"

namespace vellum {
namespace {

using testing_support::FailingCommand;
using testing_support::HttpTestServer;
using testing_support::ProgramRun;
using testing_support::ReadText;
using testing_support::RunProgram;
using testing_support::ScratchFolder;
using testing_support::WriteText;

// No download may reach out of the machine while these run.
const std::string kOffline = "env VELLUM_SITE=http://127.0.0.1:1";

class MacroCommandTest : public ::testing::Test {
protected:
    // Returns the full path in the scratch folder, which each test pastes straight into the
    // command line after --macro.
    std::string Macro(const std::string& name, const std::string& text) {
        const std::string path = folder_ / name;
        WriteText(path, text);
        return path;
    }
    ScratchFolder folder_;
};

TEST_F(MacroCommandTest, PrintsTheResultOfASuccessfulRun) {
    // With only two parameters the third word, "three", is dropped: only a sixteenth parameter
    // gathers the rest, as the second case shows. The doubled space before "three" does not shift
    // the parameters.
    const std::string m = Macro("args.vlm", "<vls> a b ; return b a");
    const ProgramRun run = RunProgram("--macro " + m + " one two  three", kOffline);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "two one\n");

    // The sixteenth parameter takes the rest, joined with single spaces.
    const std::string all = Macro("rest.vlm", "<vls> a b c d e f g h i j k l m n o p ; return p");
    // Seventeen words for sixteen parameters: a to o take 1 to 15, and p takes "16 17".
    const ProgramRun rest = RunProgram("--macro " + all + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
                                       kOffline);
    EXPECT_EQ(rest.output, "16 17\n");
}

TEST_F(MacroCommandTest, QuestionsTakeTheirDefaults) {
    // No answer can be given here, so each question returns its default button: AskUserNoYes gives
    // 0 (No) and AskUserOkCancel gives 1 (Ok).
    const std::string m = Macro("ask.vlm", "<vls> ; a = ! AskUserNoYes Really? ; "
                                           "b = ! AskUserOkCancel Go on? ; return a b");
    const ProgramRun run = RunProgram("--macro " + m, kOffline);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "0 1\n");
}

TEST_F(MacroCommandTest, TheProjectIsLoadedFirst) {
    {
        // The project is built and saved in its own scope, so this root is gone before the program
        // loads the file. The length is 12500 ms.
        Clip root(nullptr, nullptr, nullptr);
        root.SetLength(12500);
        ASSERT_TRUE(SaveProjectTo(root, folder_ / "p.vpr"));
    }
    const std::string m = Macro("size.vlm", "<vls> ; s = * GetSize ; return s");
    const ProgramRun run = RunProgram("--macro " + m + " --project " + (folder_ / "p.vpr"), kOffline);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // GetSize reports seconds, so 12500 ms prints as 12.500000.
    EXPECT_EQ(run.output, "12.500000\n");
}

TEST_F(MacroCommandTest, TheDebugLogIsInThePrivateTemporaryFolder) {
    // "debug" opens the log, and dividing by zero fails the clause, so the run ends with exit code
    // 1.
    const std::string m = Macro("log.vlm", "<vls> ; debug ; x /= 0");
    // TMPDIR points the temporary folder into the scratch folder, where the log lands in a folder
    // named after the effective user id.
    const ProgramRun run = RunProgram("--macro " + m, kOffline + " TMPDIR=" + folder_.path());
    EXPECT_EQ(run.exit_code, 1);
    const std::string log =
        ReadText(folder_.path() + "/vellum-" + std::to_string(::geteuid()) + "/vldbg.log");
    EXPECT_NE(log.find("Divide by 0 Error!"), std::string::npos) << log;
}

TEST_F(MacroCommandTest, FailuresAndMistakes) {
    const std::string failing = Macro("fail.vlm", "<vls> ; x /= 0");
    const std::string not_macro = Macro("text.vlm", "hello there, world");
    const std::string runaway = Macro("runaway.vlm", "<vls> ; loop { x += 1 ; }");
    // Each case gives the arguments, the expected exit code and a text the output must contain.
    // Exit code 1 means the macro could not be loaded or run, and 2 means the command line is
    // malformed. missing.vlm and m.txt are never written, so they count as "not a macro file",
    // just as a text without the <vls> header does.
    const FailingCommand cases[] = {
        {"--macro " + failing, 1, "failing clause"},
        {"--macro " + not_macro, 1, "is not a macro file"},
        {"--macro " + (folder_ / "missing.vlm"), 1, "is not a macro file"},
        {"--macro " + (folder_ / "m.txt"), 1, "is not a macro file"},
        {"--macro " + runaway, 1, "ran too long"},
        {"--macro " + failing + " --project " + (folder_ / "none.vpr"), 1, "cannot open project"},
        {"--macro", 2, "--macro needs a macro file"},
        {"--macro " + failing + " --project", 2, "--project needs a project file"},
        {"--macro " + failing + " --project a.vpr --project b.vpr", 2, "--project is given twice"},
    };
    for (const FailingCommand& c : cases) {
        const ProgramRun run = RunProgram(c.arguments, kOffline);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
        // rfind from position 0 checks only that the output begins with "vellum: ".
        EXPECT_EQ(run.output.rfind("vellum: ", 0), 0u) << run.output;
    }
}

// A called macro that is neither cached nor present comes from the site,
// into the program folder, and is cached there.
TEST_F(MacroCommandTest, CalledMacrosComeFromTheSite) {
    HttpTestServer server;
    // The process id in the name keeps test processes running at once from fetching into the same
    // file of the shared program folder.
    const std::string name = "vellum-test-" + std::to_string(::getpid()) + ".vlm";
    server.SetBody("/vellum/member/" + name, "<vls> p ; return fetched p");
    const std::string program_folder = FolderPart(VELLUM_PROGRAM);
    const std::string local = program_folder + name;
    // The cache name swaps the four characters ".vlm" for ".vls".
    const std::string cache = local.substr(0, local.size() - 4) + ".vls";

    const std::string m = Macro("caller.vlm", "<vls> ; r = call " + name + " 5 ; return r");
    // This run points VELLUM_SITE at the local test server instead of using kOffline, so the call
    // can be answered.
    const ProgramRun run = RunProgram("--macro " + m, "env VELLUM_SITE=" + server.address());
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "fetched 5\n");
    EXPECT_EQ(ReadText(cache), "<vls> p ; return fetched p");
    // Both files lie in the program folder, outside the scratch folder, so they are removed by
    // hand.
    std::filesystem::remove(local);
    std::filesystem::remove(cache);
}

TEST(MacroArguments, AreReadInOrder) {
    MacroRequest request;
    std::string error;
    // The first word is the file. "--project" and its value are taken out wherever they stand, and
    // the remaining words keep their order, joined by single spaces.
    ASSERT_TRUE(ParseMacroArguments({"m.vlm", "a", "--project", "p.vpr", "b"}, &request, &error));
    EXPECT_EQ(request.file, "m.vlm");
    EXPECT_EQ(request.arguments, "a b");
    EXPECT_EQ(request.project, "p.vpr");
}

} // namespace
} // namespace vellum
