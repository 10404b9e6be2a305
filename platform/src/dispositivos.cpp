// SPDX-License-Identifier: MIT
#include "plataforma/dispositivos.h"

#include "lectores.h"

namespace plataforma {

// Collects PCI, asound and USB data, in that order, into one result; PCI and USB share a root
// folder.
LecturaDispositivos leerDispositivos(const OrigenesDispositivos &origenes)
{
    LecturaDispositivos lectura;
    leerPci(origenes.raizSys, lectura);
    leerAsound(origenes.raizAsound, lectura);
    leerUsb(origenes.raizSys, lectura);
    return lectura;
}

} // namespace plataforma
