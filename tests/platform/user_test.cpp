/*
 * Checks how the program picks its language from a locale string and from the locale variables,
 * and that the user name comes from the user database. ScopedEnv sets each variable for one loop
 * pass and then puts the old value back.
 */
#include "platform/user.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace vellum {
namespace {

using testing_support::ScopedEnv;

// Only a locale starting with "de" gives German: "d" is too short, and in "fr_DE" the DE is the
// region, not the language.
TEST(UserLanguage, GermanOnlyForLocalesStartingWithDe) {
    struct Case {
        const char* locale;
        int language;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", kLanguageGerman}, {"de", kLanguageGerman},
        {"de_AT@euro", kLanguageGerman},  {"en_US.UTF-8", kLanguageEnglish},
        {"fr_DE", kLanguageEnglish},      {"C", kLanguageEnglish},
        {"POSIX", kLanguageEnglish},      {"d", kLanguageEnglish},
        {"", kLanguageEnglish},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST(UserLanguage, FirstNonEmptyVariableDecides) {
    using Value = std::optional<std::string>;
    struct Case {
        Value lc_all, lc_messages, lang;
        int language;
    };
    // The fields are LC_ALL, LC_MESSAGES and LANG in that order; the first non-empty one decides
    // even when a later one names another language.
    const Case cases[] = {
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", kLanguageGerman},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", kLanguageEnglish},
        {"", "de_DE.UTF-8", "en_US.UTF-8", kLanguageGerman}, // empty counts as unset
        {std::nullopt, std::nullopt, "de_CH.UTF-8", kLanguageGerman},
        {std::nullopt, "", "de_CH.UTF-8", kLanguageGerman},
        {std::nullopt, "C", "de_CH.UTF-8", kLanguageEnglish},
        {std::nullopt, std::nullopt, std::nullopt, kLanguageEnglish},
    };
    // The three ScopedEnv objects restore their variables at the end of each pass, so every case
    // starts from the test process's own environment.
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.lc_all);
        ScopedEnv messages("LC_MESSAGES", c.lc_messages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(UserLanguage(), c.language)
            << c.lc_all.value_or("-") << " / " << c.lc_messages.value_or("-") << " / "
            << c.lang.value_or("-");
    }
}

TEST(UserName, IsTheLoginNameEvenWhenTheEnvironmentSaysOtherwise) {
    const passwd* entry = getpwuid(getuid());
    if (!entry)
        GTEST_SKIP() << "no user database entry for this user";
    // The name must come from the entry for the real user id, not from USER.
    ScopedEnv user("USER", "someone-else");
    EXPECT_EQ(UserName(), entry->pw_name);
}

} // namespace
} // namespace vellum
