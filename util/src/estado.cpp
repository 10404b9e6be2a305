// SPDX-License-Identifier: MIT
#include "util/estado.h"

namespace util {

// Defines the search's global state and the file system object that crearFso builds on first use
// and then reuses.
std::int32_t numCoincidencias = 0;
std::int16_t enBusqueda = falso;
std::int16_t detenerBusqueda = falso;
std::unique_ptr<plataforma::FileSystemObject> fso;

plataforma::FileSystemObject &crearFso()
{
    if (!fso)
        fso = std::make_unique<plataforma::FileSystemObject>();
    return *fso;
}

} // namespace util
