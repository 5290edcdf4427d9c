#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <string_view>

namespace vellum {
namespace {

// The raw rows, read the same way the table reads them, so the data itself can be
// checked: the table keeps the first row of a repeated id and would hide the rest.
struct Row {
    int id;
    const char* symbol;
    const char* text;
};

constexpr Row kRows[] = {
#include "platform/string_table_data.inc"
};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

class StringTableTest : public ::testing::Test {
protected:
    void TearDown() override { ClearTranslatedStrings(); }
};

struct Expected {
    int id;
    const char* symbol;
    const char* text;
};

// A spread over the program's areas; texts are kept exactly as the program shows
// them, spelling and surrounding blanks included.
constexpr Expected kSpotChecks[] = {
    // start-up messages and status band
    {21, "", "Initializing AVI System"},
    {409, "", "No DirectDraw Interface found....."},
    {411, "", "Unable to run Vellum Media Compositor. \nExiting Now!"},
    {590, "", "Error"},
    {574, "", "Initializing Root Clip"},
    // workspace controls and commands
    {1, "", "Import Video Clip"},
    {139, "", "Stop"},
    {348, "", "Foreward"},
    {354, "", "Arangement Slider"},
    {360, "", "Make"},
    {509, "", "F"},
    {653, "", "Import Clip URL"},
    // confirmations and dialogs
    {302, "", "Question"},
    {303, "", "Save Current Project ?"},
    {502, "", " Instead of"},
    {691, "", "Do you want to apply (commit to) all changes made, in order to preceed?"},
    // clip menu, rectangle menu, compass
    {8, "", "Delete"},
    {36, "", "Delete"},
    {228, "", "Split at Current Time"},
    {69, "", "Beyond Bottom Right"},
    {500, "", "South-East / Bottom-Right"},
    {513, "", "West"},
    // clip kinds, output sizes, frame rates, quantize modes
    {412, "", "Sub Arrangement"},
    {568, "", "Gradient"},
    {82, "", "320 / 240"},
    {640, "", "352 / 288 (CIF PAL)"},
    {134, "", "15 fps"},
    {638, "", "24 fps"},
    {158, "", "Quantize Off"},
    {588, "", "Quantize Sec/15"},
    {168, "", "Quantize 1/64"},
    // variables and their groups
    {45, "IDS_SRC_L", "Source Left Edge"},
    {423, "IDS_DST_RECT", "Destination Rectangle"},
    {394, "IDS_COLOR_FG", "Forground Color"},
    {402, "IDS_COLOR_FG_A", "Forground Alpha"},
    {554, "IDS_START_OPACITY", "Pre Effect Opacity"},
    {669, "IDS_COLOR_RB_A", "Right Bottom Alpha"},
    {242, "IDS_CHROMA_TOLERANCE", "Chroma Tolerance"},
    {455, "IDS_ROTX_BOT_FREQ", "Bottom Frequency"},
    {518, "IDS_COMP4", "Low Band"},
    {686, "IDS_FRAME_SHADING", "Frame Shading"},
    // effect types, including ids shared with a variable group
    {28, "", "RGB Key"},
    {292, "", "Brightness Key"},
    {182, "", "Extra Output"},
    {122, "", "Plugin Effects"},
    {443, "IDS_EFF_ROTX", "Rotate X"},
    {514, "IDS_COMPRESS4", "4-Band Compressor / Expander"},
    // parameters panel, info browser, make failures
    {614, "IDS_NEXTKEYFRAME", "Next Key Frame"},
    {191, "IDS_CLICKGROUPS", "Click here for more parameters!"},
    {703, "", "Variable Set 10"},
    {324, "", " File Not Found."},
    {331, "", "Use Mouse Pointer + F1 for Help "},
    {470, "", "The Vellum make operation failed...."},
    // skins and preferences
    {444, "", "Scratch Imfobrowser Title (Do not translate!)"},
    {580, "", "Forground Color"},
    {620, "", "Click on Preferences Button, then select Ok, in order to make changes permanent."},
    {647, "", "German"},
};

TEST_F(StringTableTest, SpotChecksAcrossTheProgram) {
    for (const Expected& e : kSpotChecks) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(StringById(e.id), e.text);
        EXPECT_EQ(BuiltinString(e.id), e.text);
        EXPECT_EQ(StringSymbol(e.id), e.symbol);
    }
}

TEST_F(StringTableTest, UnnamedIdsInRangeAreEmpty) {
    for (int id : {6, 7, 41, 1022, 1023}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StringById(id), "");
        EXPECT_EQ(StringSymbol(id), "");
    }
}

