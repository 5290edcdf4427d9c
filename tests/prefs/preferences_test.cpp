/*
 * Checks the preference store that holds the skin's element tree, the layout and output option
 * lists and the translated texts, together with its reading and writing of skin files. A fixture
 * gives each test its own program folder, configuration folder and C locale, restores the
 * environment afterwards and clears the shared translated strings. The tests go from the default
 * shape and limits through skin-file round trips, damaged input and missing files, to the choice
 * of language and skin folder, lookups that climb the element tree, and the skins shipped in the
 * data folder.
 */
#include "prefs/preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/string_table.h"
#include "platform/user.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Makes the missing folders first; binary mode writes the text byte for byte, so a carriage return
// or line feed reaches the file exactly as given.
void WriteAll(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A program folder and a configuration folder of the test's own; the
// translations of the shared string table are put back afterwards.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test's name, so tests running at once
        // never share a folder, and anything left from an earlier run is removed before use.
        dir_ = fs::temp_directory_path() /
               ("vellum-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program");
        // Shipped skins are then looked up under program/<language>/default.skn inside the test's
        // folder.
        SetProgramFolderForTesting((dir_ / "program").string());
        // The user's skins come from config/Vellum/<language> in the same folder, away from the
        // tester's own settings.
        Save("XDG_CONFIG_HOME", (dir_ / "config").string());
        // The C locale makes the default language English, as the locale cases further down show.
        Save("LC_ALL", "C");
        // Made only after the folders and the environment are in place.
        store_ = std::make_unique<PreferenceStore>();
    }
    void TearDown() override {
        // The store goes first, then the shared string table loses its translations and the
        // program folder is unset.
        store_.reset();
        ClearTranslatedStrings();
        SetProgramFolderForTesting("");
        // An empty saved value stands both for a variable that was unset and for an empty one, and
        // either is unset again.
        for (auto& [name, value] : saved_) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(dir_);
    }
    void Save(const std::string& name, const std::string& value) {
        // The old value is kept before it is overwritten, with the empty string for a variable
        // that was not set.
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Writes the text as a skin under the test folder and returns its path; a second call with the
    // same name overwrites it.
    std::string Skin(std::string_view text, const std::string& name = "test.skn") {
        WriteAll(dir_ / name, text);
        return (dir_ / name).string();
    }

    fs::path dir_;
    std::vector<std::pair<std::string, std::string>> saved_;
    std::unique_ptr<PreferenceStore> store_;
};

// --- Defaults and the shape of the store ----------------------------------------------

TEST_F(SkinTest, DefaultsHaveTheRootListsAndElementsInCreationOrder) {
    // Three root entries in order: the skin list, the layout and the output, each pointing at the
    // store's own list.
    const OptionList& root = store_->root();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root.at(0).id, kIdsSkin);
    EXPECT_EQ(root.at(0).list, &store_->skin_list());
    EXPECT_EQ(root.at(1).list, &store_->layout());
    EXPECT_EQ(root.at(2).list, &store_->output());
    // The skin list starts with the texts, then the elements as created.
    EXPECT_EQ(store_->skin_list().at(0).id, kIdsSkinnableText);
    // The skin list's first entry is the translation list, which is why the skin list is one
    // longer than the element list.
    EXPECT_EQ(store_->skin_list().at(0).list, &store_->translation());
    const auto& elements = store_->elements();
    ASSERT_GE(elements.size(), 60u);
    EXPECT_EQ(elements.front()->id, 555);
    EXPECT_EQ(elements[1]->id, 556);
    EXPECT_EQ(elements.back()->id, 359);
    EXPECT_EQ(store_->skin_list().size(), elements.size() + 1);
    // For each element with a parent, no element at its own index or later may carry the parent's
    // id, so every parent comes earlier in creation order and no element is its own parent.
    for (size_t i = 0; i < elements.size(); ++i) {
        // Every parent is created before its children.
        if (elements[i]->parent) {
            for (size_t j = i; j < elements.size(); ++j)
                EXPECT_NE(elements[j]->id, elements[i]->parent) << elements[i]->id;
        }
    }
    // A translation entry for each text the program has, in id order.
    EXPECT_EQ(store_->translation().Find(591)->text, "Help Home");
    // Text 591 defaults to its built-in English text, kept as a Text option.
    EXPECT_EQ(store_->translation().Find(591)->kind, OptionKind::Text);
}

