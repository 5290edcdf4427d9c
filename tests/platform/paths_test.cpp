/*
 * Tests the path helpers: slash normalisation, the program folder, a private temp folder for each
 * user, and ReplaceFileContents, which swaps a file's contents whole. ModeOf and Names let the
 * tests inspect permission bits and what a folder holds. ScopedEnv changes TMPDIR for one scope,
 * so each test works inside its own ScratchFolder.
 */
#include "platform/paths.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {
namespace {

using testing_support::ReadText;
using testing_support::ScopedEnv;
using testing_support::ScratchFolder;
using testing_support::WriteText;
namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // lstat reports on a symbolic link itself, not its target. If it fails, st stays zeroed and
    // the mode reads 0.
    lstat(path.c_str(), &st);
    // The mask keeps permission, setuid, setgid and sticky bits and drops the file type.
    return st.st_mode & 07777;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the result independent of the order the directory is listed in.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Paths, NormalizeSlashesTurnsBackslashesIntoSlashes) {
    EXPECT_EQ(NormalizeSlashes("9\\h0000104.txt"), "9/h0000104.txt");
    // Each backslash is replaced on its own; a doubled one becomes "//" and is not merged.
    EXPECT_EQ(NormalizeSlashes("C:\\a\\\\b/c"), "C:/a//b/c");
    EXPECT_EQ(NormalizeSlashes("plain/path"), "plain/path");
    EXPECT_EQ(NormalizeSlashes(""), "");
}

TEST(Paths, ProgramFolderIsTheFolderOfThisExecutable) {
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // On Linux /proc/self/exe links to the running executable, which gives the expected folder.
    fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(folder + self.filename().string(), self.string());

    SetProgramFolderForTesting("/opt/vellum");
    // The override gains a trailing slash, like the real folder.
    EXPECT_EQ(ProgramFolder(), "/opt/vellum/");
    // An empty override restores the folder found from the executable.
    SetProgramFolderForTesting("");
    EXPECT_EQ(ProgramFolder(), folder);
}

TEST(UserTempFolder, CreatesAPrivateFolderUnderTmpdir) {
    ScratchFolder scratch;
    ScopedEnv tmpdir("TMPDIR", scratch.path() + "/");
    // The folder is vellum- plus the effective user id, under TMPDIR, with one slash at the end.
    // The TMPDIR trailing slash is not doubled, so with id 1000 it ends in "/vellum-1000/".
    std::string expected = scratch / ("vellum-" + std::to_string(geteuid())) + "/";

    std::string error;
    EXPECT_EQ(UserTempFolder(&error), expected) << error;
    // The folder is created with owner-only access, 0700.
    EXPECT_EQ(ModeOf(expected), 0700u);
    // A second call finds the folder it made and accepts it.
    EXPECT_EQ(UserTempFolder(&error), expected) << error;
}

TEST(UserTempFolder, RelativeTmpdirIsIgnored) {
    ScopedEnv tmpdir("TMPDIR", "relative/dir");
    // A relative TMPDIR falls back to /tmp.
    EXPECT_EQ(UserTempFolder(), "/tmp/vellum-" + std::to_string(geteuid()) + "/");
}

TEST(UserTempFolder, RefusesAFolderOthersCouldHavePlanted) {
    // Each case prepares what already sits under the folder's name.
    struct Case {
        const char* what;
        void (*prepare)(const std::string& name, const std::string& scratch);
    };
    // Only a real directory, not a link, that the group and others cannot write or enter is
    // accepted. Even a link to a 0700 folder is refused.
    const Case cases[] = {
        {"symbolic link to a directory of ours",
         [](const std::string& name, const std::string& scratch) {
             fs::create_directory(scratch + "/elsewhere");
             chmod((scratch + "/elsewhere").c_str(), 0700);
             fs::create_directory_symlink(scratch + "/elsewhere", name);
         }},
        {"regular file", [](const std::string& name, const std::string&) { WriteText(name, "x"); }},
        {"directory open to others",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             chmod(name.c_str(), 0755);
         }},
        {"directory writable by the group",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             chmod(name.c_str(), 0770);
         }},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        ScopedEnv tmpdir("TMPDIR", scratch.path());
        c.prepare(scratch / ("vellum-" + std::to_string(geteuid())), scratch.path());
        std::string error;
        // A refusal gives an empty path and a non-empty error.
        EXPECT_EQ(UserTempFolder(&error), "") << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(UserTempFolder, MissingTmpdirIsAnError) {
    ScratchFolder scratch;
    ScopedEnv tmpdir("TMPDIR", scratch / "does-not-exist");
    std::string error;
    EXPECT_EQ(UserTempFolder(&error), "");
    // The error names the missing folder.
    EXPECT_NE(error.find("does-not-exist"), std::string::npos) << error;
}

TEST(ReplaceFileContents, CreatesAFileWithTheUmaskApplied) {
    ScratchFolder scratch;
    // Under mask 027, a new file made with mode 0666 ends up as 0640, the mode expected below.
    mode_t old_mask = umask(027);
    std::string error;
    bool ok = ReplaceFileContents(scratch / "new.skn", "[Layout]\n", &error);
    // The mask is restored before any ASSERT can end the test, so the process mask is never left
    // changed.
    umask(old_mask);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ReadText(scratch / "new.skn"), "[Layout]\n");
    EXPECT_EQ(ModeOf(scratch / "new.skn"), 0640u);
    // Only the target remains, so the write left no temporary file.
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"new.skn"});
}

TEST(ReplaceFileContents, ReplacesAFileKeepingItsPermissions) {
    ScratchFolder scratch;
    // The old contents are longer, so a leftover tail after "new" would show.
    WriteText(scratch / "a.skn", "old contents that are longer");
    chmod((scratch / "a.skn").c_str(), 0604);
    ASSERT_TRUE(ReplaceFileContents(scratch / "a.skn", "new"));
    EXPECT_EQ(ReadText(scratch / "a.skn"), "new");
    // Replacing keeps the mode the old file had, 0604.
    EXPECT_EQ(ModeOf(scratch / "a.skn"), 0604u);
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"a.skn"});
}

TEST(ReplaceFileContents, FollowsASymbolicLinkToItsTarget) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "store");
    WriteText(scratch / "store/real.skn", "old");
    fs::create_symlink(scratch / "store/real.skn", scratch / "link.skn");
    ASSERT_TRUE(ReplaceFileContents(scratch / "link.skn", "new"));
    // The link stays a link and its target gets the new contents.
    EXPECT_TRUE(fs::is_symlink(scratch / "link.skn"));
    EXPECT_EQ(ReadText(scratch / "store/real.skn"), "new");
}

TEST(ReplaceFileContents, FailureLeavesEverythingAsItWas) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "a folder");
    WriteText(scratch / "a folder/inside", "kept");

    std::string error;
    // A folder cannot be replaced; it fails with an error and its contents stay.
    EXPECT_FALSE(ReplaceFileContents(scratch / "a folder", "data", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText(scratch / "a folder/inside"), "kept");
    // A missing parent folder and an empty path also fail, and nothing is created.
    EXPECT_FALSE(ReplaceFileContents(scratch / "missing/x.skn", "data"));
    EXPECT_FALSE(ReplaceFileContents("", "data"));
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"a folder"});
}

} // namespace
} // namespace vellum
