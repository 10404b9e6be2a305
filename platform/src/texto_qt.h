// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>

namespace plataforma {

// Bytes (UTF-8 by convention) as text, every character kept: a U+FEFF at the start is a
// character like any other (QString::fromUtf8 would drop it); bytes that are not valid
// UTF-8 become U+FFFD, as QString::fromUtf8 makes them.
inline QString desdeUtf8(std::string_view texto)
{
    QStringDecoder decodificador(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decodificador(QByteArrayView(texto.data(), static_cast<qsizetype>(texto.size())));
}

// Bytes (UTF-8 by convention) as the text a widget shows: CR LF becomes a line break;
// bytes that are not valid UTF-8 show as U+FFFD.
inline QString aQString(std::string_view texto)
{
    QString s = desdeUtf8(texto);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// What the user typed into a widget, as bytes.
inline std::string deQString(const QString &texto)
{
    return texto.toStdString();
}

} // namespace plataforma
