/*
 * Tests Profile, a reader and writer for INI-style text, and the one-call file functions built on
 * it. Parse splits text into sections and keys that are found regardless of case. SetString,
 * DeleteKey and DeleteSection edit the parsed lines in place, so Text returns the original text
 * with only the edits applied. Load and Save move a profile to and from disk, and
 * ReadProfileString, WriteProfileString and the other one-call functions load a file, read or
 * change it and save it again. Most tests run a table of inputs and expected results.
 */
#include "platform/profile.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {
namespace {

using testing_support::ReadText;
using testing_support::ScratchFolder;
using testing_support::WriteText;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// One file with every kind of line the reader must tell apart.
constexpr const char* kSkin = "; written by hand\n"
                              "orphan=before any section\n"
                              "[Translation]\n"
                              "591=Start\n"
                              "  Spaced Key  =   spaced value   \n"
                              "quoted=\"  keep blanks  \"\n"
                              "single='x'\n"
                              "half=\"open\n"
                              "empty=\n"
                              "no value line\n"
                              "; 999=commented out\n"
                              "eq=a=b\n"
                              "dup=first\n"
                              "DUP=second\n"
                              "\n"
                              "[ layout ]  text after the bracket\n"
                              "645=7\n"
                              "[TRANSLATION]\n"
                              "later=from the second block\n"
                              "591=shadowed\n";

TEST(ProfileRead, FindsValuesTheWayTheProfileFunctionsDo) {
    Profile skin;
    skin.Parse(kSkin);
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        const char* value;
    };
    // Where keys repeat, the first copy wins: dup gives "first", and 591 in the later block does
    // not shadow "Start". A later block of the same section still adds new keys. A matched pair of
    // either quote is removed; a lone opening quote stays.
    const Case cases[] = {
        {"Translation", "591", "", "Start"},
        {"translation", "591", "", "Start"},               // section case
        {"Translation", "spaced KEY", "", "spaced value"}, // key case and blanks
        {"Translation", "quoted", "", "  keep blanks  "},
        {"Translation", "single", "", "x"},
        {"Translation", "half", "", "\"open"}, // one quote is kept
        {"Translation", "empty", "def", ""},   // empty, not missing
        {"Translation", "no value line", "def", "def"},
        {"Translation", "999", "def", "def"}, // comments are not keys
        {"Translation", "; 999", "def", "def"},
        {"Translation", "eq", "", "a=b"},
        {"Translation", "dup", "", "first"},
        {"Layout", "645", "", "7"},
        {"Translation", "later", "", "from the second block"}, // blocks merge
        {"Translation", "missing", "dflt  ", "dflt"},          // fallback loses trailing spaces
        {"Missing", "591", "  dflt", "  dflt"},
        {"", "orphan", "none", "none"}, // lines before the first section belong to none
    };
    for (const Case& c : cases)
        EXPECT_EQ(skin.GetString(c.section, c.key, c.fallback), c.value)
            << "[" << c.section << "] " << c.key;
    // An empty value still counts as a key; a line without = does not.
    EXPECT_TRUE(skin.HasKey("TRANSLATION", "EMPTY"));
    EXPECT_FALSE(skin.HasKey("Translation", "no value line"));
    EXPECT_TRUE(skin.HasSection("LAYOUT"));
    EXPECT_FALSE(skin.HasSection("Output"));
}

TEST(ProfileRead, ListsSectionAndKeyNamesOnceInFileOrder) {
    Profile skin;
    skin.Parse(kSkin);
    // Names appear once, spelled as first seen. "[ layout ]" is trimmed to layout, and text after
    // the bracket is ignored.
    EXPECT_EQ(skin.SectionNames(), (Names{"Translation", "layout"}));
    // Keys follow file order of first appearance; repeated keys and ones from later blocks are not
    // listed twice.
    EXPECT_EQ(skin.KeyNames("translation"), (Names{"591", "Spaced Key", "quoted", "single", "half",
                                                   "empty", "eq", "dup", "later"}));
    EXPECT_EQ(skin.KeyNames("Layout"), (Names{"645"}));
    EXPECT_TRUE(skin.KeyNames("Output").empty());
}

