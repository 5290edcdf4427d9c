/*
 * Stores the last chosen format and quality in a user-scope INI file and reads them back. Both are
 * kept as lower-case words: the format's extension without its dot and the quality's label, so the
 * file can be edited by hand. Loading starts from the defaults and overrides each value only when
 * the stored word matches a table entry.
 */
#include "saved_options.h"

#include <QSettings>

namespace vellum::mediaout {

namespace {

// Stored as words a person can read and edit: the format by its extension
// without the dot, the quality by its label.
constexpr char kFormatKey[] = "format";
constexpr char kQualityKey[] = "quality";

// INI format, per user, under the organization "Vellum" and application "mediaout".
QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vellum"),
                     QStringLiteral("mediaout"));
}

QString Word(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

} // namespace

MediaOutOptions LoadSavedOptions() {
    MediaOutOptions options;
    const QSettings settings = Settings();
    // A missing key reads as an empty string, which matches no extension, so the default stays.
    // Case is ignored: "WebM" matches ".webm".
    const QString format = settings.value(kFormatKey).toString().toLower();
    for (const FormatInfo& info : kFormats)
        if (format == Word(info.extension + 1))
            options.format = info.format;
    const QString quality = settings.value(kQualityKey).toString().toLower();
    // A stored word that matches no label, such as "high", leaves the default Good.
    for (int q = 0; q < kQualityCount; ++q)
        if (quality == Word(kQualityLabels[q]))
            options.quality = static_cast<Quality>(q);
    return options;
}

// QSettings writes pending values when it is destroyed, so both values reach the file when this
// function returns. For example, Best WebM is stored as "webm" and "best".
void SaveOptions(const MediaOutOptions& options) {
    QSettings settings = Settings();
    settings.setValue(kFormatKey, Word(InfoOf(options.format).extension + 1));
    settings.setValue(kQualityKey, Word(kQualityLabels[static_cast<int>(options.quality)]));
}

} // namespace vellum::mediaout
