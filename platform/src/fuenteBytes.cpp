// SPDX-License-Identifier: MIT
#include "plataforma/fuenteBytes.h"

#include "plataforma/descriptor.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

// Serves the bytes of an open file at any offset through the FuenteBytes interface. It reads with
// pread, which leaves the descriptor's own position alone, so readers of one object do not disturb
// each other. Reads interrupted by a signal are retried; other failures return -1.
class ArchivoBytes final : public FuenteBytes
{
public:
    explicit ArchivoBytes(Descriptor fd) noexcept
        : fd_(std::move(fd))
    { }

    ssize_t leerEn(std::uint64_t donde, char *destino, std::size_t n) noexcept override
    {
        for (;;) {
            const ssize_t r = ::pread(fd_.fd(), destino, n, static_cast<off_t>(donde));
            if (r < 0 && errno == EINTR)
                continue;
            return r;
        }
    }

    off_t tamano() const noexcept override
    {
        struct stat st
        {
        };
        // A failed fstat is reported as -1, which is distinct from an empty file's 0.
        return ::fstat(fd_.fd(), &st) == 0 ? st.st_size : -1;
    }

private:
    Descriptor fd_;
};

} // namespace

std::shared_ptr<FuenteBytes> abrirFuenteArchivo(const std::string &ruta)
{
    return std::make_shared<ArchivoBytes>(abrirArchivoRegular(ruta));
}

} // namespace plataforma
