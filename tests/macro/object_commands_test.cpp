// Built-in commands and object commands as macros reach them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "macro/object_commands.h"
#include "macro_fixture.h"
#include "prefs/preferences.h"
#include "project/clip_model.h"
#include "project/item_factories.h"
#include "render/effect_factory.h"

namespace vellum {
namespace {

using testing_support::MacroFixture;
using testing_support::MacroOutcome;

// Every macro starts with the header and "debug", so a failing run leaves a log that the tests
// search.
const std::string kD = "<vls> ; debug ; ";

TEST(BuiltinCommands, ReadTheClock) {
    MacroFixture f;
    f.clock_ = 123456;
    // Words after MilliTicksGet are ignored; the result is the fixture's counter, unchanged.
    const MacroOutcome out = f.RunText(kD + "x = ! MilliTicksGet ignored words ; return x");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.result, "123456");
}

TEST(BuiltinCommands, WaitsLookAtTheClockEveryTenMilliseconds) {
    MacroFixture f;
    f.clock_ = 1000;
    // MilliTicksWait 35 sleeps in 10 ms steps until 35 ms have passed: after three sleeps the
    // clock reads 1030, still short, so a fourth brings it to 1040.
    EXPECT_TRUE(f.RunText(kD + "! MilliTicksWait 35").ok);
    EXPECT_EQ(f.clock_, 1040u);
    EXPECT_EQ(f.sleeps_, (std::vector<std::uint32_t>{10, 10, 10, 10}));

    f.sleeps_.clear();
    // The clock already reads 1040, past 900, so no sleep happens.
    EXPECT_TRUE(f.RunText(kD + "! MilliTicksWaitFor 900").ok) << "already past";
    EXPECT_TRUE(f.sleeps_.empty());
    // From 1040, two 10 ms sleeps reach 1060.
    EXPECT_TRUE(f.RunText(kD + "! MilliTicksWaitFor 1060").ok);
    EXPECT_EQ(f.clock_, 1060u);

    // The comparison is signed: a target just "behind" a clock that wrapped
    // is already reached.
    f.sleeps_.clear();
    f.clock_ = 0x80000010u;
    // Target 20 minus clock 0x80000010 is 0x80000004 modulo 2^32, which is negative as a signed
    // 32-bit value, so the target counts as reached.
    EXPECT_TRUE(f.RunText(kD + "! MilliTicksWaitFor 20").ok);
    EXPECT_TRUE(f.sleeps_.empty());
}

TEST(BuiltinCommands, BadCommandsSayWhy) {
    struct Case {
        const char* clause;
        const char* log;
    };
    // "99999999999" lies beyond 32 bits and is rejected like "-5". A bare "!" is taken as an
    // object name, not as a command.
    const Case cases[] = {
        {"! MilliTicksWait -5", "-5 is not a positive integral number."},
        {"! MilliTicksWait x", "x is not a positive integral number."},
        {"! MilliTicksWait 99999999999", "99999999999 is not a positive integral number."},
        {"! MilliTicksWait", "MilliTicksWait requires 1 argument exactly."},
        {"! MilliTicksWaitFor 1 2", "MilliTicksWaitFor requires 1 argument exactly."},
        {"! AskUserYesNo", "AskUserYesNo requires 2 arguments (minimum)."},
        {"! Nothing", "Undefined Macro command (!) \"Nothing\"."},
        {"!", "Unable to find object \"!\"..."},
    };
    for (const Case& c : cases) {
        // A new fixture for each case starts with a fresh clock, sleep list and scratch folder.
        MacroFixture f;
        const MacroOutcome out = f.RunText(kD + c.clause);
        EXPECT_FALSE(out.ok) << c.clause;
        EXPECT_NE(out.log.find(c.log), std::string::npos) << c.clause << "\n" << out.log;
        EXPECT_TRUE(f.sleeps_.empty()) << c.clause;
    }
}

TEST(BuiltinCommands, QuestionsGoToTheDesktop) {
    struct Case {
        const char* command;
        // With no queued answer, the scripted desktop answers with the request's default button.
        std::optional<MessageAnswer> answer; // none: the default button
        MessageButtons buttons;
        MessageAnswer preset;
        const char* result;
    };
    // The word order after AskUser sets the default: YesNo presets Yes, NoYes presets No. The
    // result is 1 for Yes or Ok and 0 otherwise. The lower-case name shows that command names
    // ignore case.
    const Case cases[] = {
        {"AskUserYesNo", std::nullopt, MessageButtons::YesNo, MessageAnswer::Yes, "1"},
        {"AskUserYesNo", MessageAnswer::No, MessageButtons::YesNo, MessageAnswer::Yes, "0"},
        {"AskUserNoYes", std::nullopt, MessageButtons::YesNo, MessageAnswer::No, "0"},
        {"AskUserOkCancel", std::nullopt, MessageButtons::OkCancel, MessageAnswer::Ok, "1"},
        {"AskUserCancelOk", std::nullopt, MessageButtons::OkCancel, MessageAnswer::Cancel, "0"},
        {"askusercancelok", MessageAnswer::Ok, MessageButtons::OkCancel, MessageAnswer::Cancel, "1"},
    };
    for (const Case& c : cases) {
        MacroFixture f;
        if (c.answer)
            f.desktop().QueueMessageAnswer(*c.answer);
        const MacroOutcome out =
            f.RunText(kD + "ok = ! " + c.command + " Save the clip? ; return ok");
        EXPECT_TRUE(out.ok) << c.command;
        EXPECT_EQ(out.result, c.result) << c.command;
        const std::vector<Question> asked = f.desktop().questions();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Question");
        // The question text keeps the space that stood before ";".
        EXPECT_EQ(asked[0].text, "Save the clip? ");
        // std::get throws if the question was not a message box request.
        const auto& request = std::get<MessageBoxRequest>(asked[0].request);
        EXPECT_EQ(request.kind, MessageKind::Question);
        EXPECT_EQ(request.buttons, c.buttons) << c.command;
        EXPECT_EQ(request.default_answer, c.preset) << c.command;
    }
}

// A root with a selected media clip (with its rectangle variables) and a
// video effect.
class ObjectCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clip& root = f_.root();
        clip_ = root.AppendClip(std::make_unique<Clip>(root.frame()));
        ASSERT_NE(clip_, nullptr);
        RegisterMediaClipVariables(*clip_, false);
        // SetRange takes a start and a length, so the clip begins 2000 ms into the root.
        clip_->SetRange(2000, 6000);
        // The root's video effect is what the "cv" names below reach.
        ASSERT_TRUE(root.AppendVideoEffect(CreateVideoEffect(effect_type::kUpSideDown, root)));
    }
    // Making the clip current is what lets the "cc" prefix reach it.
    void Select() { f_.root().set_current_clip(clip_); }

    MacroOutcome Run(const std::string& body) { return f_.RunText(kD + body); }

    MacroFixture f_;
    Clip* clip_ = nullptr;
};