// The expected defaults of one element; kNoColor marks a colour that is not set, which is not the
// same as 0.
struct ElementCase {
    int id;
    int parent;
    std::string image;
    ColorRef fg;
    ColorRef bg;
    bool tiled;
};

TEST_F(SkinTest, ElementDefaults) {
    const ElementCase cases[] = {
        {555, 0, "vellpat.jpg", 0, kNoColor, true},
        {556, 555, "vellmark.jpg", kNoColor, kNoColor, false},
        {593, 555, "vellhelp.jpg", 0, 0x00FFFF, true},
        {624, 555, "", 0x0000FF, 0xFF7F7F, false},
        {444, 446, "", 0xFFFFFF, 0x7F0000, false},
        {591, 617, "", kNoColor, kNoColor, false},
        {592, 617, "", 0, 0x00FF00, false},
        {359, 617, "", 0x0000FF, 0xFFFFFF, false},
        {351, 624, "", kNoColor, kNoColor, false},
    };
    for (const ElementCase& c : cases) {
        const SkinElement* e = store_->FindElement(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->parent, c.parent) << c.id;
        EXPECT_EQ(e->image(), c.image) << c.id;
        EXPECT_EQ(e->foreground(), c.fg) << c.id;
        EXPECT_EQ(e->background(), c.bg) << c.id;
        EXPECT_EQ(e->tiled(), c.tiled) << c.id;
        // Every element's image option carries the image filter, whatever its default picture.
        EXPECT_EQ(e->options.Find(kIdsSkinImage)->filter, kImageFilter);
    }
}

TEST_F(SkinTest, LayoutAndOutputDefaults) {
    struct Case {
        const OptionList* list;
        int id;
        OptionKind kind;
        int64_t number;
    };
    // Each entry's kind and default number; 645 is the language, an Integer defaulting to English,
    // and the rest are Bool entries holding 0 or 1.
    const Case cases[] = {
        {&store_->layout(), 645, OptionKind::Integer, kLanguageEnglish},
        {&store_->layout(), 335, OptionKind::Bool, 0},
        {&store_->layout(), 475, OptionKind::Bool, 1},
        {&store_->layout(), 476, OptionKind::Bool, 0},
        {&store_->layout(), 485, OptionKind::Bool, 1},
        {&store_->layout(), 486, OptionKind::Bool, 0},
        {&store_->layout(), 90, OptionKind::Bool, 0},
        {&store_->layout(), 95, OptionKind::Bool, 0},
        {&store_->layout(), 492, OptionKind::Bool, 1},
        {&store_->layout(), 312, OptionKind::Bool, 1},
        {&store_->layout(), 567, OptionKind::Bool, 1},
        {&store_->layout(), 364, OptionKind::Bool, 1},
        {&store_->output(), 480, OptionKind::Bool, 1},
        {&store_->output(), 571, OptionKind::Bool, 1},
        {&store_->output(), 503, OptionKind::Bool, 0},
    };
    EXPECT_EQ(store_->layout().size(), 12u);
    for (const Case& c : cases) {
        const Option* o = c.list->Find(c.id);
        ASSERT_NE(o, nullptr) << c.id;
        EXPECT_EQ(o->kind, c.kind) << c.id;
        EXPECT_EQ(o->number, c.number) << c.id;
    }
    EXPECT_EQ(store_->OutputText(kIdsCopyright), UserName());
    EXPECT_EQ(store_->OutputText(kIdsAuthor), UserName());
    EXPECT_EQ(store_->output().Find(kIdsAuthor)->flags, kOptionFlagOutput);
    EXPECT_EQ(store_->OutputText(kIdsClipComments), "");
}

