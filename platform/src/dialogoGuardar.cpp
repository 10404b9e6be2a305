// SPDX-License-Identifier: MIT
#include "plataforma/dialogoGuardar.h"

#include "plataforma/descriptor.h"
#include "plataforma/error.h"

#include <QFile>
#include <QFileDialog>
#include <QWidget>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace plataforma {

namespace {

// Asks where to save a file and writes the contents there in one go. The two steps are separate:
// elegirArchivoGuardar returns a path, or nothing on cancel, and escribirArchivo takes any path.
// An installed hook answers in place of the dialog; hooks form a chain through this pointer and
// must be destroyed in reverse order of creation.
GanchoDialogoGuardar *ganchoActual = nullptr;

QString aTexto(const std::string &texto)
{
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

} // namespace

std::optional<std::string> elegirArchivoGuardar(const SolicitudGuardar &solicitud)
{
    if (GanchoDialogoGuardar *gancho = ganchoActual) {
        ++gancho->veces_;
        return gancho->responder_(solicitud);
    }
    const QString elegido
        = QFileDialog::getSaveFileName(static_cast<QWidget *>(solicitud.propietario),
            aTexto(solicitud.titulo), aTexto(solicitud.nombre), aTexto(solicitud.filtro));
    if (elegido.isEmpty())
        return std::nullopt;
    return QFile::encodeName(elegido).toStdString();
}

// Returns an empty string on success and a message for the user on failure.
std::string escribirArchivo(const std::string &ruta, const std::string &contenido)
{
    const auto fallo = [&](int codigo) {
        return "No se pudo escribir " + ruta + ": " + errorDesdeErrno(codigo, false).descripcion();
    };
    // An existing file is emptied as soon as it opens, before any byte is written. The process
    // umask narrows the 0666 mode.
    Descriptor archivo(
        ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (!archivo.abierto())
        return fallo(errno);
    for (std::size_t escritos = 0; escritos < contenido.size();) {
        // write may take only part: if 4 of 10 bytes go out, the next round offers the remaining 6
        // from offset 4.
        const ssize_t n
            = ::write(archivo.fd(), contenido.data() + escritos, contenido.size() - escritos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fallo(errno);
        escritos += static_cast<std::size_t>(n);
    }
    // A file system that reports the failure only when closing: the export is not done.
    if (::close(archivo.soltar()) != 0)
        return fallo(errno);
    return {};
}

GanchoDialogoGuardar::GanchoDialogoGuardar(
    std::function<std::optional<std::string>(const SolicitudGuardar &)> responder)
    : responder_(std::move(responder))
    , anterior_(ganchoActual)
{
    ganchoActual = this;
}

GanchoDialogoGuardar::~GanchoDialogoGuardar()
{
    ganchoActual = anterior_;
}

} // namespace plataforma
