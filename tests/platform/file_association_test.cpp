/*
 * Tests registering the project file type with the desktop. WriteFileAssociation writes a desktop
 * entry and a MIME package under the user's data folder, which comes from XDG_DATA_HOME with a
 * HOME fallback. ScopedEnv points that folder at a scratch directory, and the entry is read back
 * with Profile. The cases cover quoting in Exec, leaving unchanged files alone, quietly refusing
 * unwritable input, and keeping the installed MIME file equal to the generated text.
 */
#include "platform/file_association.h"

#include "platform/profile.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace vellum {
namespace {

using testing_support::ReadText;
using testing_support::ScopedEnv;
using testing_support::ScratchFolder;
using testing_support::WriteText;
namespace fs = std::filesystem;

// Parses the generated entry text without writing a file, giving the Exec value as a reader of the
// file would see it.
std::string ExecLine(const std::string& executable) {
    Profile entry;
    entry.Parse(DesktopEntryText(executable));
    return entry.GetString("Desktop Entry", "Exec");
}

TEST(FileAssociation, WritesDesktopEntryAndMimeTypeUnderXdgDataHome) {
    ScratchFolder scratch;
    ScopedEnv data("XDG_DATA_HOME", scratch.path());
    // Both streams are captured to check that a successful call prints nothing.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WriteFileAssociation("/opt/vellum/vellum"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    Profile entry;
    ASSERT_EQ(entry.Load(scratch / "applications/vellum.desktop"), ProfileLoad::Loaded);
    EXPECT_EQ(entry.GetString("Desktop Entry", "Type"), "Application");
    EXPECT_EQ(entry.GetString("Desktop Entry", "Exec"), "\"/opt/vellum/vellum\" %f");
    EXPECT_EQ(entry.GetString("Desktop Entry", "MimeType"), "application/x-vellum-project;");

    std::string mime = ReadText(scratch / "mime/packages/vellum.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-vellum-project\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.vpr\"/>"), std::string::npos);
}

TEST(FileAssociation, RewritesOnlyWhatChanged) {
    ScratchFolder scratch;
    ScopedEnv data("XDG_DATA_HOME", scratch.path());
    ASSERT_TRUE(WriteFileAssociation("/opt/vellum/vellum"));
    // The checks below rely on a rewrite giving the file a new inode, so an equal inode means the
    // file was left in place.
    auto inode = [&](const std::string& name) {
        struct stat st {};
        stat((scratch / name).c_str(), &st);
        return st.st_ino;
    };
    auto desktop = inode("applications/vellum.desktop");
    auto mime = inode("mime/packages/vellum.xml");

    ASSERT_TRUE(WriteFileAssociation("/opt/vellum/vellum"));
    EXPECT_EQ(inode("applications/vellum.desktop"), desktop);
    EXPECT_EQ(inode("mime/packages/vellum.xml"), mime);

    // The program moved: the entry follows it.
    ASSERT_TRUE(WriteFileAssociation("/usr/local/bin/vellum"));
    EXPECT_NE(inode("applications/vellum.desktop"), desktop);
    // The MIME package does not contain the program path, so moving the program leaves it
    // untouched.
    EXPECT_EQ(inode("mime/packages/vellum.xml"), mime);
    EXPECT_NE(ReadText(scratch / "applications/vellum.desktop").find("/usr/local/bin/vellum"),
              std::string::npos);
}

TEST(FileAssociation, ExecQuotesAwkwardPaths) {
    struct Case {
        const char* path;
        const char* exec_value; // the value as it stands in the file
    };
    // Inside the quotes, a double quote, backslash, dollar sign or backtick gets a backslash,
    // which the entry format then escapes again as "\\". A percent sign is doubled, and non-ASCII
    // UTF-8 passes through unchanged.
    const Case cases[] = {
        {"/opt/my apps/vellum", R"("/opt/my apps/vellum" %f)"},
        {"/opt/a\"b/vellum", R"("/opt/a\\"b/vellum" %f)"},
        {"/opt/a\\b/vellum", R"("/opt/a\\\\b/vellum" %f)"},
        {"/opt/$HOME/vellum", R"("/opt/\\$HOME/vellum" %f)"},
        {"/opt/`x`/vellum", R"("/opt/\\`x\\`/vellum" %f)"},
        {"/opt/100%/vellum", R"("/opt/100%%/vellum" %f)"},
        {"/opt/gr\xC3\xBC\xC3\x9F/vellum", "\"/opt/gr\xC3\xBC\xC3\x9F/vellum\" %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExecLine(c.path), c.exec_value) << c.path;
}

TEST(FileAssociation, UnwritablePathOrPlaceIsQuietlyRefused) {
    ScratchFolder scratch;
    ScopedEnv data("XDG_DATA_HOME", scratch.path());
    testing::internal::CaptureStderr();
    // A line break or bytes that are not valid UTF-8 cannot be put in the entry, so the call fails
    // and creates nothing.
    EXPECT_FALSE(WriteFileAssociation("/opt/line\nbreak/vellum"));
    EXPECT_FALSE(WriteFileAssociation("/opt/\xFF\xFE/vellum")); // not UTF-8
    EXPECT_FALSE(WriteFileAssociation("/opt/\xC3/vellum"));     // cut-off sequence
    EXPECT_FALSE(WriteFileAssociation(""));
    EXPECT_TRUE(fs::is_empty(scratch.path()));

    ScratchFolder blocked;
    // A plain file named applications blocks that folder, so the desktop entry cannot be written
    // and the file is left as it was.
    WriteText(blocked / "applications", "a file where a folder belongs");
    ScopedEnv blocked_data("XDG_DATA_HOME", blocked.path());
    EXPECT_FALSE(WriteFileAssociation("/opt/vellum/vellum"));
    EXPECT_EQ(ReadText(blocked / "applications"), "a file where a folder belongs");
    // The MIME type is still written: one failure does not stop the other.
    EXPECT_TRUE(fs::exists(blocked / "mime/packages/vellum.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FileAssociation, DataFolderFallsBackToHome) {
    ScratchFolder scratch;
    ScopedEnv home("HOME", scratch.path());
    {
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        // With the variable unset, the folder is HOME/.local/share.
        EXPECT_EQ(UserDataFolder(), scratch / ".local/share");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/share"); // not absolute: ignored
        EXPECT_EQ(UserDataFolder(), scratch / ".local/share");
    }
    {
        // A trailing slash is dropped from the folder.
        ScopedEnv data("XDG_DATA_HOME", scratch / "data/");
        EXPECT_EQ(UserDataFolder(), scratch / "data");
    }
}

// The MIME type an install puts in place is the one the program writes.
TEST(FileAssociation, InstalledMimeTypeIsTheWrittenOne) {
    // The installed file sits in the source tree relative to the fixtures folder and must match
    // the generated text exactly.
    EXPECT_EQ(ReadText(std::string(VELLUM_FIXTURES) + "/../../data/desktop/vellum.xml"),
              ProjectMimeTypeText());
}

} // namespace
} // namespace vellum
