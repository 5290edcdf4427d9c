#pragma once
// The program's texts are 8-bit strings: UTF-8 when they decode as such,
// otherwise Latin-1 (skin translations and pages written by older tools).
// Shared by the Qt-facing parts of the platform layer.

#include <QString>
#include <QStringDecoder>

#include <string>

namespace vellum {

inline QString ProgramText(const std::string& text) {
    const auto size = static_cast<qsizetype>(text.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), size));
    if (!utf8.hasError())
        return decoded;
    return QString::fromLatin1(text.data(), size);
}

} // namespace vellum
