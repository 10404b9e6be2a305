#include "arranque.h"
#include "frmBusqueda.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    // Without Qt's Spanish texts the program still works; its platform texts stay English.
    prepararAplicacion(aplicacion);
    FrmBusqueda frmBusqueda;
    mostrarVentana(frmBusqueda);
    // Closing the window ends the program: it is the last window.
    return QApplication::exec();
}