TEST_F(ObjectCommandTest, VariablesOfTheSelectedClip) {
    Select();
    // SRC_L, IDS_SRC_L and src_l reach the same variable. SetValue returns the value it replaced
    // (0), and GetValue then reads the 0.5 it set.
    MacroOutcome out = Run("t = cc.SRC_L GetValue ; v = cc.IDS_SRC_L SetValue 0.5 ; "
                           "w = cc.src_l GetValue ; return t v w");
    EXPECT_TRUE(out.ok) << out.log;
    EXPECT_EQ(out.result, "0.000000 0.000000 0.500000");

    out = Run("v = cc.SRC_L SetValue max ; w = cc.SRC_L GetValue ; return v w");
    EXPECT_TRUE(out.ok) << out.log;
    // For "max", SetValue returns an empty text, so the result starts with the space before w.
    EXPECT_EQ(out.result, " 1.000000");
    EXPECT_NE(out.log.find("Commanding object \"cc.SRC_L\" to \"SetValue max\"."), std::string::npos);
    EXPECT_NE(out.log.find("Object command returned \"1.000000\"."), std::string::npos);

    // A value that cannot be read fails the clause, and the log names the command.
    out = Run("v = cc.SRC_L SetValue nonsense");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.log.find("Failure of command \"SetValue nonsense\"..."), std::string::npos);
}