TEST(ProfileRead, CutsValuesToTheCallersBuffer) {
    Profile p;
    p.Parse("[S]\nk=abcdef\nq=\"abcdef\"\n");
    struct Case {
        const char* key;
        const char* fallback;
        size_t buffer_size;
        const char* value;
    };
    // The size counts a closing byte: 7 bytes fit all six letters and 6 fit five. Quotes are
    // removed before cutting, so "abcdef" in quotes fits 4 as abc, and the fallback is cut the
    // same way.
    const Case cases[] = {
        {"k", "", kProfileNoLimit, "abcdef"},
        {"k", "", 1024, "abcdef"},
        {"k", "", 7, "abcdef"},
        {"k", "", 6, "abcde"},
        {"k", "", 1, ""},
        {"k", "", 0, ""},
        {"q", "", 4, "abc"},
        {"q", "", 7, "abcdef"},
        {"missing", "xyz", 3, "xy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.GetString("S", c.key, c.fallback, c.buffer_size), c.value)
            << c.key << " in " << c.buffer_size << " bytes";
}

TEST(ProfileRead, IntegersAreDecimalAndClamped) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks are skipped, one sign is read, then digits up to the first other character.
    // "0x10" stops at x after the 0, and values past the int range clamp to INT_MIN or INT_MAX.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"  12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"--1", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInt(c.text), c.value) << c.text;

    Profile version;
    version.Parse("[Version]\nbig=2\nsmall=28\nempty=\nword=none\n");
    EXPECT_EQ(version.GetInt("version", "big", 0), 2);
    EXPECT_EQ(version.GetInt("Version", "small", 0), 28);
    EXPECT_EQ(version.GetInt("Version", "missing", -1), -1);
    // Missing and empty values give the default; text that is not a number gives 0.
    EXPECT_EQ(version.GetInt("Version", "empty", -1), -1);
    EXPECT_EQ(version.GetInt("Version", "word", -1), 0);
}

TEST(ProfileRead, LineEndsAndByteOrderMark) {
    struct Case {
        const char* text;
        const char* value;
    };
    // CRLF and a final line without an end are both read. A leading UTF-8 byte order mark is
    // skipped and extra CRs before LF are dropped, but a CR inside a line is kept.
    const Case cases[] = {
        {"[S]\r\nk=v\r\n", "v"},         {"[S]\nk=v", "v"}, // no line end at the end
        {"\xEF\xBB\xBF[S]\nk=v\n", "v"}, {"[S]\nk=v\r\r\n", "v"},
        {"[S]\nk=a\rb\n", "a\rb"}, // a lone CR is no line end
    };
    for (const Case& c : cases) {
        Profile p;
        p.Parse(c.text);
        EXPECT_EQ(p.GetString("S", "k"), c.value);
    }
}

TEST(ProfileRead, GarbageIsReadWithoutHarm) {
    std::string binary;
    // Multiplying by 7919 and keeping the low byte gives 4096 bytes that cover every byte value.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    // 2 << 20 is 2 MiB of 'a' on one line.
    std::string huge_line = "[Big]\nk=" + std::string(2 << 20, 'a') + "\n";
    const std::string texts[] = {
        binary,
        std::string("[S]\nk=\0v\n[\0]\n", 13),
        "[\n]\n=\n==\n[x\n]]]\n[[[\n",
        "\r\r\r\n\n\n",
        huge_line,
    };
    for (const std::string& text : texts) {
        Profile p;
        p.Parse(text);
        for (const std::string& s : p.SectionNames())
            for (const std::string& k : p.KeyNames(s))
                EXPECT_TRUE(p.HasKey(s, k));
        // Nothing is lost or invented when an untouched profile is written.
        std::string written = p.Text();
        // Only the first text.size() bytes are compared, so Text may append after the original but
        // must not change it.
        EXPECT_EQ(written.substr(0, text.size()), text);
    }
    Profile p;
    p.Parse("[\n]\n=\n==\n[x\n]]]\n[[[\n");
    // None of these malformed headers opens a section.
    EXPECT_TRUE(p.SectionNames().empty());
    p.Parse(huge_line);
    // A 1024-byte buffer gives 1023 characters even from a 2 MiB value.
    EXPECT_EQ(p.GetString("Big", "k", "", 1024), std::string(1023, 'a'));
}

TEST(ProfileWrite, CreatesReplacesAndPlacesKeys) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // An existing key is rewritten as key=value in its original spelling, with blanks dropped. A
    // new section goes at the end. The file's line end style, a missing final line end and a byte
    // order mark are handled as the cases show. An empty value is written after the =, and one
    // with outer blanks is written in quotes.
    const Case cases[] = {
        {"", "Translation", "591", "Start", "[Translation]\n591=Start\n"},
        {"[S]\nKey = old\nother=1\n", "s", "KEY", "new", "[S]\nKey=new\nother=1\n"},
        // A new key follows the last key, ahead of what introduces the next section.
        {"[A]\na=1\n\n; about B\n[B]\nb=2\n", "A", "c", "3",
         "[A]\na=1\nc=3\n\n; about B\n[B]\nb=2\n"},
        {"[A]\na=1\n", "B", "b", "2", "[A]\na=1\n[B]\nb=2\n"},
        {"[A]\r\na=1\r\n", "A", "b", "2", "[A]\r\na=1\r\nb=2\r\n"},
        {"[A]\r\n", "B", "b", "2", "[A]\r\n[B]\r\nb=2\r\n"},
        {"[A]\na=1", "A", "b", "2", "[A]\na=1\nb=2\n"},
        {"\xEF\xBB\xBF[A]\n", "A", "a", "1", "\xEF\xBB\xBF[A]\na=1\n"},
        // A duplicate key is replaced where it is read from.
        {"[A]\nk=1\n[a]\nk=2\n", "A", "K", "3", "[A]\nk=3\n[a]\nk=2\n"},
        {"[A]\nx=1\n[a]\nk=2\n", "A", "k", "3", "[A]\nx=1\n[a]\nk=3\n"},
        {"[Output]\n363=Me\n", "Output", "363", "", "[Output]\n363=\n"},
        {"[S]\n", "S", "k", "  blanks  ", "[S]\nk=\"  blanks  \"\n"},
    };
    for (const Case& c : cases) {
        Profile p;
        p.Parse(c.before);
        EXPECT_TRUE(p.SetString(c.section, c.key, c.value));
        EXPECT_EQ(p.Text(), c.after) << "set [" << c.section << "] " << c.key;
        // Each write must also read back through GetString.
        EXPECT_EQ(p.GetString(c.section, c.key, "fallback"), c.value);
    }
}