// An option with only its id set, everything else left at its default.
Option Numbered(int id) {
    Option o;
    o.id = id;
    return o;
}

// --- Limits ----------------------------------------------------------------------------

TEST_F(SkinTest, ListsAndElementsStopAtTheirLimits) {
    OptionList list;
    // Ids 1 to kMaxOptions fill the list exactly; the next add is refused and leaves nothing
    // findable.
    for (size_t i = 0; i < kMaxOptions; ++i)
        ASSERT_TRUE(list.Add(Numbered(static_cast<int>(i + 1))));
    EXPECT_FALSE(list.Add(Numbered(5000)));
    EXPECT_EQ(list.size(), kMaxOptions);
    EXPECT_EQ(list.Find(5000), nullptr);

    const size_t before = store_->elements().size();
    // 555 is already a default element, so adding it again fails before any limit is reached.
    EXPECT_EQ(store_->AddElement(555, 0), nullptr) << "an id is an element once";
    int id = 2000;
    // Fills to the limit with fresh ids from 2000 under 555; the add after that is refused.
    while (store_->elements().size() < kMaxSkinElements)
        ASSERT_NE(store_->AddElement(id++, 555), nullptr);
    EXPECT_EQ(store_->AddElement(id, 555), nullptr);
    EXPECT_EQ(store_->elements().size(), kMaxSkinElements);
    // Proves the loop added at least one element, so the limit was really reached by adding.
    EXPECT_GT(kMaxSkinElements, before);
    // The element list is an option list too, and still consistent.
    EXPECT_EQ(store_->skin_list().size(), kMaxSkinElements + 1);
    // Loading the defaults drops every added element and rebuilds the default count.
    store_->LoadDefaults();
    EXPECT_EQ(store_->elements().size(), before);
}

// --- Skin files ------------------------------------------------------------------------

TEST_F(SkinTest, EveryLayoutAndOutputValueSurvivesWriteAndRead) {
    // Each writable entry set away from its default.
    for (OptionList* list : {&store_->layout(), &store_->output()}) {
        // Each entry is moved away from its default: flags flip, integers and colours become 7, or
        // 9 when already 7, doubles become 2.5, and texts get quotes and an equals sign so the
        // writer's quoting is tested; lists are skipped.
        for (Option& o : list->options()) {
            switch (o.kind) {
            case OptionKind::Bool:
                o.number = o.number ? 0 : 1;
                break;
            case OptionKind::Integer:
            case OptionKind::Color:
                o.number = o.number == 7 ? 9 : 7;
                break;
            case OptionKind::Double:
                o.real = 2.5;
                break;
            case OptionKind::Text:
            case OptionKind::ImageFile:
                o.text = "value " + std::to_string(o.id) + " = \"with quotes\"";
                break;
            case OptionKind::List:
                break;
            }
        }
    }
    // Copies taken after the changes, to compare with what a fresh store reads.
    const std::vector<Option> layout = store_->layout().options();
    const std::vector<Option> output = store_->output().options();
    const std::string path = (dir_ / "round.skn").string();
    ASSERT_TRUE(store_->WriteSkin(path));

    // A fresh store holds only defaults, so whatever matches the copies came from the file.
    PreferenceStore fresh;
    SkinReadResult read = fresh.ReadSkin(path);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(fresh.layout().size(), layout.size());
    ASSERT_EQ(fresh.output().size(), output.size());
    auto same = [](const Option& a, const Option& b) {
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.number, b.number) << a.id;
        EXPECT_EQ(a.real, b.real) << a.id;
        EXPECT_EQ(a.text, b.text) << a.id;
    };
    for (size_t i = 0; i < layout.size(); ++i)
        same(fresh.layout().at(i), layout[i]);
    for (size_t i = 0; i < output.size(); ++i)
        same(fresh.output().at(i), output[i]);
    // The language is written like the others.
    EXPECT_EQ(ReadProfileString(path, "Layout", "645"), "7");
}

