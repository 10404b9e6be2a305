// SPDX-License-Identifier: MIT
#include "plataforma/escritorio_qt.h"

#include <QByteArray>
#include <QDesktopServices>

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace plataforma {

namespace {

// Builds the file URL of the folder that holds a file and opens URLs on the desktop. While a
// SustitucionAbridor lives, abrirUrl goes to its opener instead; nested ones must end in reverse
// order.
AbridorUrls *abridorActual = nullptr;

std::string carpetaActual()
{
    std::string ruta(PATH_MAX, '\0');
    while (!::getcwd(ruta.data(), ruta.size())) {
        if (errno != ERANGE)
            return "/";
        // ERANGE means the buffer was too small, so it doubles and tries again.
        ruta.resize(ruta.size() * 2);
    }
    ruta.resize(ruta.find('\0'));
    return ruta;
}

} // namespace

QUrl urlCarpetaDe(const std::string &rutaArchivo)
{
    // Only the part before a double slash counts: "/a/b.txt//c" gives "/a/b.txt", whose folder is
    // "/a".
    std::string ruta = rutaArchivo.substr(0, rutaArchivo.find("//"));
    if (ruta.empty() || ruta.front() != '/')
        ruta = carpetaActual() + "/" + ruta;
    const auto barra = ruta.find_last_of('/');
    std::string carpeta = barra == 0 ? std::string("/") : ruta.substr(0, barra);
    const QByteArray bytes(carpeta.data(), static_cast<qsizetype>(carpeta.size()));
    return QUrl::fromEncoded(
        QByteArray("file://") + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

std::string bytesDeUrl(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

void abrirUrl(const QUrl &url)
{
    if (abridorActual) {
        abridorActual->abrir(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

SustitucionAbridor::SustitucionAbridor(AbridorUrls &abridor)
    : anterior_(abridorActual)
{
    abridorActual = &abridor;
}

SustitucionAbridor::~SustitucionAbridor()
{
    abridorActual = anterior_;
}

} // namespace plataforma
