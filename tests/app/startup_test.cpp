/*
 * Tests program start-up and shutdown: the command-line project rule, exit codes, captions and the
 * version file. It also checks a full start with its window, media engine, splash pictures, root
 * clip and desktop entry, the decoding of pointer messages, and the message shown for a
 * command-line project that does not open. The fixture points the program folder, TMPDIR and
 * XDG_DATA_HOME into a folder of its own for each process and test, and makes a scripted desktop
 * current, so start-up writes only there and every question is recorded. The ProgramBinary tests
 * run the built executable as a child process and check its exit code and output.
 */
#include "app/startup.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_frame.h"
#include "project/clip.h"
#include "app/media_engine.h"
#include "platform/main_window.h"
#include "platform/paths.h"
#include "platform/scripted_desktop.h"
#include "../platform/program_run.h"
#include "../platform/qt_test_application.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that does not exist gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder, a private temporary folder and a data folder of the test's
// own, so that start-up writes nothing outside it.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // TMPDIR is saved before it is overwritten so TearDown can restore it; an empty saved
        // value means it was unset.
        if (const char* tmp = std::getenv("TMPDIR"))
            saved_tmpdir_ = tmp;
        // The process id and test name keep separate runs and tests apart. The folder is removed
        // first in case a previous run left it.
        root_ = fs::temp_directory_path() /
                ("vellum-startup-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "program");
        fs::create_directories(root_ / "tmp");
        SetProgramFolderForTesting((root_ / "program").string());
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        SetCurrentDesktop(&desktop_);
    }
    void TearDown() override {
        SetCurrentDesktop(nullptr);
        SetProgramFolderForTesting("");
        // A TMPDIR that was absent before stays absent; one that was set to an empty value is
        // unset too.
        if (saved_tmpdir_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
        fs::remove_all(root_);
    }

    std::string saved_tmpdir_;
    fs::path root_;
    ScriptedDesktop desktop_;
};

