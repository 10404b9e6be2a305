// SPDX-License-Identifier: MIT
#include "arranque.h"
#include "frmBusqueda.h"
#include "lineaComandos.h"

#include "util/hilos.h"

#include "plataforma/memoria.h"
#include "plataforma/zonaHoraria.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    plataforma::limitarMemoriaRetenida();
    plataforma::fijarZonaHoraria();
    // Any argument at all is the command line, which needs no display: it is decided before
    // Qt sees the arguments, so Qt's own options are not taken either.
    if (argc > 1)
        return ejecutarLineaComandos(argc, argv);
    // Without a display the window cannot open: one line and status 2, not Qt's abort.
    EsperaPantalla espera;
    QApplication aplicacion(argc, argv);
    espera.terminar();
    // Without Qt's Spanish texts the program still works; its platform texts stay English.
    prepararAplicacion(aplicacion);
    FrmBusqueda frmBusqueda(util::configuracionDelEntorno());
    mostrarVentana(frmBusqueda);
    // Closing the window ends the program: it is the last window.
    return QApplication::exec();
}
