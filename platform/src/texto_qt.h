// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace plataforma {

// Bytes (UTF-8 by convention) as the text a widget shows: CR LF becomes a line break;
// bytes that are not valid UTF-8 show as U+FFFD.
inline QString aQString(std::string_view texto)
{
    QString s = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// What the user typed into a widget, as bytes.
inline std::string deQString(const QString &texto)
{
    return texto.toStdString();
}

} // namespace plataforma
