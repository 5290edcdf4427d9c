// The German program: language 7 reads the shipped German skin, whose texts
// replace the built-in English ones in place, and the German help topics
// stand beside it.

#include "prefs/preferences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

#include "../platform/scratch_folder.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/user.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

class GermanTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = fs::path(VELLUM_FIXTURES) / ".." / ".." / "data";
        SetProgramFolderForTesting(data_.string());
        // No skin of the tester's own may come after the shipped one.
        config_ = fs::temp_directory_path() / ("vellum-german-" + std::to_string(::getpid()));
        fs::remove_all(config_);
        config_home_.emplace("XDG_CONFIG_HOME", config_.c_str());
    }
    void TearDown() override {
        SetProgramFolderForTesting("");
        ClearTranslatedStrings();
        config_home_.reset();
        fs::remove_all(config_);
    }

    fs::path data_;
    fs::path config_;
    std::optional<testing_support::ScopedEnv> config_home_;
};

TEST_F(GermanTextsTest, LanguageSevenReadsTheGermanTexts) {
    PreferenceStore store;
    const SkinReadResult read = store.SetLanguage(kCmdLanguageGerman);
    ASSERT_TRUE(read.found);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(store.language(), kLanguageGerman);

    const struct {
        int id;
        const char* german;
    } cases[] = {
        // The menus.
        {97, "Datei"},
        {99, "Neues Projekt"},
        {25, "Projekt öffnen"},
        {27, "Speichern unter"},
        {742, "Zuletzt geöffnet"},
        {741, "Beenden"},
        {224, "Bearbeiten"},
        {704, "Rückgängig"},
        {705, "Wiederholen"},
        {221, "Kopieren"},
        {222, "Einfügen"},
        {223, "Ausschneiden"},
        {229, "Clip"},
        {228, "An aktueller Zeit teilen"},
        {230, "Ansicht"},
        {771, "Erstellen"},
        {594, "Hilfe"},
        // Controls and the tool row.
        {139, "Stopp"},
        {740, "Wiedergabe / Stopp"},
        {365, "Audioeffekt hinzufügen"},
        {591, "Hilfe Start"},
        {614, "Nächstes Schlüsselbild"},
        {375, "Rechteckoptionen"},
        // Status texts and questions.
        {220, "Fertig!"},
        {303, "Aktuelles Projekt speichern?"},
        {787, "Wird erstellt"},
        {864, "ms pro Bild"},
        // The preferences window.
        {477, "Einstellungen"},
        {562, "Layout"},
        {563, "Ausgabeinformationen"},
        {585, "Anpassbare Texte"},
        // A blank at the start is kept in quotes, a line break as "\n".
        {324, " Datei nicht gefunden."},
        {411, "Vellum Media Compositor kann nicht ausgeführt werden. \nDas Programm wird beendet!"},
        // Names and sizes stay as they are.
        {323, "Vellum"},
        {85, "640 / 480"},
        {444, "Scratch Imfobrowser Title (Do not translate!)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringById(c.id), c.german) << c.id;

    // English again.
    store.SetLanguage(kCmdLanguageEnglish);
    EXPECT_EQ(StringById(97), "File");
    EXPECT_EQ(StringById(324), " File Not Found.");
}

// The F1 topics of the controls are German too, each beside its English one.
TEST_F(GermanTextsTest, TheControlsHelpTopicsAreGerman) {
    const struct {
        int id;
        const char* starts;
    } cases[] = {
        {1, "Importiert eine Video-"},
        {139, "Hält an, was gerade läuft"},
        {347, "Setzt die globale Zeit um ein Bild zurück"},
        {353, "Das Arrangementfenster zeigt"},
        {360, "Erstellt aus dem Erstellungsbereich"},
        {365, "Fügt dem aktuellen Clip einen Audioeffekt hinzu"},
        {370, "Skaliert die Vorschau"},
        {544, "Der Titel des aktuellen Clips"},
        {610, "Nächster Schlüsselbildwert"},
        {790, "Rechteckwerte eingeben"},
    };
    for (const auto& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "h%07d.txt", c.id);
        ASSERT_TRUE(fs::exists(data_ / "9" / name)) << name;
        std::ifstream in(data_ / "7" / name);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << name << ": " << text;
    }
}

} // namespace
} // namespace vellum