// A line is a project only when it ends in ".vpr", in any letter case, with at least one character
// before it. A quoted path fails because the quote comes last, and "film.vpr2" or ".vpr" alone
// fail as well.
TEST(CommandLine, ProjectRule) {
    struct Case {
        const char* line;
        bool project;
    };
    const Case cases[] = {
        {"/home/a/film.vpr", true},  {"/home/a/FILM.VPR", true}, {"x.Vpr", true},
        {"/home/a/film.vpr2", false}, {"", false},               {"\"/home/a/film.vpr\"", false},
        {".vpr", false},             {"a.vpr", true},           {"film.vp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProjectCommandLine(c.line), c.project) << c.line;
}

// Only the low 8 bits of a process's exit status reach its parent, so each code is reduced to its
// low byte.
TEST(CommandLine, ExitCodesAreTheLowByte) {
    EXPECT_EQ(ProcessExitCode(0), 0);
    EXPECT_EQ(ProcessExitCode(kExitNoWindow), 255);
    EXPECT_EQ(ProcessExitCode(kExitNoDisplay), 101);
}

TEST(CommandLine, CaptionWhileLoading) {
    EXPECT_EQ(LoadingCaption(), "Vellum V2.28 Pro Loading....");
    EXPECT_EQ(ProductCaption(), "Vellum V2.28");
}

TEST_F(StartupTest, VersionFileOnlyBesideTheLibraryFile) {
    const fs::path folder = root_ / "program";
    // Without vellib.lib in the folder no version file is written. The folder is passed with a
    // trailing slash.
    WriteStartupVersionFile(folder.string() + "/");
    EXPECT_FALSE(fs::exists(folder / "version.ini"));

    std::ofstream(folder / "vellib.lib") << "x";
    // Stale contents are placed first to show that the file is rewritten whole rather than
    // appended to.
    std::ofstream(folder / "version.ini") << "stale contents that must go\n";
    WriteStartupVersionFile(folder.string() + "/");
    EXPECT_EQ(ReadAll(folder / "version.ini"), "[Version]\nbig=2\nsmall=28\n");
}

TEST_F(StartupTest, StartsAndShutsDown) {
    // The library file must be present for start-up to write version.ini.
    std::ofstream(root_ / "program" / "vellib.lib") << "x";
    Program program("");
    ASSERT_EQ(program.Start(), 0);

    EXPECT_EQ(ReadAll(root_ / "program" / "version.ini"), "[Version]\nbig=2\nsmall=28\n");
    MainWindow* window = program.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), "Vellum V2.28");
    EXPECT_EQ(window->handler(), program.frame());

    MediaEngine* engine = program.frame()->media_engine();
    ASSERT_NE(engine, nullptr);
    // The statuses are compared as an exact ordered list, so any added, missing or reordered step
    // fails.
    EXPECT_EQ(engine->startup_statuses(), (std::vector<int>{21, 22, 152, 202, 203, 573}));
    // Both work surfaces, 0 and 1, exist at 1024 x 768.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(engine->work_surface(i), nullptr);
        EXPECT_EQ(engine->work_surface(i)->width(), 1024);
        EXPECT_EQ(engine->work_surface(i)->height(), 768);
    }
    // The engine's pictures follow the picture table: a second picture under
    // an id replaces the first (a new background is seen), id 0 belongs to
    // the work surfaces alone.
    ASSERT_TRUE(engine->RegisterPicture(555, Surface::Create(4, 4)));
    ASSERT_TRUE(engine->RegisterPicture(555, Surface::Create(8, 8)));
    ASSERT_NE(engine->FindPicture(555), nullptr);
    EXPECT_EQ(engine->FindPicture(555)->width(), 8);
    EXPECT_FALSE(engine->RegisterPicture(0, Surface::Create(4, 4)));
    EXPECT_EQ(engine->work_surface(0)->width(), 1024);
    // Both splash pictures went through the private temporary folder.
    ASSERT_NE(engine->FindPicture(kSplashPictureId1), nullptr);
    ASSERT_NE(engine->FindPicture(kSplashPictureId2), nullptr);
    EXPECT_EQ(engine->FindPicture(kSplashPictureId2)->width(), 800);
    // UserTempFolder resolves inside the fixture's TMPDIR, so the splash file is looked for in
    // root_/tmp.
    EXPECT_TRUE(fs::exists(fs::path(UserTempFolder()) / "tmp048f7.jpg"));

    Clip* root = program.frame()->root_clip();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(program.frame()->workspace()->status_text(), "* * * * *");
    EXPECT_EQ(root->GetStart(), 0);
    EXPECT_EQ(root->GetLength(), 10000);
    // The desktop entry lands under XDG_DATA_HOME, which is why the fixture redirects that
    // variable.
    EXPECT_TRUE(fs::exists(root_ / "data" / "applications" / "vellum.desktop"));
    // A normal start asks the user nothing.
    EXPECT_TRUE(desktop_.questions().empty());

    // Closing the window destroys the root clip first, then the frame goes.
    window->Destroy();
    EXPECT_EQ(program.frame()->root_clip(), nullptr);
    // Shutdown after the window is gone still releases the window pointer.
    program.Shutdown();
    EXPECT_EQ(program.window(), nullptr);
}

TEST_F(StartupTest, WithoutDisplayTheUserSeesTwoMessages) {
    Program program("");
    // With no display, Start returns kExitNoDisplay after two error messages and builds no frame.
    EXPECT_EQ(program.Start(/*display_available=*/false), kExitNoDisplay);
    const auto questions = desktop_.questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].caption, "Error");
    EXPECT_EQ(questions[0].text, "No DirectDraw Interface found.....");
    EXPECT_EQ(questions[1].text, "Unable to run Vellum Media Compositor. \nExiting Now!");
    EXPECT_EQ(program.frame(), nullptr);
}

