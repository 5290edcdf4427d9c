/*
 * Builds the modal dialog that picks an export format and quality, seeding it from earlier options
 * and from which kinds the make contains. Each combo item stores its enum value as item data,
 * which options() reads back. Formats that can carry neither present kind stay listed but are
 * disabled.
 */
#include "options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace vellum::mediaout {

namespace {

// Converts with an explicit length, because a string_view is not guaranteed to be NUL-terminated.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

OptionsDialog::OptionsDialog(const MediaOutOptions& options, bool video_present, bool audio_present,
                             QWidget* parent)
    : QDialog(parent), format_(new QComboBox(this)), quality_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Media Export Options"));
    // Items can be disabled only through a standard item model. If the combo's model is of another
    // kind, every format stays enabled.
    auto* model = qobject_cast<QStandardItemModel*>(format_->model());
    for (const FormatInfo& info : kFormats) {
        format_->addItem(Text(info.label), static_cast<int>(info.format));
        // When the make has neither pictures nor sound, every format is offered.
        const bool usable = (video_present && info.video) || (audio_present && info.audio) ||
                            (!video_present && !audio_present);
        if (model && !usable)
            model->item(format_->count() - 1)->setEnabled(false);
    }
    for (int q = 0; q < kQualityCount; ++q)
        quality_->addItem(Text(kQualityLabels[q]), q);
    // With neither kind present, this asks for a format that carries pictures: a saved WAV then
    // shows as MP4, while a saved PNG is kept. If findData finds nothing, the index becomes -1 and
    // no item is selected.
    format_->setCurrentIndex(format_->findData(static_cast<int>(
        EffectiveFormat(options.format, video_present || !audio_present, audio_present))));
    quality_->setCurrentIndex(quality_->findData(static_cast<int>(options.quality)));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Format"), format_);
    form->addRow(QStringLiteral("Quality"), quality_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Falls back to the struct's defaults for any list with no current item, where the current data is
// invalid.
MediaOutOptions OptionsDialog::options() const {
    MediaOutOptions o;
    const QVariant format = format_->currentData();
    const QVariant quality = quality_->currentData();
    if (format.isValid())
        o.format = static_cast<Format>(format.toInt());
    if (quality.isValid())
        o.quality = static_cast<Quality>(quality.toInt());
    return o;
}

} // namespace vellum::mediaout
