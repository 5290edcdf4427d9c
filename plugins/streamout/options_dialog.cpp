/*
 * Builds a fixed-size options dialog whose controls are placed in dialog units from the dialog's
 * 8-point font, and keeps a copy of the options in options_. Audience boxes, the audio format and
 * video quality lists and two hidden rate buttons all write into that copy. ReadControls copies
 * the controls into options_, and ShowOptions copies options_ back onto the controls. Each click
 * runs NormaliseAudiences and then ShowOptions, so the controls always show the normalised
 * options. The showing_ flag keeps list changes made by ShowOptions from being read back as user
 * edits.
 */
#include "options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace vellum::streamout {

namespace {

// A control's place in dialog units: x, y, width, height.
struct Place {
    // Each field is in dialog units; DialogUnits turns x and width into pixels with X, and y and
    // height with Y.
    int x, y, width, height;
};

// The whole dialog is 213 by 122 units; the constructor fixes the window at that size in pixels.
constexpr int kDialogWidth = 213;
constexpr int kDialogHeight = 122;

constexpr Place kOkPlace = {7, 101, 73, 14};
constexpr Place kCancelPlace = {133, 101, 73, 14};
constexpr Place kAudioLabelPlace = {7, 39, 110, 8};
constexpr Place kAudioListPlace = {7, 50, 110, 65};
constexpr Place kVideoLabelPlace = {7, 69, 110, 8};
constexpr Place kVideoListPlace = {7, 80, 110, 66};
constexpr Place kSingleRatePlace = {7, 6, 110, 10};
constexpr Place kMultiRatePlace = {7, 20, 110, 10};
constexpr int kAudienceX = 133;
// One y per audience box; the boxes share one column at x 133, so this array needs exactly
// kAudienceCount entries.
constexpr int kAudienceY[kAudienceCount] = {6, 20, 33, 46, 59, 72, 85};
constexpr int kAudienceWidth = 73;
constexpr int kAudienceHeight = 10;

// Dialog units are a quarter of the font's average character width across
// and an eighth of its height down.
class DialogUnits {
public:
    // Both bases are at least 1, so a font whose metrics report zero still gives sizes above zero.
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        base_x_ = std::max(1, metrics.averageCharWidth());
        base_y_ = std::max(1, metrics.height());
    }
    // Integer division comes last: with a base of 6, X(73) = 438 / 4 = 109 pixels, and Y(14) with
    // a base of 13 is 182 / 8 = 22.
    int X(int units) const { return units * base_x_ / 4; }
    int Y(int units) const { return units * base_y_ / 8; }
    QRect Rect(const Place& p) const { return QRect(X(p.x), Y(p.y), X(p.width), Y(p.height)); }

private:
    int base_x_ = 6;
    int base_y_ = 13;
};

// The control's id is kept as its object name in decimal text.
void SetId(QWidget* widget, int id) {
    widget->setObjectName(QString::number(id));
}

// A drop-down list is as tall as one line; its unit height is that of the
// opened list.
void PlaceList(QComboBox* list, const DialogUnits& units, const Place& place) {
    const QRect r = units.Rect(place);
    // The unit height is ignored, and the list takes the height of its own size hint.
    list->setGeometry(r.x(), r.y(), r.width(), list->sizeHint().height());
}

// Each item carries its index as data; ReadControls reads that data back and ShowOptions searches
// for it, so a stored option equals its label's position in the array.
QComboBox* MakeList(QWidget* parent, int id, const char* const* labels, int count) {
    auto* list = new QComboBox(parent);
    SetId(list, id);
    for (int i = 0; i < count; ++i)
        list->addItem(QString::fromLatin1(labels[i]), i);
    list->setCurrentIndex(0);
    return list;
}

} // namespace