TEST_F(ObjectCommandTest, VerbArgumentsNamingVariablesAreReplaced) {
    Select();
    // The macro variable s is replaced by its value in the verb, as the log line shows. SetTime
    // returns the old clip time (0). The clip starts at 2000 ms, so its 2.5 s is 4.5 s for the
    // root.
    const MacroOutcome out = Run("s = 2.5 ; old = cc.. SetTime s ; now = cc.. GetTime ; "
                                 "root = * GetTime ; return old now root");
    EXPECT_TRUE(out.ok) << out.log;
    EXPECT_EQ(out.result, "0.000000 2.500000 4.500000");
    EXPECT_NE(out.log.find("Commanding object \"cc..\" to \"SetTime 2.5\"."), std::string::npos);
}

TEST_F(ObjectCommandTest, WithoutASelectionThePrefixFallsThroughToTheRoot) {
    // The root has no rectangle variables of its own: nothing answers.
    MacroOutcome out = Run("t = cc.SRC_L GetValue");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.log.find("Unable to find object \"cc.SRC_L\"..."), std::string::npos);
    // The rest of the name is looked up in the root.
    out = Run("t = cc.. GetTime ; return t");
    EXPECT_TRUE(out.ok) << out.log;
    EXPECT_EQ(out.result, "0.000000");
}

TEST_F(ObjectCommandTest, NamesOfTheRoot) {
    struct Case {
        const char* name_and_verb;
        bool ok;
        const char* result;
    };
    // The corner names ignore case. "mt" takes a child ID with or without "#", and 340 finds no
    // child. A failed run leaves the result empty.
    const Case cases[] = {
        {"nw GetID", true, "497"},
        {"NE GetID", true, "498"},
        {"sw GetID", true, "499"},
        {"se GetType", true, "UIItem"},
        {"mt.336 GetID", true, "336"},
        {"mt.#339 GetID", true, "339"},
        {"mt GetType", true, "UIItem"},
        {"prefs GetType", true, "UIItem"},
        {"*.prefs GetType", true, "UIItem"},
        {"* GetPosition", true, "0.000000"},
        {"cv.. GetID", false, ""}, // effects answer no verbs
        {"cv.mt GetID", false, ""}, // effects carry no tempo grid
        {"mt.340 GetID", false, ""},
        {"r1.q GetID", false, ""}, // no rectangle editor yet
        {"nowhere GetID", false, ""},
    };
    for (const Case& c : cases) {
        const MacroOutcome out = Run(std::string("r = ") + c.name_and_verb + " ; return r");
        EXPECT_EQ(out.ok, c.ok) << c.name_and_verb << "\n" << out.log;
        EXPECT_EQ(out.result, c.result) << c.name_and_verb;
    }
    // Run without "return" so the log shows that the effect itself rejected the verb, rather than
    // the name failing to resolve.
    const MacroOutcome effect = Run("cv.. GetID");
    EXPECT_NE(effect.log.find("Failure of command \"GetID\"..."), std::string::npos);
}

