// The interpreter: clauses, statements, values, variables, bodies, calls
// and the debug log, run from macro texts.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "../platform/http_test_server.h"
#include "macro/macro_loader.h"
#include "macro/macro_text.h"
#include "macro_fixture.h"
#include "platform/internet_session.h"
#include "platform/paths.h"

namespace vellum {
namespace {

using testing_support::MacroFixture;
using testing_support::MacroOutcome;

// Opens the log first so that every case can look for its line.
const std::string kD = "<vls> ; debug ; ";

// One table row: macro text, arguments, expected success, expected result and a log fragment to
// look for.
struct MacroCase {
    const char* name;
    std::string text;
    std::string arguments;
    bool ok;
    std::string result;
    std::string log_has; // empty: not looked at
};

// gtest prints a case by its name alone instead of dumping every field.
void PrintTo(const MacroCase& c, std::ostream* os) {
    *os << c.name;
}

// Each parameter gets a fresh MacroFixture, so variables and files from one case never reach
// another.
class MacroTextTest : public ::testing::TestWithParam<MacroCase> {
protected:
    MacroFixture fixture_;
};

// Runs the text with the case's arguments. On any mismatch, it prints the text together with the
// whole debug log.
TEST_P(MacroTextTest, RunsAsWritten) {
    const MacroCase& c = GetParam();
    const MacroOutcome out = fixture_.RunText(c.text, c.arguments);
    EXPECT_EQ(out.ok, c.ok) << c.text << "\n" << out.log;
    EXPECT_EQ(out.result, c.result) << c.text << "\n" << out.log;
    if (!c.log_has.empty()) {
        EXPECT_NE(out.log.find(c.log_has), std::string::npos) << c.text << "\n" << out.log;
    }
}

// Each case runs one macro text. A calculation on a missing variable creates it at zero, and
// results print with six decimals (10 - 4 = 6, times 3 is 18, divided by 4 gives 4.500000). Plain
// assignments keep text as written. A function name must touch its parenthesis, or "sqrt(" becomes
// an object name. A break inside a braced compound ends only the compound. The sixteenth header
// name takes the rest of the arguments, blanks included. Comparisons are made in single precision.
// The generator uses each case's name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Statements, MacroTextTest,
    ::testing::Values(
        MacroCase{"ReturnsAVariable", kD + "a = 5 ; return a", "", true, "5", ""},
        MacroCase{"CalculationCreatesAtZero", kD + "x += 2 ; return x", "", true, "2.000000",
                  "Created Variable \"x\"..."},
        MacroCase{"CalculationsOfEachKind",
                  kD + "x = 10 ; x -= 4 ; x *= 3 ; x /= 4 ; return x", "", true, "4.500000", ""},
        MacroCase{"DivideByZeroStops", kD + "x = 4 ; x /= 0 ; return x", "", false, "",
                  "Divide by 0 Error!"},
        MacroCase{"SquareRoot", kD + "x = 2 ; y = sqrt(x) ; return y", "", true, "1.414214",
                  "sqrt(x) evaluates to \"1.414214\"..."},
        MacroCase{"IntegerOfPi", kD + "y = int(PI) ; return y", "", true, "3",
                  "int(PI) converts to the integer \"3\"..."},
        MacroCase{"SpacedFunctionIsAnObjectCommand", kD + "x = 2 ; y = sqrt( x ) ; return y", "",
                  false, "", "Unable to find object \"sqrt(\"..."},
        MacroCase{"UnknownFunction", kD + "y = foo(2) ; return y", "", true, "",
                  "No built-in function \"foo()\"..."},
        MacroCase{"FunctionOfNonNumber", kD + "s = abc ; y = cos(s) ; return y", "", true, "",
                  "Variable \"s\" is not numerical...(value=\"abc\") "},
        MacroCase{"BracedClauseNeedsNoSemicolon",
                  kD + "x = 0 ; if x == 0 { x = 7 ; } return x", "", true, "7", ""},
        MacroCase{"SemicolonAfterBraceIsAnEmptyClause",
                  kD + "x = 0 ; if x == 0 { x = 7 ; } ; return x", "", false, "",
                  "Unable to find object \";\"..."},
        MacroCase{"LoopEndsAtBreak",
                  kD + "x = 0 ; loop { x += 1 ; if x >= 10 break ; } return x", "", true,
                  "10.000000", "Hittin' the brakes..."},
        MacroCase{"BreakInACompoundEndsOnlyTheCompound",
                  "<vls> ; x = 0 ; loop { x += 1 ; if x >= 10 { break ; } } return x", "", false,
                  "", ""},
        MacroCase{"ReturnEvaluatesEachWord", kD + "a = 1 ; return a b", "", true, "1 b",
                  "Returning \"1 b\"."},
        MacroCase{"ReturnThroughLevels", kD + "loop { { return deep ; } }", "", true, "deep",
                  "Returning \"deep\" (from 3 Levels)."},
        MacroCase{"ReturnFromAnIfEndsTheFile", kD + "if 1 < 2 return early ; return late", "",
                  true, "early", ""},
        MacroCase{"HeaderBindsArguments", "<vls> p q ; return p q", "7", true, "7 ", ""},
        MacroCase{"ExtraArgumentsAreIgnored", "<vls> p q ; return p q", "1 2 3", true, "1 2", ""},
        MacroCase{"SixteenthArgumentKeepsTheRest",
                  "<vls> a b c d e f g h i j k l m n o p ; return p",
                  "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16  17", true, "16  17", ""},
        MacroCase{"ClosingBraceWithoutOpener", kD + "a = 1 ; } ; return a", "", false, "",
                  "Closing parenthesis without matching opener..."},
        MacroCase{"KeywordsInAnyCase", "<VLS> ; DEBUG ; X = 1 ; IF x == 1 RETURN Yes", "", true,
                  "Yes", ""},
        MacroCase{"LoopKeywordInAnyCase", kD + "n = 0 ; Loop { n += 1 ; IF n >= 3 BREAK ; } Return n",
                  "", true, "3.000000", ""},
        MacroCase{"CommentClause", kD + "// a = 1 ; return a", "", true, "a", ""},
        MacroCase{"AssignmentNeedsThreeTokens", kD + "a = ; return a", "", false, "",
                  "Assignment requires 3 tokens minimum"},
        MacroCase{"CalculationNeedsThreeTokens", kD + "a += 1 2 ; return a", "", false, "",
                  "Calculations require 3 tokens exactly"},
        MacroCase{"NonNumericalVariable", kD + "a = x ; a += 1", "", false, "",
                  "Variable \"a\" is not numerical... (\"x\")."},
        MacroCase{"NonNumericalRightSide", kD + "a = 1 ; a += x", "", false, "",
                  "Right side of expression is not numerical... (\"x\")."},
        // The value "5;" begins with a number, and a value is numerical by
        // its beginning.
        MacroCase{"TrailingSemicolonStaysInTheValue", kD + "a = 5; ; b = a ; a += 1 ; return b a",
                  "", true, "5; 6.000000", ""},
        MacroCase{"IllegalOperator", kD + "if 1 != 2 a = 1", "", false, "",
                  "Illegal comparison operator \"!=\"."},
        MacroCase{"IncompleteCondition", kD + "if 1 < 2", "", false, "",
                  "Incomplete condition statement!"},
        MacroCase{"LeftSideNotNumerical", kD + "if x < 2 a = 1", "", false, "",
                  "Left side of comparison is not numerical..."},
        MacroCase{"FalseConditionSkips", kD + "a = 1 ; if a > 1 a = 2 ; return a", "", true, "1",
                  "Condition FALSE. associated clause skipped..."},
        MacroCase{"ComparisonsInSinglePrecision", kD + "if 0.1 == 0.10000000001 return same", "",
                  true, "same", "Condition TRUE. Interpreting associated clause..."},
        MacroCase{"CompoundMissingEnd", kD + "{ a = 1", "", false, "",
                  "Compound statement missing ending \"}\"..."},
        MacroCase{"LoopMissingEnd", kD + "loop { a = 1", "", false, "",
                  "Loop statement missing ending \"}\"..."},
        MacroCase{"BodyVariablesVanish", kD + "{ inner = 1 ; } return inner", "", true, "inner",
                  ""},
        MacroCase{"BodiesChangeTheirAncestorsVariables", kD + "a = 1 ; { a = 2 ; } return a", "",
                  true, "2", ""},
        MacroCase{"CallWithoutName", kD + "call", "", false, "",
                  "Call specified without file argument (2nd arg)."},
        MacroCase{"CallOfAMissingFile", kD + "call nope.vlm", "", false, "",
                  "macro file \"nope.vlm\" ain't \"ok\"."},
        MacroCase{"CallOutsideTheFolder", kD + "call ../m.vlm", "", false, "",
                  "macro file \"../m.vlm\" ain't \"ok\"."},
        MacroCase{"CallOfAnAbsoluteName", kD + "call /etc/m.vlm", "", false, "",
                  "macro file \"/etc/m.vlm\" ain't \"ok\"."},
        MacroCase{"CallsItselfUntilTheDepthEnds", kD + "call m.vlm", "", false, "", ""},
        MacroCase{"EndsWithoutReturn", kD + "a = 1", "", true, "", ""}),
    [](const ::testing::TestParamInfo<MacroCase>& info) { return std::string(info.param.name); });

TEST(MacroRun, ALoopThatNeverEndsIsStopped) {
    MacroFixture fixture;
    // The clause budget is lowered so that a loop whose break ends only its compound is stopped
    // quickly.
    fixture.budget_ = 5000;
    const MacroOutcome out = fixture.RunText(kD + "x = 0 ; loop { x += 1 ; if x >= 10 { break ; } }");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.log.find("Macro stopped after 5000 clauses"), std::string::npos);
}

