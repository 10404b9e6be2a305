// SPDX-License-Identifier: MIT
// quelvar-cli: the command line of quelvar without the window, and without Qt.
#include "lineaComandos.h"
#include "nombreOrden.h"

#include "plataforma/memoria.h"
#include "plataforma/zonaHoraria.h"

int main(int argc, char *argv[])
{
    plataforma::limitarMemoriaRetenida();
    plataforma::fijarZonaHoraria();
    fijarNombreOrden("quelvar-cli");
    return ejecutarLineaComandos(argc, argv);
}