RealMediaOptionsDialog::RealMediaOptionsDialog(const RealMediaOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setWindowTitle(QStringLiteral("Real Media Options"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    const DialogUnits units(font);
    // The size comes from the font's metrics, so the same unit layout gives larger pixels with a
    // larger font.
    setFixedSize(units.X(kDialogWidth), units.Y(kDialogHeight));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetId(ok, kIdOk);
    ok->setDefault(true);
    ok->setGeometry(units.Rect(kOkPlace));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetId(cancel, kIdCancel);
    cancel->setGeometry(units.Rect(kCancelPlace));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    for (int i = 0; i < kAudienceCount; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(kAudienceLabels[i]), this);
        SetId(box, kIdFirstAudience + i);
        box->setGeometry(units.Rect({kAudienceX, kAudienceY[i], kAudienceWidth, kAudienceHeight}));
        // The lambda captures the box's index, so every box reports its own position in the
        // audience arrays.
        connect(box, &QCheckBox::clicked, this, [this, i] { OnAudienceClicked(i); });
        audiences_[i] = box;
    }

    auto* audio_label = new QLabel(QStringLiteral("Audio Format"), this);
    audio_label->setGeometry(units.Rect(kAudioLabelPlace));
    audio_format_ = MakeList(this, kIdAudioFormat, kAudioFormatLabels, kAudioFormatCount);
    PlaceList(audio_format_, units, kAudioListPlace);
    auto* video_label = new QLabel(QStringLiteral("Video Quality"), this);
    video_label->setGeometry(units.Rect(kVideoLabelPlace));
    video_quality_ = MakeList(this, kIdVideoQuality, kVideoQualityLabels, kVideoQualityCount);
    PlaceList(video_quality_, units, kVideoListPlace);
    // A list change counts as a user edit only when showing_ is false; otherwise ShowOptions would
    // read half-updated controls back into options_.
    for (QComboBox* list : {audio_format_, video_quality_})
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!showing_)
                ReadControls();
        });

    // The rate choice exists but is not shown: only single-rate files are
    // offered to the user.
    single_rate_ = new QRadioButton(QStringLiteral("Single Rate"), this);
    multi_rate_ = new QRadioButton(QStringLiteral("Multi Rate Surestream"), this);
    SetId(single_rate_, kIdSingleRate);
    SetId(multi_rate_, kIdMultiRate);
    single_rate_->setGeometry(units.Rect(kSingleRatePlace));
    multi_rate_->setGeometry(units.Rect(kMultiRatePlace));
    // The group makes the two buttons exclusive, so checking one in ShowOptions unchecks the
    // other.
    auto* rates = new QButtonGroup(this);
    rates->addButton(single_rate_);
    rates->addButton(multi_rate_);
    for (QRadioButton* button : {single_rate_, multi_rate_}) {
        button->setVisible(false);
        connect(button, &QRadioButton::clicked, this, [this] { OnRateClicked(); });
    }

    // The options passed in are normalised before they are first shown, so the controls open in
    // the same state that clicks keep them in.
    NormaliseAudiences(options_);
    ShowOptions();
}

void RealMediaOptionsDialog::ReadControls() {
    options_.multi_rate = multi_rate_->isChecked() ? 1 : 0;
    for (int i = 0; i < kAudienceCount; ++i)
        options_.audiences[i] = audiences_[i]->isChecked() ? 1 : 0;
    const QVariant audio = audio_format_->currentData();
    // An invalid item (no current item) falls back to the default value rather than storing a
    // number no item holds.
    options_.audio_format = audio.isValid() ? audio.toInt() : kDefaultAudioFormat;
    const QVariant video = video_quality_->currentData();
    options_.video_quality = video.isValid() ? video.toInt() : kDefaultVideoQuality;
}

void RealMediaOptionsDialog::ShowOptions() {
    // While this is set, the list change signals fired by setCurrentIndex below are ignored.
    showing_ = true;
    for (int i = 0; i < kAudienceCount; ++i)
        audiences_[i]->setChecked(options_.audiences[i] != 0);
    (options_.multi_rate ? multi_rate_ : single_rate_)->setChecked(true);
    // A stored value the list does not hold leaves the list as it is.
    const int audio = audio_format_->findData(options_.audio_format);
    if (audio >= 0)
        audio_format_->setCurrentIndex(audio);
    const int video = video_quality_->findData(options_.video_quality);
    if (video >= 0)
        video_quality_->setCurrentIndex(video);
    showing_ = false;
}

void RealMediaOptionsDialog::OnAudienceClicked(int index) {
    // With multi-rate on, the boxes are read as they stand. In single rate the clicked box becomes
    // the only audience, and this holds even for a click that unchecked it: the box is set back to
    // 1 and checked again.
    if (options_.multi_rate) {
        ReadControls();
    } else {
        for (std::uint8_t& checked : options_.audiences)
            checked = 0;
        options_.audiences[index] = 1;
    }
    NormaliseAudiences(options_);
    ShowOptions();
}

// The rate buttons are read together with every other control, and the result is normalised and
// shown again.
void RealMediaOptionsDialog::OnRateClicked() {
    ReadControls();
    NormaliseAudiences(options_);
    ShowOptions();
}

} // namespace vellum::streamout