// The assignments create v0 to v64, 65 variables. The 65th fails, showing a limit of 64 variables.
TEST(MacroRun, TooManyVariables) {
    MacroFixture fixture;
    std::string text = kD;
    for (int i = 0; i < 65; ++i)
        text += "v" + std::to_string(i) + " = " + std::to_string(i) + " ; ";
    text += "return v63";
    const MacroOutcome out = fixture.RunText(text);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.log.find("Too many variables. Cannot create \"v64\"..."), std::string::npos);
    // Exactly the limit is fine.
    const MacroOutcome fits = fixture.RunText(text.substr(0, text.find("v64")) + "return v63");
    EXPECT_TRUE(fits.ok);
    EXPECT_EQ(fits.result, "63");
}

// The callee binds p to 4 and returns "4 4". Its variable "local" never reaches the caller, where
// the word stays literal text. The called file is copied to a .vls cache, which later calls use
// even after the .vlm changes. A backslash separator names the same file.
TEST(MacroRun, CallsPassArgumentsAndGiveTheResult) {
    MacroFixture fixture;
    std::filesystem::create_directories(fixture.folder() / "sub");
    fixture.Write("sub/double.vlm", "<vls> p ; local = 1 ; return p p");
    const MacroOutcome out =
        fixture.RunText(kD + "r = call sub/double.vlm 4 ; return r local");
    EXPECT_TRUE(out.ok) << out.log;
    EXPECT_EQ(out.result, "4 4 local"); // the callee's variables are its own
    // The local file became the cache copy, which is taken from then on.
    EXPECT_EQ(testing_support::ReadText(fixture.folder() / "sub/double.vls"),
              "<vls> p ; local = 1 ; return p p");
    fixture.Write("sub/double.vlm", "<vls> p ; return changed");
    EXPECT_EQ(fixture.RunText(kD + "r = call sub\\double.vlm 4 ; return r").result, "4 4");
}

