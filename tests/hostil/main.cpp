// SPDX-License-Identifier: MIT
// The real window in a process of its own, for the cases that must run as another user:
// `hostil <carpeta> <ven> <dev>` types the three texts into the window, clicks Search and,
// once the search has ended, writes what it left to standard output as fields, each its
// length in decimal, a line feed and its bytes: the count, the status caption, both result
// boxes, the open descriptors before and after the search, the number of message boxes
// and each one as "titulo|estilo|texto".

#include "soporte/presentador.h"
#include "soporte/proceso.h"
#include "soporte/ventanaPrueba.h"

#include "arranque.h"
#include "frmBusqueda.h"
#include "util/estado.h"

#include "plataforma/bomba.h"
#include "plataforma/controles_qt.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

void campo(const std::string &texto)
{
    prueba::escribirCampo(std::cout, texto);
}

// Descriptors open in this process, the one used to count them aside.
long descriptoresAbiertos()
{
    long n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication aplicacion(argc, argv);
    prepararAplicacion(aplicacion);
    if (argc != 4) {
        std::cerr << "uso: hostil <carpeta> <ven> <dev>\n";
        return 2;
    }

    prueba::PresentadorGrabador mensajes;
    FrmBusqueda frm(util::configuracionDelEntorno(), prueba::entregaSiempre);
    frm.show();
    frm.txtDir->setText(argv[1]);
    frm.txtVen->setText(argv[2]);
    frm.txtDev->setText(argv[3]);

    const long antes = descriptoresAbiertos();
    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
    const long despues = descriptoresAbiertos();

    campo(std::to_string(util::numCoincidencias));
    campo(frm.lblEstado->Caption());
    campo(frm.txtResultados->Text());
    campo(frm.txtArchivos->Text());
    campo(std::to_string(antes));
    campo(std::to_string(despues));
    const auto resumen = prueba::resumen(mensajes.mensajes);
    campo(std::to_string(resumen.size()));
    for (const auto &m : resumen)
        campo(m);
    std::cout.flush();
    return std::cout ? 0 : 3;
}
