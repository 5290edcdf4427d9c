/*
 * Tests WildcardMatch, which matches names with * and ? only and folds case for A to Z alone. It
 * also tests FindFiles, which returns the sorted names of the regular files in a folder that match
 * a pattern. The tables pin down edge cases, and one test checks that many stars do not slow
 * matching down.
 */
#include "platform/file_search.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellum {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteText;
namespace fs = std::filesystem;

TEST(WildcardMatch, MatchesLikeAFolderSearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // "*" matches any run of characters, including an empty one, and "?" matches exactly one.
    // "*.*" matches every name, even one with no dot or an empty one.
    const Case cases[] = {
        {"*.so", "streamout.so", true},
        {"*.so", "STREAMOUT.SO", true},
        {"*.SKN", "default.skn", true},
        {"*.so", ".so", true},
        {"*.so", "so", false},
        {"*.so", "a.so.1", false},
        {"*.so", "a.sox", false},
        {"?.skn", "a.skn", true},
        {"?.skn", "ab.skn", false},
        {"?.skn", ".skn", false},
        {"h???????.txt", "h0000104.txt", true},
        {"*.*", "no_dot", true},
        {"*.*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "abcabc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"**x", "x", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"*a", "ba", true},
        {"*ab", "aab", true}, // the first "a" must be given back to "*"
        // Only A to Z fold: other bytes must match exactly.
        {"\xC4.so", "\xE4.so", false},
        {"\xC4.so", "\xC4.SO", true},
        {"[ab].so", "a.so", false}, // brackets are plain characters
        {"[ab].so", "[AB].so", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match)
            << "'" << c.pattern << "' vs '" << c.name << "'";
}

TEST(WildcardMatch, ManyStarsDoNotTakeExponentialTime) {
    // A naive recursive matcher never finishes this.
    std::string name(2000, 'a');
    // The name has no "b", so every placement of the stars must fail. The second pattern ends in a
    // star and matches.
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*", name));
}

TEST(FindFiles, ListsMatchingRegularFilesInAStableOrder) {
    ScratchFolder scratch;
    for (const char* name : {"b.so", "A.so", "a.so", "c.SO", "notes.txt", "libx.so.1"})
        WriteText(scratch / name, "x");
    // A folder, a dangling link and "libx.so.1" must be left out, while a link to a regular file
    // counts.
    fs::create_directory(scratch / "folder.so");
    fs::create_symlink(scratch / "b.so", scratch / "link.so");
    fs::create_symlink(scratch / "gone", scratch / "dangling.so");

    // Sorted byte-wise, so "A.so" comes before "a.so"; "c.SO" matches because case folds.
    std::vector<std::string> expected = {"A.so", "a.so", "b.so", "c.SO", "link.so"};
    EXPECT_EQ(FindFiles(scratch.path(), "*.so"), expected);
    // A trailing slash on the folder gives the same result.
    EXPECT_EQ(FindFiles(scratch.path() + "/", "*.so"), expected);
    EXPECT_EQ(FindFiles(scratch.path(), "*.txt"), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(FindFiles(scratch.path(), "*.skn").empty());
}

TEST(FindFiles, MissingOrNonFolderGivesNothing) {
    ScratchFolder scratch;
    WriteText(scratch / "file", "x");
    EXPECT_TRUE(FindFiles(scratch / "missing", "*").empty());
    EXPECT_TRUE(FindFiles(scratch / "file", "*").empty());
}

} // namespace
} // namespace vellum