TEST(MacroRun, ACallThatFailsFailsTheCaller) {
    MacroFixture fixture;
    fixture.Write("bad.vlm", "<vls> ; x /= 0");
    // A divide by zero inside the callee makes the caller fail as well.
    EXPECT_FALSE(fixture.RunText(kD + "r = call bad.vlm ; return r").ok);
}

TEST(MacroRun, AnInvalidContextRunsNothing) {
    MacroFixture fixture;
    struct Case {
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        {"<vlsx> ; a = ! AskUserYesNo q", "m.vlm"}, // no header
        {"<vls>", "m.vlm"},                         // fewer than 3 tokens
        {"<vls> ; a = ! AskUserYesNo q", "m.txt"},  // not a macro name
        {"<vls> ; a = ! AskUserYesNo q", ".vlm"},   // nothing before the suffix
    };
    for (const Case& c : cases) {
        fixture.Write(c.name, c.file);
        // None of these files may run: the desktop is never asked anything, so AskUserYesNo was
        // not reached.
        const MacroOutcome out = fixture.RunNamed(c.name);
        EXPECT_FALSE(out.ok) << c.file;
        EXPECT_TRUE(fixture.desktop().questions().empty()) << c.file;
    }
}

// Clause 1 is the header, so the log starts at clause 2. Clauses are numbered in five digits, with
// details indented seven columns. A compound's line gains a closing " ;". Its body is numbered on
// its own and indented by a further seven columns.
TEST(MacroRun, LogLinesCarryClauseNumbersAndNesting) {
    MacroFixture fixture;
    const MacroOutcome out = fixture.RunText("<vls> ;\ndebug ;\na = 5 ;\n{ b = 1 ; }\n");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.log,
              "Vellum Macro Debug Log\n"
              "==========================\n\n"
              "log starts at clause 2...\n\n"
              "00003: a = 5 ;\n"
              "       Created Variable \"a\"...\n"
              "       \"5\" is a constant\n"
              "00004: { b = 1 ; } ;\n"
              "       00002: b = 1 ;\n"
              "              Created Variable \"b\"...\n"
              "              \"1\" is a constant\n");
}