TEST_F(ObjectCommandTest, NamesNestThroughTheSelectedClip) {
    Select();
    clip_->tempo_grid().SetBeatsPerMinute(90);
    // MacroObjects owns the tempo grid and preferences objects that Find hands out. "cc.mt" binds
    // that grid object to the selected clip's tempo grid.
    MacroObjects objects;
    UIItem* grid = objects.Find(f_.root(), "cc.mt");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(objects.tempo_grid().grid(), &clip_->tempo_grid());
    EXPECT_EQ(objects.Find(f_.root(), "cc.."), clip_);
    EXPECT_EQ(objects.Find(f_.root(), "*"), &f_.root());
    EXPECT_EQ(objects.Find(f_.root(), "cc.prefs"), &objects.preferences());
    // An empty name and a name ending in a bare dot both find nothing.
    EXPECT_EQ(objects.Find(f_.root(), ""), nullptr);
    EXPECT_EQ(objects.Find(f_.root(), "cc."), nullptr);
}

// An object of a layer above (the program's info browser) joins as "help"
// through its source; without one the name is no object and reaches no
// child of the root.
TEST(MacroObjectSource, TheHelpRowAsksItsSourceForTheRootsObject) {
    MacroFixture f;
    // Records each verb it receives, and refuses only "refuse".
    struct Recorder : UIControl {
        std::string verbs;
        bool MacroCommand(std::string_view verb, std::string* result) override {
            verbs += std::string(verb) + ";";
            result->clear();
            return verb != "refuse";
        }
    } help;
    Clip* asked = nullptr;
    // The source is registered process-wide and receives the root being searched. It is cleared
    // again below, which also keeps it from reaching later tests.
    SetMacroObjectSource(kMacroHelpObject, [&](Clip& root) -> UIItem* {
        asked = &root;
        return &help;
    });
    MacroObjects objects;
    EXPECT_EQ(objects.Find(f.root(), "help"), &help);
    EXPECT_EQ(asked, &f.root());
    EXPECT_EQ(objects.Find(f.root(), "HELP"), &help);
    // "help" is found only as a top-level name, not through the selected-clip prefix.
    EXPECT_EQ(objects.Find(f.root(), "cc.help"), nullptr);
    // Each verb reaches the object unchanged, "#12" included.
    EXPECT_TRUE(f.RunText("<vls> ; help 387 ; help #12 ; ").ok);
    EXPECT_EQ(help.verbs, "387;#12;");
    EXPECT_FALSE(f.RunText("<vls> ; help refuse ; ").ok);

    // An empty function removes the source, after which "help" no longer resolves.
    SetMacroObjectSource(kMacroHelpObject, {});
    EXPECT_EQ(objects.Find(f.root(), "help"), nullptr);
    const MacroOutcome gone = f.RunText("<vls> ; debug ; help 387 ; ");
    EXPECT_FALSE(gone.ok);
    EXPECT_NE(gone.log.find("Unable to find object \"help\""), std::string::npos) << gone.log;
}

TEST(PreferencesObject, ShowStatusMessagesIsReadAndSet) {
    // The option is process-wide state: it is saved, forced to 0 so the first set returns 0, and
    // restored at the end.
    Option* option = Preferences().layout().Find(kIdsShowStatusMessages);
    ASSERT_NE(option, nullptr);
    const int64_t saved = option->number;
    option->number = 0;
    MacroFixture f;
    const MacroOutcome out =
        f.RunText(kD + "a = prefs set ShowStatusMessages yes ; b = prefs get showstatusmessages ; "
                       "c = prefs set ShowStatusMessages no ; d = prefs get ShowStatusMessages ; "
                       "return a b c d");
    EXPECT_TRUE(out.ok) << out.log;
    // "set" returns the previous value: yes returns 0, get returns 1, no returns 1, get returns 0.
    // The lower-case get shows option names ignore case.
    EXPECT_EQ(out.result, "0 1 1 0");
    EXPECT_FALSE(f.RunText(kD + "prefs get Other").ok);
    // Both an unknown option and a set without a value fail the clause.
    EXPECT_FALSE(f.RunText(kD + "prefs set ShowStatusMessages").ok);
    option->number = saved;
}

} // namespace
} // namespace vellum
