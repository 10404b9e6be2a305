// SPDX-License-Identifier: MIT
// Detener inside a solid pack, through the real window (offscreen), its entry for packs
// ticked: a solid 7z of MEGABYTES (default 300) of text whose first entry takes seconds to
// decode, then a setup file with the ID. Detener is clicked 300 ms into the search, while
// a worker decodes the pack; the final caption must come within 0.3 s of the click with
// nothing of the pack listed, and within the second after it the process must use under
// 0.1 s of processor time (the decoding worker idle). It prints the times, and then the
// time of the same search left to run to its end (the pack decoded whole) for scale.
//   quelvar_bench_paquetes [MEGABYTES] [CARPETA]

#include "arranque.h"
#include "frmBusqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/mensajes.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

const std::string lineaId = "%e1d% = Inst, PCI\\VEN_8086&DEV_10D3";

class ContarMensajes final : public plataforma::PresentadorMensajes
{
public:
    void presentar(const plataforma::Mensaje &) override { ++vistos; }
    int vistos = 0;
};

double cpu()
{
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec)
        + static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

std::string citar(const std::string &texto)
{
    std::string r = "'";
    for (const char c : texto)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

void buscar(FrmBusqueda &frm, const std::string &carpeta)
{
    frm.txtDir->setText(carpeta);
    frm.txtVen->setText("8086");
    frm.txtDev->setText("10D3");
    QApplication::processEvents();
    frm.cmdBuscar->click();
}

} // namespace

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication aplicacion(argc, argv);
    prepararAplicacion(aplicacion);
    const long megas = argc > 1 ? std::atol(argv[1]) : 300;
    const char *tmp = std::getenv("TMPDIR");
    const fs::path base = argc > 2 ? argv[2] : (tmp ? tmp : "/tmp");
    const fs::path dir = base / ("quelvar-paquetes-" + std::to_string(getpid()));
    struct Limpieza
    {
        fs::path dir;
        ~Limpieza()
        {
            std::error_code e;
            fs::remove_all(dir, e);
        }
    } limpieza {dir};
    fs::create_directories(dir / "fuente" / "LAN");
    fs::create_directories(dir / "fuente" / "ZZ");
    fs::create_directories(dir / "col");
    std::ofstream(dir / "fuente" / "ZZ" / "z.inf") << lineaId << "\r\n";
    const std::string paquete = (dir / "col" / "grande.7z").string();
    // Random bytes as base64: text that LZMA decodes at some tens of MB/s.
    const std::string orden = "cd " + citar((dir / "fuente").string()) + " && head -c "
        + std::to_string(megas * 3 / 4) + "M /dev/urandom | base64 -w 76 > LAN/a_grande.bin"
        + " && 7z a -bd -mx1 -ms=on " + citar(paquete) + " LAN/a_grande.bin ZZ/z.inf >/dev/null";
    if (std::system(orden.c_str()) != 0) {
        std::fprintf(stderr, "no se pudo hacer el paquete (¿falta 7z?)\n");
        return 1;
    }
    fs::remove_all(dir / "fuente");

    FrmBusqueda frm(util::configuracionDelEntorno());
    frm.show();
    frm.accionComprimidos()->setChecked(true);
    QApplication::processEvents();
    ContarMensajes mensajes;
    const plataforma::SustitucionPresentador sustitucion(mensajes);
    bool bien = true;

    Reloj::time_point clic;
    QTimer::singleShot(300, &frm, [&] {
        clic = Reloj::now();
        frm.cmdDetener->click();
    });
    buscar(frm, (dir / "col").string());
    const auto fin = Reloj::now();
    const double espera = std::chrono::duration<double>(fin - clic).count();
    // The second after: what the process still spends, the decoding worker included.
    const double cpuAntes = cpu();
    {
        QEventLoop segundo;
        QTimer::singleShot(1000, &segundo, &QEventLoop::quit);
        segundo.exec();
    }
    const double cpuDespues = cpu() - cpuAntes;
    std::printf("paquete solido de %ld MB: de Detener al rotulo final %.0f ms (el limite es "
                "300); en el segundo siguiente %.0f ms de procesador (el limite es 100)\n",
        megas, espera * 1000, cpuDespues * 1000);
    if (clic == Reloj::time_point() || espera > 0.3 || util::numCoincidencias != 0
        || frm.lblEstado->Caption() != "Busqueda finalizada.\r\n0 coincidencias encontradas"
        || mensajes.vistos != 0) {
        std::fprintf(stderr, "Detener no termino la busqueda dentro del paquete a tiempo\n");
        bien = false;
    }
    if (cpuDespues > 0.1) {
        std::fprintf(stderr, "el trabajador siguio descomprimiendo tras Detener\n");
        bien = false;
    }
    while (!frm.cmdBuscar->isEnabled() || frm.controlBoton->isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    // For scale: the same search to its end.
    const auto inicio = Reloj::now();
    buscar(frm, (dir / "col").string());
    const double entera = std::chrono::duration<double>(Reloj::now() - inicio).count();
    std::printf("la misma busqueda hasta el final: %.2f s (%.0f MB/s descomprimidos)\n", entera,
        static_cast<double>(megas) / entera);
    if (util::numCoincidencias != 1 || frm.txtArchivos->Text() != paquete + "//ZZ/z.inf") {
        std::fprintf(stderr, "la busqueda entera no encontro el id dentro del paquete\n");
        bien = false;
    }
    return bien ? 0 : 1;
}
