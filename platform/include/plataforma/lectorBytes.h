// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/entrada.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace plataforma {

// A regular file opened to read its bytes as they are stored, piece by piece or whole.
class LectorBytes
{
public:
    // Opens `ruta` read-only. Throws ErrorEjecucion as ArchivoTexto's constructor does: 70
    // when access is refused, 53 when the file is not there, 75 when it is not a regular file.
    explicit LectorBytes(const std::string &ruta);

    // Reads the next bytes, at most `maximo`, into `destino`: how many were read, 0 at the
    // end. Throws ErrorEjecucion on a read error.
    std::size_t leer(char *destino, std::size_t maximo);

    // The whole file from its first byte, wherever the reading stood. Throws
    // ErrorEjecucion on a read error.
    std::string todo();

private:
    Descriptor fd_;
    std::string ruta_;
};

} // namespace plataforma