TEST_F(StringTableTest, DataIsSortedInRangeAndEveryRowIsServed) {
    int previous = 0;
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.id);
        EXPECT_GT(r.id, previous) << "rows must be sorted by id, each id once";
        EXPECT_GE(r.id, kStringIdMin);
        EXPECT_LE(r.id, kStringIdMax);
        EXPECT_EQ(StringById(r.id), r.text);
        EXPECT_EQ(StringSymbol(r.id), r.symbol);
        previous = r.id;
    }
}

TEST_F(StringTableTest, SymbolsAreUniqueAndPrefixed) {
    std::set<std::string> seen;
    for (const Row& r : kRows) {
        std::string_view symbol = r.symbol;
        if (symbol.empty())
            continue;
        SCOPED_TRACE(symbol);
        EXPECT_TRUE(symbol.starts_with("IDS_"));
        EXPECT_GT(symbol.size(), 4u);
        // Lookups ignore letter case, so a repeat in another case is a repeat too.
        EXPECT_TRUE(seen.insert(Upper(symbol)).second) << "symbol used twice";
        EXPECT_EQ(StringIdBySymbol(symbol), r.id);
    }
}

TEST_F(StringTableTest, SymbolLookup) {
    struct Case {
        const char* name;
        int id;
    } cases[] = {
        {"IDS_SRC_L", 45},
        {"ids_src_l", 45},
        {"SRC_L", 45},
        {"src_l", 45},
        {"Ids_Color_Fg_R", 399},
        {"COLOR_FG_R", 399},
        {"NEXTKEYFRAME", 614},
        {"ids_prevkeyframe", 615},
        {"PARAMETERS", 494},
        // not a symbol
        {"", 0},
        {"IDS_", 0},
        {"IDS_NO_SUCH_NAME", 0},
        {"SRC", 0},
        {"SRC_L ", 0},
        {"IDS_IDS_SRC_L", 0},
        {"IDS SRC_L", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringIdBySymbol(c.name), c.id);
    }
}

TEST_F(StringTableTest, SymbolCaseFoldingIsAsciiOnly) {
    // Only A to Z fold; a byte that merely differs by 0x20 elsewhere must not match.
    EXPECT_EQ(StringIdBySymbol("IDS\x7fSRC_L"), 0); // 0x7f is '_' + 0x20
    EXPECT_EQ(StringIdBySymbol("IDS_SRC\x7fL"), 0);
}

TEST_F(StringTableTest, OutOfRangeIdsAreEmptyAndIgnored) {
    for (int id : {0, -1, kStringIdMax + 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(id);
        SetTranslatedString(id, "nothing");
        EXPECT_EQ(StringById(id), "");
        EXPECT_EQ(BuiltinString(id), "");
        EXPECT_EQ(StringSymbol(id), "");
    }
    EXPECT_EQ(StringById(1), "Import Video Clip");
    EXPECT_EQ(StringById(kStringIdMax), "");
}

TEST_F(StringTableTest, TranslationOverridesAndClearRestores) {
    SetTranslatedString(591, "Start");
    EXPECT_EQ(StringById(591), "Start");
    EXPECT_EQ(BuiltinString(591), "Help Home");
    EXPECT_EQ(StringSymbol(591), "");

    SetTranslatedString(591, "Anfang");
    EXPECT_EQ(StringById(591), "Anfang");

    // An id without a built-in text can still be given one.
    SetTranslatedString(6, "Six");
    EXPECT_EQ(StringById(6), "Six");

    // Translating one id leaves the others alone.
    EXPECT_EQ(StringById(592), "Email Support");

    ClearTranslatedStrings();
    EXPECT_EQ(StringById(591), "Help Home");
    EXPECT_EQ(StringById(6), "");

    SetTranslatedString(591, "Again");
    EXPECT_EQ(StringById(591), "Again");
}

TEST_F(StringTableTest, HeldReferenceSurvivesClearAndRetranslation) {
    // Controls keep the caption reference; a skin reload clears and refills the
    // translations underneath it. The sanitizer build catches a dangling one.
    SetTranslatedString(360, "Render");
    const std::string& caption = StringById(360);
    ClearTranslatedStrings();
    SetTranslatedString(360, std::string(200, 'x'));
    EXPECT_FALSE(caption.empty());
    ClearTranslatedStrings();
    EXPECT_EQ(StringById(360), "Make");
}

} // namespace
} // namespace vellum
