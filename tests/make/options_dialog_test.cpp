// The export plug-ins' options dialogs, clicked as a person would (on the
// offscreen platform, never shown).

#include <gtest/gtest.h>

#include <ostream>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>

#include "../platform/qt_test_application.h"
#include "../platform/scratch_folder.h"
#include "mediaout/options_dialog.h"
#include "mediaout/saved_options.h"
#include "streamout/options_dialog.h"

namespace vellum {
namespace {

using streamout::RealMediaOptions;
using streamout::RealMediaOptionsDialog;

// Indices of the audience boxes shown checked, in ascending order, so the list can be compared
// with an expected vector directly.
std::vector<int> Checked(const RealMediaOptionsDialog& dialog) {
    std::vector<int> checked;
    for (int i = 0; i < streamout::kAudienceCount; ++i)
        if (dialog.audience_box(i)->isChecked())
            checked.push_back(i);
    return checked;
}

// The same ascending list taken from an options struct, to check that what the dialog stores
// matches what it shows.
std::vector<int> Stored(const RealMediaOptions& options) {
    std::vector<int> checked;
    for (int i = 0; i < streamout::kAudienceCount; ++i)
        if (options.audiences[i])
            checked.push_back(i);
    return checked;
}

class RealMediaDialog : public ::testing::Test {
protected:
    // The dialogs need a Qt application; the ASSERT in SetUp stops the test before any widget is
    // built without one.
    void SetUp() override { ASSERT_TRUE(EnsureTestApplication()); }
};

TEST_F(RealMediaDialog, OpensWithTheDefaults) {
    RealMediaOptionsDialog dialog{RealMediaOptions{}};
    EXPECT_EQ(dialog.windowTitle(), "Real Media Options");
    EXPECT_EQ(Checked(dialog), std::vector<int>{streamout::k56K});
    EXPECT_EQ(dialog.audio_format_list()->currentText(), "Music");
    EXPECT_EQ(dialog.video_quality_list()->currentText(), "Normal");
    EXPECT_TRUE(dialog.rate_button(false)->isChecked());
    // The dialog is never shown, so isVisible would be false for every widget; isVisibleTo asks
    // whether the button would show with the dialog.
    EXPECT_FALSE(dialog.rate_button(true)->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.findChild<QCheckBox*>("1003")->text(), "Corporate LAN");
}

struct AudienceCase {
    const char* name;
    std::vector<int> stored; // checked when the dialog opens
    bool multi_rate;
    int clicked;               // -1: none
    std::vector<int> expected; // checked afterwards
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const AudienceCase& c, std::ostream* os) { *os << c.name; }

class AudienceRules : public RealMediaDialog, public ::testing::WithParamInterface<AudienceCase> {};

TEST_P(AudienceRules, KeepTheAudiencesConsistent) {
    const AudienceCase& c = GetParam();
    RealMediaOptions options;
    options.multi_rate = c.multi_rate ? 1 : 0;
    // Default options already hold an audience (56K, as the cancel test shows), so every flag is
    // cleared before the stored ones are set.
    std::fill(std::begin(options.audiences), std::end(options.audiences), 0);
    for (int i : c.stored)
        options.audiences[i] = 1;
    RealMediaOptionsDialog dialog(options);
    if (c.clicked >= 0)
        dialog.audience_box(c.clicked)->click();
    EXPECT_EQ(Checked(dialog), c.expected);
    // options() must agree with the boxes right after a click, without accepting the dialog.
    EXPECT_EQ(Stored(dialog.options()), c.expected);
}

using namespace streamout;
// The last argument turns each case's name into its test name. Single rate keeps exactly one box:
// an empty or multiple stored set becomes 56K, and a click moves the check. Multi rate toggles
// boxes, but clearing the last one brings back 56K.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudienceRules,
    ::testing::Values(
        AudienceCase{"NoneOpensWith56K", {}, false, -1, {k56K}},
        AudienceCase{"SeveralInSingleRateOpenWith56K", {k28K, k512K}, false, -1, {k56K}},
        AudienceCase{"SingleRateClickReplaces", {k56K}, false, k256K, {k256K}},
        AudienceCase{"SingleRateClickOnTheCheckedOneKeepsIt", {k56K}, false, k56K, {k56K}},
        AudienceCase{"MultiRateClickAdds", {k56K}, true, k256K, {k56K, k256K}},
        AudienceCase{"MultiRateClickRemoves", {k56K, k256K}, true, k56K, {k256K}},
        AudienceCase{"MultiRateLastOneCannotGo", {k384K}, true, k384K, {k56K}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealMediaDialog, RateButtonsRenormalise) {
    RealMediaOptions options;
    options.multi_rate = 1;
    options.audiences[k28K] = 1;
    RealMediaOptionsDialog dialog(options);
    // With multi rate on, 56K is checked beside the stored 28K when the dialog opens.
    EXPECT_EQ(Checked(dialog), (std::vector<int>{k28K, k56K}));
    dialog.rate_button(false)->click(); // back to one rate: only 56K stays
    EXPECT_EQ(dialog.options().multi_rate, 0);
    EXPECT_EQ(Checked(dialog), std::vector<int>{k56K});
}

TEST_F(RealMediaDialog, ListsAreReadIntoTheOptionsAndStoredValuesShown) {
    RealMediaOptions options;
    options.audio_format = 3;
    options.video_quality = 2;
    RealMediaOptionsDialog dialog(options);
    EXPECT_EQ(dialog.audio_format_list()->currentText(), "Music Stereo");
    EXPECT_EQ(dialog.video_quality_list()->currentText(), "Sharp Image");
    dialog.audio_format_list()->setCurrentIndex(0);
    dialog.video_quality_list()->setCurrentIndex(3);
    // Changing the current row updates options() at once, without accepting the dialog.
    EXPECT_EQ(dialog.options().audio_format, 0);
    EXPECT_EQ(dialog.options().video_quality, 3);
}

TEST_F(RealMediaDialog, CancelLeavesTheCallersOptions) {
    RealMediaOptions options;
    RealMediaOptionsDialog dialog(options);
    // Clicking changes the dialog's own options; after reject the caller's struct still holds only
    // 56K.
    dialog.audience_box(k512K)->click();
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Stored(options), std::vector<int>{k56K});
}

TEST_F(RealMediaDialog, MediaOptionsDisableFormatsThatCannotCarryTheMake) {
    using namespace mediaout;
    // The two flags describe the make; with these values WAV cannot be chosen.
    OptionsDialog dialog({Format::kWav, Quality::kBest}, true, false);
    EXPECT_EQ(dialog.windowTitle(), "Media Export Options");
    // Pictures only: WAV cannot be chosen, and the dialog shows MP4 instead.
    auto* model = qobject_cast<QStandardItemModel*>(dialog.format_list()->model());
    ASSERT_TRUE(model);
    // Rows follow the order of the Format enum, so an enum value is its row index.
    EXPECT_FALSE(model->item(static_cast<int>(Format::kWav))->isEnabled());
    EXPECT_TRUE(model->item(static_cast<int>(Format::kPng))->isEnabled());
    // A stored format that cannot be chosen is replaced, here WAV by MP4, while the quality is
    // kept.
    EXPECT_EQ(dialog.options().format, Format::kMp4);
    EXPECT_EQ(dialog.options().quality, Quality::kBest);
    dialog.format_list()->setCurrentIndex(static_cast<int>(Format::kWebm));
    EXPECT_EQ(dialog.options().format, Format::kWebm);
}

// The choice a person made last time, as the settings file holds it; what
// cannot be read falls back to MP4 at Good.
TEST(MediaOptionsSaved, ReadBackWhatWasChosenAndDefaultsForTheRest) {
    using namespace mediaout;
    testing_support::ScratchFolder folder;
    // Points user-scope INI settings at the scratch folder, so the test neither reads nor
    // overwrites the user's settings file.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(folder.path()));
    const auto write = [](const char* format, const char* quality) {
        // The test relies on LoadSavedOptions reading this scope, organisation and application;
        // the QSettings object writes its values out when it is destroyed at the end of the
        // lambda.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Vellum", "mediaout");
        settings.setValue("format", format);
        settings.setValue("quality", quality);
    };
    // Names match without regard to case ("AVI", "Draft"), while a leading dot, an empty text or
    // an unknown name falls back to MP4 or Good.
    const struct {
        const char* format;
        const char* quality;
        Format expected_format;
        Quality expected_quality;
    } cases[] = {
        {"webm", "best", Format::kWebm, Quality::kBest},
        {"AVI", "Draft", Format::kAvi, Quality::kDraft},
        {".wav", "", Format::kMp4, Quality::kGood},
        {"mkv", "ultra", Format::kMp4, Quality::kGood},
    };
    for (const auto& c : cases) {
        write(c.format, c.quality);
        const MediaOutOptions read = LoadSavedOptions();
        EXPECT_EQ(read.format, c.expected_format) << c.format;
        EXPECT_EQ(read.quality, c.expected_quality) << c.quality;
    }
    // Saving then loading must round-trip a choice unlike every case above.
    SaveOptions({Format::kPng, Quality::kBest});
    const MediaOutOptions read = LoadSavedOptions();
    EXPECT_EQ(read.format, Format::kPng);
    EXPECT_EQ(read.quality, Quality::kBest);
}

} // namespace
} // namespace vellum