// Without a debug clause, even a failing macro writes nothing to the log.
TEST(MacroRun, WithoutDebugNothingIsLogged) {
    MacroFixture fixture;
    const MacroOutcome out = fixture.RunText("<vls> ; x /= 0");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.log, "");
}

// --- Text limits -----------------------------------------------------------------

TEST(MacroText, TokensAtTheirLimits) {
    // The last allowed token takes the rest of the text, blanks and all.
    std::string text;
    // The first kMaxMacroTokens - 1 tokens take one "t" each, leaving six "t"s and "end" for the
    // last token. Its trailing blanks and newline are trimmed.
    for (size_t i = 0; i < kMaxMacroTokens + 5; ++i)
        text += "t ";
    text += "end   \n";
    const auto tokens = TokenizeMacro(text);
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->size(), kMaxMacroTokens);
    EXPECT_EQ(tokens->back(), "t t t t t t end");

    // Token text beyond its room refuses the file.
    EXPECT_TRUE(TokenizeMacro(std::string(kMaxMacroTokenText - 1, 'x')));
    EXPECT_FALSE(TokenizeMacro(std::string(kMaxMacroTokenText, 'x')));
    EXPECT_FALSE(TokenizeMacro("a " + std::string(kMaxMacroTokenText - 2, 'x')));
}