TEST(ProfileWrite, EveryStorableValueReadsBackUnchanged) {
    const std::string values[] = {
        "",
        "plain",
        "  lead",
        "trail  ",
        "\tboth\t",
        "\"quoted\"",
        "'q'",
        "\"",
        "\"\"",
        "'a\"",
        "a=b",
        "x\"",
        "; not a comment",
        "[not a section]",
        "C:\\vellum\\vellpat.jpg",
        std::string("nul\0inside", 10),
        std::string(5000, 'x'),
    };
    Profile p;
    int id = 1;
    for (const std::string& value : values)
        ASSERT_TRUE(p.SetString("Translation", std::to_string(id++), value)) << value;
    Profile reread;
    // Every value must come back exactly after Text and Parse, including quotes, outer blanks, a
    // NUL and text that looks like a comment or a section.
    reread.Parse(p.Text());
    id = 1;
    for (const std::string& value : values)
        EXPECT_EQ(reread.GetString("Translation", std::to_string(id++)), value);
}

TEST(ProfileWrite, RefusesWhatWouldNotReadBack) {
    struct Case {
        std::string section, key, value;
    };
    // Values may not hold line breaks. Keys may not be empty, hold = or line breaks, carry outer
    // blanks, or start with [ or ;. Sections may not hold line breaks or lead with a blank.
    const Case cases[] = {
        {"S", "k", "Unable to run. \nExiting Now!"}, // would split into two lines
        {"S", "k", "x\n[Layout]\n645=7"},            // would inject a section
        {"S", "k", "cr\r"},
        {"S", "", "v"},
        {"S", "a=b", "v"},
        {"S", " k", "v"},
        {"S", "k\t", "v"},
        {"S", "[k", "v"},
        {"S", ";k", "v"},
        {"S", "k\nj", "v"},
        {"S\nT", "k", "v"},
        {" S", "k", "v"},
    };
    for (const Case& c : cases) {
        Profile p;
        p.Parse("[S]\nk=old\n");
        EXPECT_FALSE(p.SetString(c.section, c.key, c.value)) << c.section << "/" << c.key;
        // A refused write leaves the text exactly as it was.
        EXPECT_EQ(p.Text(), "[S]\nk=old\n");
    }
}

