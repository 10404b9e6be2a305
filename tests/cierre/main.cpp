// The real window in a process of its own, closed through the toolkit, for the test of
// what closing does to the program: `cierre reposo` closes the idle window; `cierre
// busqueda <carpeta>` starts a search of <carpeta> and closes the window while the second
// .inf file of the walk is being read. What happened is written to standard output, one
// "name=value" a line, once the event loop has returned.

#include "arranque.h"
#include "frmBusqueda.h"
#include "util/estado.h"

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
    // Every pump hands over, so the close lands at the engine's very next pump.
    plataforma::BombaEventos::fijarAjustesPorDefecto({1, std::chrono::nanoseconds(0)});
    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo != "reposo" && !(modo == "busqueda" && argc > 2)) {
        std::cerr << "uso: cierre reposo | cierre busqueda <carpeta>\n";
        return 2;
    }

    Contador contador;
    plataforma::SustitucionPresentador sustitucion(contador);
    FrmBusqueda frm;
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
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            const auto abiertos = plataforma::ArchivoTexto::contadores().archivosAbiertos;
            if (!cerrada && util::enBusqueda != util::falso && abiertos == 2) {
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
    std::cout << "cerrada=" << cerrada << "\n"
              << "visibleTrasCierre=" << visibleTrasCierre << "\n"
              << "enBusqueda=" << util::enBusqueda << "\n"
              << "abiertos=" << contadores.archivosAbiertos << "\n"
              << "abiertosAlCerrar=" << abiertosAlCerrar << "\n"
              << "bytesLeidos=" << contadores.bytesLeidos << "\n"
              << "mensajes=" << contador.mensajes << "\n"
              << "resultados=" << frm.txtArchivos->Text() << "\n";
    for (const auto &anuncio : anunciosTrasCierre)
        std::cout << "anuncio=" << anuncio << "\n";
    return salida;
}