TEST(MacroText, HeaderAndNumbers) {
    // The header needs "<vls>" in any case at the very start, followed by white space and more
    // text.
    EXPECT_TRUE(HasMacroHeader("<vls> x"));
    EXPECT_TRUE(HasMacroHeader("<VLS>\tx"));
    EXPECT_FALSE(HasMacroHeader("<vls>"));
    EXPECT_FALSE(HasMacroHeader("<vls>x"));
    EXPECT_FALSE(HasMacroHeader(" <vls> x"));

    struct Case {
        const char* text;
        bool numerical;
        float value;
    };
    // A value is numerical by its beginning: leading blanks are skipped and trailing text is
    // ignored. "+-1" has no number. An exponent too large gives HUGE_VALF and one too small gives
    // 0.
    const Case cases[] = {
        {"5", true, 5},     {"  -2.5e1xyz", true, -25}, {"5;", true, 5},   {".5", true, 0.5f},
        {"+3", true, 3},    {"abc", false, 0},          {"", false, 0},    {"+-1", false, 0},
        {"1e99", true, HUGE_VALF}, {"1e-99", true, 0},
    };
    for (const Case& c : cases) {
        const std::optional<float> v = ScanMacroNumber(c.text);
        EXPECT_EQ(v.has_value(), c.numerical) << c.text;
        if (v && c.numerical) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
    EXPECT_EQ(FormatMacroNumber(3), "3.000000");
    // Six decimals are always printed, and a tiny negative value keeps its minus sign.
    EXPECT_EQ(FormatMacroNumber(-0.0000004), "-0.000000");
}

TEST(MacroText, ArgumentsAndValuesAreBounded) {
    // A single word longer than kMaxMacroValue is cut to exactly that length.
    const std::vector<std::string> args = CutArguments(std::string(10000, 'a'));
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].size(), kMaxMacroValue);

    MacroFixture fixture;
    const std::string long_word(5000, 'w');
    const MacroOutcome out = fixture.RunText("<vls> p ; a = p ; return a a", long_word);
    EXPECT_TRUE(out.ok);
    // Returning a 5000-character value twice gives a result cut at kMaxMacroValue.
    EXPECT_EQ(out.result.size(), kMaxMacroValue);
}

// Backslashes become slashes. Parent references, absolute names, drive-like prefixes, empty
// components, "./" and empty names are refused.
TEST(MacroNames, StayInTheirFolder) {
    struct Case {
        const char* name;
        const char* confined; // empty: refused
    };
    const Case cases[] = {
        {"a.vlm", "a.vlm"},       {"sub\\a.vlm", "sub/a.vlm"}, {"../a.vlm", ""},
        {"sub/../../a.vlm", ""}, {"/etc/a.vlm", ""},          {"\\a.vlm", ""},
        {"c:a.vlm", ""},          {"a//b.vlm", ""},            {"", ""},
        {"./a.vlm", ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = ConfineMacroName(c.name);
        EXPECT_EQ(got.value_or(""), c.confined) << c.name;
    }
    // Only the last component's extension becomes .vls, or .vls is added; dots in folder names
    // stay.
    EXPECT_EQ(MacroCachePath("/x/y.z/m.vlm"), "/x/y.z/m.vls");
    EXPECT_EQ(MacroCachePath("/x/y.z/m"), "/x/y.z/m.vls");
}

// A macro file named by its path is the user's own: an edit made after its
// cache copy runs, and the copy follows it; an unedited file keeps its copy.
TEST(MacroPath, AnEditedFileRunsItsEditNotTheOldCopy) {
    // The first load writes a .vls cache copy, and the next load of the unedited file comes from
    // it.
    MacroFixture fixture;
    fixture.Write("mine.vlm", "<vls> ; return 1");
    const std::string path = fixture.folder() / "mine.vlm";
    EXPECT_EQ(LoadMacroPath(path).text, "<vls> ; return 1");
    const std::filesystem::path cache = fixture.folder() / "mine.vls";
    ASSERT_TRUE(std::filesystem::exists(cache));
    EXPECT_TRUE(LoadMacroPath(path).from_cache);

    fixture.Write("mine.vlm", "<vls> ; return 2");
    // The edit is dated two seconds after the cache, so it counts as newer whatever the file
    // system's timestamp resolution.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(cache) +
                                               std::chrono::seconds(2));
    const MacroFileText edited = LoadMacroPath(path);
    EXPECT_EQ(edited.text, "<vls> ; return 2");
    EXPECT_FALSE(edited.from_cache);
    EXPECT_EQ(testing_support::ReadText(cache), "<vls> ; return 2");
}