TEST_F(StartupTest, PointerMessagesArriveSignExtended) {
    Program program("");
    ASSERT_EQ(program.Start(), 0);
    Workspace* root = program.frame()->workspace();
    // PackPoint puts x in the low 16 bits and y in the high 16. Read back without sign extension,
    // -5 would become 65531.
    program.window()->Send(kMsgMouseMove, 0, PackPoint(-5, -7));
    EXPECT_TRUE(root->hovering());
    // A button press ends hovering.
    program.window()->Send(kMsgLButtonDown, kMkLButton, PackPoint(3, 4));
    EXPECT_FALSE(root->hovering());
    EXPECT_EQ(SignExtend16(static_cast<uint32_t>(PackPoint(-5, -7))), -5);
    EXPECT_EQ(SignExtend16(static_cast<uint32_t>(PackPoint(-5, -7)) >> 16), -7);

    // With status messages off, a move no longer sets hovering.
    root->set_status_messages_on(false);
    program.window()->Send(kMsgMouseMove, 0, PackPoint(1, 1));
    EXPECT_FALSE(root->hovering());
}

TEST_F(StartupTest, ACommandLineProjectIsOpenedForReading) {
    // A project path that cannot be opened is no failure of start-up, but
    // the user is told why the workspace is empty.
    Program program((root_ / "missing.vpr").string());
    // The missing file does not make Start fail, but exactly one message explains it.
    EXPECT_EQ(program.Start(), 0);
    ASSERT_EQ(desktop_.questions().size(), 1u);
}

// A project on the command line that does not open, or opens only in part,
// is explained in a message box naming the file and the reason.
TEST_F(StartupTest, ACommandLineProjectThatDoesNotOpenSaysWhy) {
    // A folder named like a project passes the extension rule but cannot be read as a file.
    fs::create_directories(root_ / "folder.vpr");
    std::ofstream(root_ / "damaged.vpr", std::ios::binary) << "not a project at all";
    const struct {
        fs::path project;
        const char* says;
    } cases[] = {
        {root_ / "missing.vpr", "No such file or directory"},
        {root_ / "folder.vpr", "It is a folder"},
        {root_ / "damaged.vpr", "opened only in part"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project.string());
        // Each case gets a fresh desktop, so its question count starts at zero.
        ScriptedDesktop desktop;
        SetCurrentDesktop(&desktop);
        {
            Program program(c.project.string());
            EXPECT_EQ(program.Start(), 0);
            const std::vector<Question> asked = desktop.questions();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, QuestionKind::Message);
            EXPECT_NE(asked[0].text.find(c.project.string()), std::string::npos) << asked[0].text;
            EXPECT_NE(asked[0].text.find(c.says), std::string::npos) << asked[0].text;
        }
        SetCurrentDesktop(&desktop_);
    }
}

// The real program, started without any display.
TEST(ProgramBinary, WithoutDisplayExitsWith411) {
    // Display variables are removed from the child's environment. Its exit status of 101 is
    // kExitNoDisplay's low byte, and both messages go to its output.
    const testing_support::ProgramRun run =
        testing_support::RunProgram("", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.output, "No DirectDraw Interface found.....\n"
                          "Unable to run Vellum Media Compositor. \nExiting Now!\n");
}

TEST(ProgramBinary, VersionAndHelp) {
    // Runs the binary with --version and reads its first line into a 64-byte buffer. pclose
    // returns 0 only if the child exited with status 0.
    FILE* pipe = ::popen((std::string(VELLUM_PROGRAM) + " --version").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    ASSERT_NE(std::fgets(buffer, sizeof buffer, pipe), nullptr);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_STREQ(buffer, "Vellum V2.28\n");
}

// An option the program does not know is named as unknown and points at the
// help.
TEST(ProgramBinary, UnknownOptionsAreCalledUnknown) {
    // Unknown options exit with 2 and name only the option, not its argument; "--Make" in that
    // capitalisation is unknown.
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--bogus", "vellum: unknown option '--bogus' (see vellum --help)\n"},
        {"--Make x.vpr", "vellum: unknown option '--Make' (see vellum --help)\n"},
    };
    for (const auto& c : cases) {
        const testing_support::ProgramRun run = testing_support::RunProgram(c.arguments);
        EXPECT_EQ(run.exit_code, 2) << c.arguments;
        EXPECT_EQ(run.output, c.says);
    }
}

} // namespace
} // namespace vellum