TEST(ProfileWrite, DeletingKeysAndSectionsRemovesEveryCopy) {
    Profile p;
    p.Parse("; head\n[A]\nk=1\nK=2\nx=3\n; note\n[B]\nk=4\n[a]\nk=5\ny=6\n");
    // DeleteKey removes every copy of the key, in any case, in every block with a matching name.
    EXPECT_TRUE(p.DeleteKey("a", "K"));
    EXPECT_FALSE(p.HasKey("A", "k"));
    EXPECT_EQ(p.Text(), "; head\n[A]\nx=3\n; note\n[B]\nk=4\n[a]\ny=6\n");
    // It returns false when nothing was removed.
    EXPECT_FALSE(p.DeleteKey("A", "k"));
    EXPECT_FALSE(p.DeleteKey("C", "k"));

    EXPECT_TRUE(p.DeleteSection("A"));
    // DeleteSection removes every block of the section, together with the comment inside it; the
    // comment before its first header stays.
    EXPECT_EQ(p.Text(), "; head\n[B]\nk=4\n");
    EXPECT_FALSE(p.DeleteSection("A"));
    // The profile keeps working after the removals.
    EXPECT_TRUE(p.SetString("A", "z", "1"));
    EXPECT_TRUE(p.SetString("B", "m", "2"));
    // A new key joins the remaining block; a new section goes after it.
    EXPECT_EQ(p.Text(), "; head\n[B]\nk=4\nm=2\n[A]\nz=1\n");
}

