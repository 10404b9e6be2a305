// SPDX-License-Identifier: MIT
#pragma once

// Where a pack's bytes are read from, at any place in it: its file on disk, or anything
// that reads as one (a test's source that stops answering, as a share may).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

namespace plataforma {

class FuenteBytes
{
public:
    virtual ~FuenteBytes() = default;
    // Up to `n` bytes from `donde` on: how many, fewer only at its end (0 past it), -1 when
    // they cannot be read. May block as long as a read of the file blocks.
    virtual ssize_t leerEn(std::uint64_t donde, char *destino, std::size_t n) noexcept = 0;
    // Its size in bytes; -1 when it cannot be known.
    virtual off_t tamano() const noexcept = 0;
};

// The regular file `ruta`, opened now. Throws ErrorEjecucion as abrirArchivoRegular.
std::shared_ptr<FuenteBytes> abrirFuenteArchivo(const std::string &ruta);

// A count a pack's reader bumps at every read of its bytes and every piece it decodes:
// whoever watches it sees whether the reading still moves, at the cost of one relaxed
// atomic add a block.
using Avance = std::atomic<std::uint64_t>;

// Bumps `avance`, when there is one.
inline void avanzar(Avance *avance) noexcept
{
    if (avance)
        avance->fetch_add(1, std::memory_order_relaxed);
}

} // namespace plataforma
