#include "frmBusqueda.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    FrmBusqueda frmBusqueda;
    frmBusqueda.show();
    return QApplication::exec();
}