TEST_F(SkinTest, ElementsTextsAndLineBreaksSurviveWriteAndRead) {
    SkinElement* button = store_->FindElement(591);
    // A name with a space and a slash, to check both survive writing.
    button->set_image("pictures/help button.png");
    button->set_foreground(0x123456);
    button->set_background(kNoColor);
    button->set_tiled(true);
    store_->FindElement(555)->set_image("");
    store_->SetText(591, "Start");
    const std::string path = (dir_ / "round.skn").string();
    ASSERT_TRUE(store_->WriteSkin(path));
    // The cleared picture is written as a present but empty key: the "missing" default passed here
    // is not returned.
    EXPECT_EQ(ReadProfileString(path, "S_555", "image", "missing"), "");
    // kNoColor is written as -1.
    EXPECT_EQ(ReadProfileString(path, "S_591", "bg"), "-1");

    // Back to defaults first, so the checks that follow show what the read restored.
    store_->LoadDefaults();
    EXPECT_EQ(store_->Text(591), "Help Home");
    EXPECT_EQ(store_->ReadSkin(path).problem, "");
    const SkinElement* e = store_->FindElement(591);
    EXPECT_EQ(e->image(), "pictures/help button.png");
    EXPECT_EQ(e->foreground(), 0x123456);
    EXPECT_EQ(e->background(), kNoColor);
    EXPECT_TRUE(e->tiled());
    EXPECT_EQ(store_->FindElement(555)->image(), "");
    EXPECT_EQ(store_->Text(591), "Start");
    // Text 411, left alone, comes back as the built-in text with its line break intact.
    EXPECT_EQ(store_->Text(411), std::string(BuiltinString(411)));
    EXPECT_NE(store_->Text(411).find('\n'), std::string::npos);
}

TEST_F(SkinTest, ATranslationOnlySkinRenamesOneText) {
    PreferenceStore defaults;
    // A skin written from a default store, the reference for everything the translation skin
    // leaves alone.
    const std::string before = (dir_ / "before.skn").string();
    ASSERT_TRUE(defaults.WriteSkin(before));

    SkinReadResult read = store_->ReadSkin(Skin("[Translation]\n591=Start\n"));
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(store_->Text(591), "Start");
    EXPECT_EQ(StringById(591), "Start");
    EXPECT_EQ(store_->translation().Find(591)->text, "Start");
    // Everything else as it was: the written skins differ in that one line.
    const std::string after = (dir_ / "after.skn").string();
    ASSERT_TRUE(store_->WriteSkin(after));
    // Once 591 is put back to its default in the written profile, the two texts must be equal, so
    // that key was the only difference.
    Profile a, b;
    a.Load(before);
    b.Load(after);
    EXPECT_EQ(b.GetString("Translation", "591"), "Start");
    b.SetString("Translation", "591", "Help Home");
    EXPECT_EQ(a.Text(), b.Text());
}

TEST_F(SkinTest, ElementSections) {
    struct Case {
        const char* name;
        const char* section;
        ColorRef fg;
        ColorRef bg;
        std::string image;
        bool tiled;
    };
    // Element 593 starts with image vellhelp.jpg, fg 0, bg 0x00FFFF, tiled.
    const Case cases[] = {
        {"fg -1 sets no colour", "[S_593]\ntile=0\nfg=-1\nbg=255\n", kNoColor, 255,
         "vellhelp.jpg", false},
        {"no tile key: ignored", "[S_593]\nfg=-1\nbg=-1\nimage=x.png\n", 0, 0x00FFFF,
         "vellhelp.jpg", true},
        {"empty tile: ignored", "[S_593]\ntile=\nfg=5\n", 0, 0x00FFFF, "vellhelp.jpg", true},
        {"empty image clears it", "[S_593]\ntile=1\nimage=\n", 0, 0x00FFFF, "", true},
        {"empty colours read as 0", "[S_593]\ntile=1\nfg=\nbg=\n", 0, 0, "vellhelp.jpg", true},
        {"backslashes become slashes", "[S_593]\ntile=7\nimage=skins\\blue.png\n", 0, 0x00FFFF,
         "skins/blue.png", true},
        {"section names ignore case", "[s_593]\nTILE=0\nFG=16711680\n", 0xFF0000, 0x00FFFF,
         "vellhelp.jpg", false},
    };
    // Each case starts from defaults. A section with no tile key or an empty one is skipped whole,
    // so its colours and picture are not applied; a non-empty tile such as 7 counts as tiled;
    // FG=16711680 is 0xFF0000 in decimal, read under a lower-case section name and upper-case
    // keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_->LoadDefaults();
        store_->ReadSkin(Skin(c.section));
        const SkinElement* e = store_->FindElement(593);
        EXPECT_EQ(e->foreground(), c.fg);
        EXPECT_EQ(e->background(), c.bg);
        EXPECT_EQ(e->image(), c.image);
        EXPECT_EQ(e->tiled(), c.tiled);
    }
}