// --- Loading from the site -------------------------------------------------------

class MacroDownloadTest : public ::testing::Test {
protected:
    // Runs the named macro with no arguments through a context that has the test session, so the
    // site can be asked. ok is Run's own answer.
    MacroOutcome Load(const std::string& name) {
        MacroEnvironment env = fixture_.Environment();
        env.session = &session_;
        auto run = std::make_shared<MacroRunState>(env);
        MacroContext context(&fixture_.root(), name, run);
        MacroOutcome out;
        out.ok = context.Run("", &out.result);
        return out;
    }
    // The path of a file in the fixture's macro folder.
    std::string Local(const std::string& name) { return fixture_.folder() / name; }

    testing_support::HttpTestServer server_;
    // server_ is declared before site_, and members are built in declaration order, so the address
    // exists when VELLUM_SITE is set.
    testing_support::ScopedEnv site_{"VELLUM_SITE", server_.address()};
    MacroFixture fixture_;
    InternetSession session_{"Vellum V2.28"};
};

// With no cache copy, the site's text wins over the local file and is written as the cache.
TEST_F(MacroDownloadTest, TheCacheComesFirstThenTheSiteThenTheLocalFile) {
    server_.SetBody("/vellum/member/a.vlm", "<vls> ; return site");
    fixture_.Write("a.vlm", "<vls> ; return local");
    EXPECT_EQ(Load("a.vlm").result, "site");
    EXPECT_EQ(testing_support::ReadText(Local("a.vls")), "<vls> ; return site");

    // With a cache copy the site is not asked again.
    server_.SetBody("/vellum/member/a.vlm", "<vls> ; return newer");
    const size_t asked = server_.requests().size();
    EXPECT_EQ(Load("a.vlm").result, "site");
    // The request count does not grow, so the cache copy was used without asking the site.
    EXPECT_EQ(server_.requests().size(), asked);
}

// A 404 answer and a kCut answer both leave the local file in use and unchanged.
TEST_F(MacroDownloadTest, AFailedDownloadKeepsTheLocalCopy) {
    server_.SetBody("/vellum/member/b.vlm", "<html>not here</html>", 404);
    server_.Set("/vellum/member/c.vlm", {testing_support::HttpTestServer::Kind::kCut, 200, "<vls> ; ret"});
    for (const char* name : {"b.vlm", "c.vlm"}) {
        fixture_.Write(name, "<vls> ; return local");
        EXPECT_EQ(Load(name).result, "local") << name;
        EXPECT_EQ(testing_support::ReadText(Local(name)), "<vls> ; return local") << name;
    }
    // Nothing usable anywhere: the context stays invalid.
    EXPECT_FALSE(Load("d.vlm").ok);
}

// RunNamedMacro looks for the name in the program folder, binds "hi" to a and returns "hi hi". A
// name leading outside that folder is refused.
TEST(RunNamedMacro, NamesAreLookedForBesideTheProgram) {
    testing_support::ScratchFolder folder;
    testing_support::WriteText(folder / "n.vlm", "<vls> a ; return a a");
    SetProgramFolderForTesting(folder.path());
    Clip root(nullptr, nullptr, nullptr);
    std::string result;
    EXPECT_TRUE(RunNamedMacro(root, "n.vlm", "hi", &result));
    EXPECT_EQ(result, "hi hi");
    EXPECT_FALSE(RunNamedMacro(root, "../n.vlm", "hi", &result));
    // The program folder is reset so later tests do not inherit the scratch folder.
    SetProgramFolderForTesting("");
}

} // namespace
} // namespace vellum
