// Page names stay inside their folders, and the user's folder comes first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "browser/page_folders.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// A page name and whether IsConfinedPageName should accept it.
struct NameCase {
    const char* name;
    bool confined;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class ConfinedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConfinedNameTest, Refused) {
    EXPECT_EQ(IsConfinedPageName(GetParam().name), GetParam().confined);
}

// Names starting with either separator are refused. So is ".." as a whole component with either
// separator, and so is the empty name. Dots inside a component, as in "a..b" or "..hidden", are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, ConfinedNameTest,
    ::testing::Values(NameCase{"intro.vlh", true}, NameCase{"9/tuts/menu.vlh", true},
                      NameCase{"9\\h0000104.txt", true}, NameCase{"a..b.vlh", true},
                      NameCase{"..hidden", true}, NameCase{"", false},
                      NameCase{"/etc/passwd", false}, NameCase{"\\etc\\passwd", false},
                      NameCase{"..", false}, NameCase{"../secret.vlh", false},
                      NameCase{"9/../../secret.vlh", false}, NameCase{"9\\..\\x.vlh", false},
                      NameCase{"9/..", false}));

// The folder number, then "/h", then the topic number padded with zeros to seven digits, then
// ".txt". For example, 104 in folder 9 gives "9/h0000104.txt".
TEST(PageFolders, TopicFileNames) {
    EXPECT_EQ(TopicPageName(104, 9), "9/h0000104.txt");
    EXPECT_EQ(TopicPageName(591, 7), "7/h0000591.txt");
    EXPECT_EQ(TopicPageName(1023, 9), "9/h0001023.txt");
}

// An absolute XDG_DATA_HOME gets "/Vellum/pages/" appended. A relative one is ignored in favour of
// HOME plus "/.local/share". The variable is restored afterwards so that later tests see the same
// environment.
TEST(PageFolders, UserFolderFromTheEnvironment) {
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    const std::string data = saved_data ? saved_data : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(UserPageFolder(), "/data/home/Vellum/pages/");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        EXPECT_EQ(UserPageFolder(), std::string(home) + "/.local/share/Vellum/pages/");
    }
    if (saved_data)
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// The process id keeps concurrent runs apart, and the first remove_all clears what an earlier
// crashed run left behind.
TEST(PageFolders, TheUserFolderComesFirst) {
    const fs::path dir =
        fs::temp_directory_path() / ("vellum-pagefolders-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "user" / "9");
    fs::create_directories(dir / "program" / "9");
    std::ofstream(dir / "program" / "9" / "both.vlh") << "<vlh> program";
    std::ofstream(dir / "user" / "9" / "both.vlh") << "<vlh> user";
    std::ofstream(dir / "program" / "9" / "shipped.vlh") << "<vlh> shipped";
    std::ofstream(dir / "program" / "secret.txt") << "secret";
    // Both folders end in "/" because the found paths are the folder followed by the name.
    const PageFolders folders{(dir / "user").string() + "/", (dir / "program").string() + "/"};

    EXPECT_EQ(FindPageFile(folders, "9/both.vlh"), folders.user + "9/both.vlh");
    // A backslash in the name comes back as "/" in the path.
    EXPECT_EQ(FindPageFile(folders, "9\\shipped.vlh"), folders.program + "9/shipped.vlh");
    EXPECT_EQ(FindPageFile(folders, "9/missing.vlh"), "");
    // A folder is no page, and a name may not climb out of its folder.
    EXPECT_EQ(FindPageFile(folders, "9"), "");
    // "secret.txt" does exist in the program folder, so this empty result comes from refusing the
    // name, not from a missing file.
    EXPECT_EQ(FindPageFile(folders, "9/../secret.txt"), "");

    std::string text;
    EXPECT_TRUE(ReadPageFile(folders.user + "9/both.vlh", &text));
    EXPECT_EQ(text, "<vlh> user");
    // Reading fails for a directory and for an empty path, as it does for a missing file.
    EXPECT_FALSE(ReadPageFile(folders.user + "9", &text));
    EXPECT_FALSE(ReadPageFile("", &text));
    fs::remove_all(dir);
}

} // namespace
} // namespace vellum