TEST_F(SkinTest, AnEmptyCopyrightIsWrittenEmptyAndReadsBackAsTheDefault) {
    store_->output().Find(kIdsCopyright)->text.clear();
    const std::string path = (dir_ / "empty.skn").string();
    ASSERT_TRUE(store_->WriteSkin(path));
    Profile written;
    written.Load(path);
    EXPECT_TRUE(written.HasKey("Output", "363"));
    EXPECT_EQ(written.GetString("Output", "363", "missing"), "");
    PreferenceStore fresh;
    fresh.ReadSkin(path);
    EXPECT_EQ(fresh.OutputText(kIdsCopyright), UserName());
}

// Damaged and hostile skins: never a crash, the store keeps the kinds it
// has, what could be read is used and the first problem is named.
TEST_F(SkinTest, BadSkinsKeepTheStoreSound) {
    struct Case {
        const char* name;
        std::string text;
        bool problem;
    };
    // Used both as a case that must name a problem and, further down, to check that an over-long
    // text is cut.
    const std::string too_long(5000, 'x');
    std::string garbage;
    // A fixed byte pattern: 131 is odd, so each run of 256 values of i gives every byte from 0 to
    // 255 once, and 4096 bytes cover each sixteen times.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 131 + 17) & 0xFF);
    // problem says whether the read must name one: a layout or colour value that is no number and
    // an over-long value do, while missing sections, odd ids, garbage, a cut-off file and huge
    // numbers are read quietly.
    const Case cases[] = {
        {"no sections", "591=Start\n", false},
        {"ids out of range", "[Translation]\n0=zero\n1024=big\n-5=neg\n99999999999=huge\n", false},
        {"layout not a number", "[Layout]\n335=yes\n475=1\n", true},
        {"colour not a number", "[S_555]\ntile=1\nfg=red\n", true},
        {"value far too long", "[Translation]\n591=" + too_long + "\n", true},
        {"binary garbage", garbage, false},
        {"truncated", "[Transl", false},
        {"huge numbers", "[Layout]\n645=99999999999999\n[S_555]\ntile=1\nbg=-99999999999\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so one skin's values cannot carry into the next.
        store_->LoadDefaults();
        SkinReadResult read = store_->ReadSkin(Skin(c.text));
        EXPECT_TRUE(read.found);
        EXPECT_EQ(!read.problem.empty(), c.problem) << read.problem;
        // Whatever was read, the shape holds: texts within the length limit, the list sizes fixed
        // at 12 and 6, and every flag 0 or 1.
        EXPECT_LE(store_->Text(591).size(), kMaxPreferenceText);
        EXPECT_EQ(store_->layout().size(), 12u);
        EXPECT_EQ(store_->output().size(), 6u);
        for (const Option& o : store_->layout().options()) {
            if (o.kind == OptionKind::Bool) {
                EXPECT_TRUE(o.number == 0 || o.number == 1) << o.id;
            }
        }
    }
    // What could be read was used.
    store_->LoadDefaults();
    // A bad value does not stop the read: 475 after the refused 335 in the same section is still
    // taken, and the long text is cut to the limit rather than dropped.
    store_->ReadSkin(Skin("[Layout]\n335=yes\n475=0\n[Translation]\n591=" + too_long + "\n"));
    EXPECT_FALSE(store_->LayoutFlag(335));
    EXPECT_FALSE(store_->LayoutFlag(475));
    EXPECT_EQ(store_->Text(591), too_long.substr(0, kMaxPreferenceText));
    store_->ReadSkin(Skin("[Layout]\n645=99999999999999\n"));
    // An over-large number is clamped to the int32 maximum, 2147483647, yet the store's language
    // stays English.
    EXPECT_EQ(store_->layout().Find(645)->number, 2147483647);
    EXPECT_EQ(store_->language(), kLanguageEnglish);
}

// Whatever a skin held, the store writes it back so that reading the
// written skin gives the same store.
TEST_F(SkinTest, WhatWasReadWritesBackTheSame) {
    // Inputs with carriage returns, a backslash before n, quotes and an out-of-range language; the
    // first write need not match the input, but reading it and writing again must give the same
    // text.
    const std::string inputs[] = {
        "[S_556]\ntile=0\nimage=ve\rllmark.jpg\n",
        "[Translation]\n591=a\rb\n592=\r\n593=x\\ny\n",
        "[Output]\n478=\"  padded  \"\n363='quoted'\n",
        "[Layout]\n645=-12\n335=7\n",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        store_->LoadDefaults();
        store_->ReadSkinText(input);
        const std::string first = store_->SkinText();
        store_->LoadDefaults();
        store_->ReadSkinText(first);
        EXPECT_EQ(store_->SkinText(), first);
    }
    store_->LoadDefaults();
    store_->ReadSkinText("[S_556]\ntile=0\nimage=my\rpic.jpg\n");
    // A carriage return inside a picture name is removed on reading.
    EXPECT_EQ(store_->FindElement(556)->image(), "mypic.jpg");
}

TEST_F(SkinTest, MissingAndUnreadableFiles) {
    store_->SetText(591, "Mine");
    // A file that does not exist is not a problem and changes nothing, so the unsaved text stays.
    SkinReadResult missing = store_->ReadSkin((dir_ / "none.skn").string());
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.problem, "");
    EXPECT_EQ(store_->Text(591), "Mine");
    // A folder under a skin's name cannot be read: not found, but with a problem named, and the
    // store still untouched.
    fs::create_directories(dir_ / "folder.skn");
    SkinReadResult folder = store_->ReadSkin((dir_ / "folder.skn").string());
    EXPECT_FALSE(folder.found);
    EXPECT_NE(folder.problem, "");
    EXPECT_EQ(store_->Text(591), "Mine");
}

