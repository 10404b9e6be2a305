// SPDX-License-Identifier: MIT
// The real window in a process of its own, closed through the toolkit, for the test of
// what closing does to the program: `cierre reposo` closes the idle window; `cierre
// busqueda <carpeta>` starts a search of <carpeta> and closes the window while the lines of
// the first file of <carpeta>/b are being replayed; `cierre temporizador <carpeta> <ms>`
// closes it from a timer <ms> milliseconds into the search (and never again). What happened is
// written to standard output as fields, each name followed by its value, once the event loop has
// returned.

#include "soporte/proceso.h"
#include "soporte/ventanaPrueba.h"

#include "arranque.h"
#include "frmBusqueda.h"
#include "util/estado.h"
#include "util/hilos.h"

#include "plataforma/bomba.h"
#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"
#include "plataforma/mensajes.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Counts the message boxes that reach it instead of showing them.
class Contador final : public plataforma::PresentadorMensajes
{
public:
    void presentar(const plataforma::Mensaje &) override { ++mensajes; }
    int mensajes = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication aplicacion(argc, argv);
    prepararAplicacion(aplicacion);
    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo != "reposo" && !(modo == "busqueda" && argc > 2)
        && !(modo == "temporizador" && argc > 3)) {
        std::cerr << "uso: cierre reposo | cierre busqueda <carpeta>"
                     " | cierre temporizador <carpeta> <ms>\n";
        return 2;
    }

    Contador contador;
    plataforma::SustitucionPresentador sustitucion(contador);
    // Every pump hands over, so the close lands at the engine's very next pump.
    FrmBusqueda frm(util::configuracionDelEntorno(), prueba::entregaSiempre);
    mostrarVentana(frm);

    bool cerrada = false;
    bool visibleTrasCierre = true;
    std::uint64_t abiertosAlCerrar = 0;
    std::vector<std::string> anunciosTrasCierre;
    QTimer sondeo;

    if (modo == "reposo") {
        QTimer::singleShot(0, &frm, [&] {
            frm.close();
            cerrada = true;
            visibleTrasCierre = frm.isVisible();
        });
    } else if (modo == "temporizador") {
        frm.txtDir->setText(argv[2]);
        frm.txtVen->setText("8086");
        frm.txtDev->setText("1234");
        QTimer::singleShot(0, frm.cmdBuscar, [&] {
            // Closed from a timer while the search runs, as a window manager's close comes.
            QTimer::singleShot(std::atoi(argv[3]), &frm, [&] {
                abiertosAlCerrar = plataforma::ArchivoTexto::contadores().archivosAbiertos;
                frm.close();
                cerrada = true;
                visibleTrasCierre = frm.isVisible();
            });
            frm.cmdBuscar->click();
        });
    } else {
        frm.txtDir->setText(argv[2]);
        frm.txtVen->setText("8086");
        frm.txtDev->setText("1234");
        QTimer::singleShot(0, frm.cmdBuscar, [&] {
            frm.cmdBuscar->click();
            // A search that ended before the moment to close it still ends the program, so
            // that what happened is reported instead of waited for.
            if (!cerrada)
                frm.close();
        });
        sondeo.setInterval(0);
        QObject::connect(&sondeo, &QTimer::timeout, [&, entregasAlAnunciarB = -1L]() mutable {
            const auto abiertos = plataforma::ArchivoTexto::contadores().archivosAbiertos;
            // The first pump hand-over after b is announced is in the replay of the lines
            // of b's first file (hand-overs while the window waits are not pump calls).
            if (!cerrada && entregasAlAnunciarB < 0
                && frm.lblEstado->Caption() == "Buscando en " + std::string(argv[2]) + "/b")
                entregasAlAnunciarB = frm.bomba().entregas();
            if (!cerrada && util::enBusqueda != util::falso && entregasAlAnunciarB >= 0
                && frm.bomba().entregas() != entregasAlAnunciarB) {
                frm.close();
                cerrada = true;
                visibleTrasCierre = frm.isVisible();
                abiertosAlCerrar = abiertos;
                // The match at the end of the file being read now overflows the counter,
                // an error that would be shown in a message box.
                util::numCoincidencias
                    = std::numeric_limits<decltype(util::numCoincidencias)>::max();
            } else if (cerrada
                && (anunciosTrasCierre.empty()
                    || anunciosTrasCierre.back() != frm.lblEstado->Caption())) {
                anunciosTrasCierre.push_back(frm.lblEstado->Caption());
            }
        });
        sondeo.start();
    }

    const int salida = QApplication::exec();

    const auto contadores = plataforma::ArchivoTexto::contadores();
    const auto par = [](const std::string &nombre, const std::string &valor) {
        prueba::escribirCampo(std::cout, nombre);
        prueba::escribirCampo(std::cout, valor);
    };
    par("cerrada", std::to_string(cerrada));
    par("visibleTrasCierre", std::to_string(visibleTrasCierre));
    par("enBusqueda", std::to_string(util::enBusqueda));
    par("abiertos", std::to_string(contadores.archivosAbiertos));
    par("abiertosAlCerrar", std::to_string(abiertosAlCerrar));
    par("bytesLeidos", std::to_string(contadores.bytesLeidos));
    par("mensajes", std::to_string(contador.mensajes));
    par("hilos", std::to_string(frm.configuracion().hilos));
    par("resultados", frm.txtArchivos->Text());
    for (const auto &anuncio : anunciosTrasCierre)
        par("anuncio", anuncio);
    std::cout.flush();
    return salida;
}