TEST(ProfileFile, OneCallFunctionsWorkLikeTheProfileFunctions) {
    ScratchFolder scratch;
    const std::string skin = scratch / "default.skn";

    EXPECT_EQ(ReadProfileString(skin, "Translation", "591", "Help Home"), "Help Home");
    EXPECT_TRUE(ReadProfileSectionNames(skin).empty());
    // Removing from a file that does not exist does not create it.
    EXPECT_TRUE(DeleteProfileKey(skin, "Translation", "591"));
    EXPECT_TRUE(DeleteProfileSection(skin, "Translation"));
    EXPECT_FALSE(fs::exists(skin));

    std::string error;
    ASSERT_TRUE(WriteProfileString(skin, "Translation", "591", "Start", &error)) << error;
    ASSERT_TRUE(WriteProfileString(skin, "Layout", "645", "7"));
    ASSERT_TRUE(WriteProfileString(skin, "Translation", "1", "Import"));
    // Keys and sections keep the order they were written in.
    EXPECT_EQ(ReadText(skin), "[Translation]\n591=Start\n1=Import\n[Layout]\n645=7\n");
    EXPECT_EQ(ReadProfileString(skin, "translation", "591"), "Start");
    EXPECT_EQ(ReadProfileInt(skin, "Layout", "645", 9), 7);
    EXPECT_EQ(ReadProfileSectionNames(skin), (Names{"Translation", "Layout"}));
    EXPECT_EQ(ReadProfileKeyNames(skin, "Translation"), (Names{"591", "1"}));

    EXPECT_TRUE(DeleteProfileKey(skin, "Translation", "591"));
    EXPECT_TRUE(DeleteProfileSection(skin, "Layout"));
    EXPECT_EQ(ReadText(skin), "[Translation]\n1=Import\n");
    // A refused value leaves the file unchanged and sets the error.
    EXPECT_FALSE(WriteProfileString(skin, "Translation", "411", "two\nlines", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText(skin), "[Translation]\n1=Import\n");
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST(ProfileFile, UnchangedFileIsNotRewritten) {
    ScratchFolder scratch;
    const std::string file = scratch / "version.ini";
    WriteText(file, "[Version]\nbig=2\nsmall=28\n");
    struct stat before {};
    stat(file.c_str(), &before);
    EXPECT_TRUE(WriteProfileString(file, "Version", "big", "2"));
    EXPECT_TRUE(DeleteProfileKey(file, "Version", "missing"));
    struct stat after {};
    stat(file.c_str(), &after);
    // The same inode shows that the file was not replaced when nothing changed.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(ProfileFile, UnreadableFilesAreNeitherReadNorOverwritten) {
    ScratchFolder scratch;
    // Too large: refused before it is read into memory (a sparse file).
    const std::string big = scratch / "big.skn";
    WriteText(big, "[S]\nk=v\n");
    // truncate makes the file one byte over kMaxProfileFileBytes without writing that many bytes.
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kMaxProfileFileBytes) + 1), 0);
    // A FIFO would block a plain open until a writer came along.
    const std::string fifo = scratch / "fifo.skn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(scratch / "folder.skn");

    for (const std::string& path : {big, fifo, scratch / "folder.skn"}) {
        Profile p;
        p.Parse("[Old]\nk=v\n");
        std::string error;
        EXPECT_EQ(p.Load(path, &error), ProfileLoad::Unreadable) << path;
        EXPECT_FALSE(error.empty());
        // Load clears what the profile held before, even when it fails.
        EXPECT_TRUE(p.SectionNames().empty()) << "old content must not survive a load";
        EXPECT_EQ(ReadProfileString(path, "S", "k", "fallback"), "fallback");
        // A write is refused too, so the file is not replaced by a new one.
        EXPECT_FALSE(WriteProfileString(path, "S", "k", "new"));
    }
    // The big file and the FIFO are still there, unchanged.
    EXPECT_EQ(fs::file_size(big), kMaxProfileFileBytes + 1);
    EXPECT_TRUE(fs::is_fifo(fifo));

    Profile p;
    // A missing file or a missing folder counts as Missing, not Unreadable.
    EXPECT_EQ(p.Load(scratch / "missing.skn"), ProfileLoad::Missing);
    EXPECT_EQ(p.Load(scratch / "missing/inside.skn"), ProfileLoad::Missing);
}

TEST(ProfileFile, SaveReplacesTheWholeFile) {
    ScratchFolder scratch;
    const std::string skin = scratch / "default.skn";
    WriteText(skin, "[Stale]\nold=1\n");
    Profile p;
    // SetString on an empty profile creates the sections in the order they are first used.
    p.SetString("Translation", "591", "Start");
    p.SetString("S_555", "tile", "1");
    std::string error;
    ASSERT_TRUE(p.Save(skin, &error)) << error;
    Profile reread;
    ASSERT_EQ(reread.Load(skin), ProfileLoad::Loaded);
    // Save writes only what the profile holds, so the stale section is gone.
    EXPECT_EQ(reread.SectionNames(), (Names{"Translation", "S_555"}));
    EXPECT_EQ(reread.GetString("s_555", "TILE"), "1");
    // Saving into a missing folder fails.
    EXPECT_FALSE(p.Save(scratch / "missing/default.skn"));
}

} // namespace
} // namespace vellum
