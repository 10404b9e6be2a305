// SPDX-License-Identifier: MIT
#include "plataforma/lectorBytes.h"

#include "plataforma/error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

LectorBytes::LectorBytes(const std::string &ruta)
    : fd_(abrirArchivoRegular(ruta))
    , ruta_(ruta)
{ }

std::size_t LectorBytes::leer(char *destino, std::size_t maximo)
{
    for (;;) {
        const ssize_t n = ::read(fd_.fd(), destino, maximo);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw errorDesdeErrno(errno, false, ruta_);
    }
}

std::string LectorBytes::todo()
{
    std::string datos;
    std::size_t leidos = 0;
    for (;;) {
        // Reads until 0 bytes come back instead of relying on a reported size, so a file that
        // grows meanwhile is still read to its end.
        if (datos.size() - leidos < tamBufferLectura)
            datos.resize(leidos + tamBufferLectura);
        const ssize_t n = ::pread(
            fd_.fd(), datos.data() + leidos, datos.size() - leidos, static_cast<off_t>(leidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw errorDesdeErrno(errno, false, ruta_);
        if (n == 0)
            break;
        leidos += static_cast<std::size_t>(n);
    }
    datos.resize(leidos);
    return datos;
}

} // namespace plataforma