TEST_F(SkinTest, WriteSkinReplacesTheWholeFileOrNothing) {
    const std::string path = Skin("[Old]\nstale=1\n", "replace.skn");
    ASSERT_TRUE(store_->WriteSkin(path));
    Profile written;
    written.Load(path);
    // The stale section is gone, so the write replaced the whole file instead of updating it.
    EXPECT_FALSE(written.HasSection("Old"));
    EXPECT_EQ(written.GetString("Translation", "591"), "Help Home");
    // A folder that does not exist: false, and nothing half written.
    std::string error;
    EXPECT_FALSE(store_->WriteSkin((dir_ / "no" / "such.skn").string(), &error));
    EXPECT_NE(error, "");
    // The missing folder is not created, so the failed write left nothing behind.
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

// --- Languages -----------------------------------------------------------------------------

TEST_F(SkinTest, TheLanguageChoosesTheSkinFolder) {
    // Two shipped skins that differ only in text 591, so the text shows which folder was read.
    WriteAll(dir_ / "program" / "7" / "default.skn", "[Translation]\n591=Hilfe Start\n");
    WriteAll(dir_ / "program" / "9" / "default.skn", "[Translation]\n591=Help Start\n");
    struct Case {
        const char* locale;
        int language;
        const char* text;
    };
    // German locales, with or without an encoding, choose German; the other locales here, C
    // included, choose English.
    const Case cases[] = {
        {"de_DE.UTF-8", kLanguageGerman, "Hilfe Start"},
        {"de_AT", kLanguageGerman, "Hilfe Start"},
        {"en_US.UTF-8", kLanguageEnglish, "Help Start"},
        {"fr_FR", kLanguageEnglish, "Help Start"},
        {"C", kLanguageEnglish, "Help Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ::setenv("LC_ALL", c.locale, 1);
        PreferenceStore store;
        // Reload takes the language from the locale and reads that language's shipped skin.
        SkinReadResult read = store.Reload();
        EXPECT_TRUE(read.found);
        EXPECT_EQ(store.language(), c.language);
        EXPECT_EQ(store.layout().Find(kIdsLanguage)->number, c.language);
        EXPECT_EQ(store.Text(591), c.text);
    }
}

TEST_F(SkinTest, SetLanguageReloadsAndTheUsersSkinComesLast) {
    WriteAll(dir_ / "program" / "7" / "default.skn",
             "[Translation]\n591=Hilfe Start\n620=Shipped\n");
    // The user's skin is read after the shipped one, so its 620 wins while the shipped 591 stays.
    WriteAll(dir_ / "config" / "Vellum" / "7" / "default.skn", "[Translation]\n620=Eigene\n");
    store_->SetText(342, "unsaved");
    store_->SetLanguage(kCmdLanguageGerman);
    EXPECT_EQ(store_->language(), kLanguageGerman);
    EXPECT_EQ(store_->Text(591), "Hilfe Start");
    EXPECT_EQ(store_->Text(620), "Eigene");
    // Switching reloads from the files, so the unsaved text 342 is lost.
    EXPECT_EQ(store_->Text(342), std::string(BuiltinString(342))) << "switching discards";
    store_->SetLanguage(kCmdLanguageEnglish);
    EXPECT_EQ(store_->language(), kLanguageEnglish);
    EXPECT_EQ(store_->Text(591), "Help Home");
    // An unknown command number leaves the language as it was.
    store_->SetLanguage(999);
    EXPECT_EQ(store_->language(), kLanguageEnglish);
    ::setenv("LC_ALL", "de_CH", 1);
    // The default command follows LC_ALL again, and de_CH is German.
    store_->SetLanguage(kCmdLanguageDefault);
    EXPECT_EQ(store_->language(), kLanguageGerman);
    // Any other number is read as English.
    store_->set_language(3);
    store_->Reload();
    EXPECT_EQ(store_->language(), kLanguageEnglish);
    // The user skin lies under the configuration folder and the shipped one under the program
    // folder, both by language number.
    EXPECT_EQ(UserSkinPath(7), (dir_ / "config" / "Vellum" / "7" / "default.skn").string());
    EXPECT_EQ(ShippedSkinPath(9), (dir_ / "program" / "9" / "default.skn").string());
}

// --- Lookups --------------------------------------------------------------------------------

TEST_F(SkinTest, LookupsWalkUpTheElementTree) {
    // 591 lies under 617 (Button Default Skin), which lies under 555.
    struct Case {
        const char* name;
        ColorRef fg617, bg617;
        ColorRef fg555, bg555;
        ColorRef fg, bg;
    };
    // Each row sets 617 and 555 and expects 591's colours: 591 has none of its own, so the lookup
    // takes the first set colour up the chain, or kNoColor when none is set.
    const Case cases[] = {
        {"617 gives its colours", 0x111111, 0x222222, 0, kNoColor, 0x111111, 0x222222},
        {"then 555", kNoColor, kNoColor, 0x333333, 0x444444, 0x333333, 0x444444},
        {"none anywhere", kNoColor, kNoColor, kNoColor, kNoColor, kNoColor, kNoColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_->FindElement(617)->set_foreground(c.fg617);
        store_->FindElement(617)->set_background(c.bg617);
        store_->FindElement(555)->set_foreground(c.fg555);
        store_->FindElement(555)->set_background(c.bg555);
        EXPECT_EQ(store_->ForegroundFor(591), c.fg);
        EXPECT_EQ(store_->BackgroundFor(591), c.bg);
    }
    // An element's own colour wins; pictures walk up the same way.
    EXPECT_EQ(store_->BackgroundFor(592), 0x00FF00);
    // Neither 591 nor 617 has a picture, so 555's vellpat.jpg is found.
    EXPECT_EQ(store_->PictureFor(591), "vellpat.jpg");
    store_->FindElement(617)->set_image("button.png");
    EXPECT_EQ(store_->PictureFor(591), "button.png");
    // An id that is no element.
    EXPECT_EQ(store_->ForegroundFor(4), kNoColor);
    // An id that is no element gets no foreground, the unskinned background and no picture.
    EXPECT_EQ(store_->BackgroundFor(4), kUnskinnedBackground);
    EXPECT_EQ(store_->PictureFor(4), "");
}

TEST_F(SkinTest, EditedOptionsTakeEffect) {
    Option* entry = store_->translation().Find(591);
    entry->text = "Begin";
    // OptionChanged carries the edited text into the shared string table.
    store_->OptionChanged(store_->translation(), *entry);
    EXPECT_EQ(StringById(591), "Begin");
    Option* language = store_->layout().Find(kIdsLanguage);
    language->number = 7;
    // A language number of 7 set on the option switches the store to German.
    store_->OptionChanged(store_->layout(), *language);
    EXPECT_EQ(store_->language(), kLanguageGerman);
    // Ids 0 and 1024 lie outside the texts the store holds, so SetText refuses them.
    EXPECT_FALSE(store_->SetText(0, "x"));
    EXPECT_FALSE(store_->SetText(1024, "x"));
    // Backslashes become slashes and a relative name is taken under the program folder; an
    // absolute one is kept as it is.
    EXPECT_EQ(ResolveSkinPicture("a\\b.png"), (dir_ / "program" / "a" / "b.png").string());
    EXPECT_EQ(ResolveSkinPicture("/abs/c.png"), "/abs/c.png");
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

// The skins that ship beside the program read cleanly and give the look
// and, for German, the texts.
TEST(ShippedSkins, ReadCleanly) {
    const std::string data = std::string(VELLUM_FIXTURES) + "/../../data/";
    struct Case {
        int language;
        const char* help_home;
    };
    for (const Case c : {Case{9, "Help Home"}, Case{7, "Hilfe Start"}}) {
        SCOPED_TRACE(c.language);
        PreferenceStore store;
        SkinReadResult read = store.ReadSkin(data + std::to_string(c.language) + "/default.skn");
        EXPECT_TRUE(read.found);
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(store.Text(591), c.help_home);
        EXPECT_EQ(store.layout().Find(kIdsLanguage)->number, c.language);
        EXPECT_EQ(store.PictureFor(555), "vellpat.jpg");
        EXPECT_NE(store.ForegroundFor(591), kNoColor);
        EXPECT_NE(store.BackgroundFor(591), kNoColor);
        for (const char* picture : {"vellpat.jpg", "vellmark.jpg", "vellhelp.jpg"})
            EXPECT_TRUE(std::filesystem::exists(data + "pictures/" + picture)) << picture;
        // Every topic of the language has a text of a few sentences.
        for (const auto& entry : std::filesystem::directory_iterator(data + std::to_string(c.language))) {
            const std::string name = entry.path().filename().string();
            if (name == "default.skn")
                continue;
            // Topic names are h, seven digits and .txt, e.g. h0000139.txt, twelve characters.
            EXPECT_EQ(name.size(), 12u) << name;
            EXPECT_EQ(name[0], 'h') << name;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // At least one full stop, as a minimal sign of real text.
            EXPECT_GE(std::count(text.begin(), text.end(), '.'), 1) << name;
        }
    }
    // No fixture here, so the translations the reads left in the shared table are cleared by hand.
    ClearTranslatedStrings();
}

} // namespace
} // namespace vellum
