// SPDX-License-Identifier: MIT
#include "plataforma/descriptor.h"

#include "plataforma/error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

void Descriptor::cerrar() noexcept
{
    // Not retried on EINTR: Linux has released the descriptor by then, and a second close
    // could close one another thread has just been given.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

Descriptor abrirArchivoRegular(const std::string &ruta)
{
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.abierto())
        throw errorDesdeErrno(errno, false, ruta);
    struct stat st
    {
    };
    if (fstat(fd.fd(), &st) != 0)
        throw errorDesdeErrno(errno, false, ruta);
    // Listed as a regular file, but something else by the time it was opened.
    if (!S_ISREG(st.st_mode))
        throw errorNumero(errAccesoRuta, ruta);
    return fd;
}

} // namespace plataforma
