// SPDX-License-Identifier: MIT
// Peak memory of a search through the real window (offscreen), measured as the process's
// peak resident set (VmHWM, reset before each search), and how the window answers:
//  1. setup files of a single line with the pattern at its very end, no line break before
//     it: 4 GiB and 1.5 GB of NUL bytes (sparse files: no disk is written). The search must
//     find it with no message box, its peak must stay within 32 MiB over the idle window,
//     and the longest time the window went without handling events is reported;
//  2. a sparse line of 64 GiB, and a link to /proc/self/pagemap, with Detener clicked
//     300 ms into the search: the final caption must come within 0.2 s of the click (the
//     file being read gets 0.15 s more), with the same memory bound;
//  3. trees of small files without matches, one ten times the other: what the larger one
//     adds to the peak, per file more, must be nothing but noise (below 64 bytes a file);
//  4. the workers' look-ahead: one folder of 200,000 setup files, and a tree of 60,000
//     folders (60 of 1,000, one setup file each): each search's peak must stay within
//     64 MiB over the idle window, whatever the number of workers (QUELVAR_HILOS);
//  4b. a 2 GiB one-line file first, then 12 folders of 40,000 long-named entries: the
//     listings the workers hold ahead while the window reads the line must stay within
//     64 MiB over the idle window too (bytes are bounded beside items);
//  5. the window closed 300 ms into the search of the tree of 60,000 folders: it must be
//     hidden at once and the search over within 0.5 s of the close (the program then ends
//     as its event loop returns).
// Exits 1 when a search gives the wrong answer or a bound is broken.
//
//   quelvar_memoria [CARPETA_TEMPORAL]
//
// The fixtures are written under CARPETA_TEMPORAL (TMPDIR or /tmp when not given) and
// removed at the end.

#include "arranque.h"
#include "frmBusqueda.h"

#include "util/estado.h"

#include "plataforma/bomba.h"
#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"
#include "plataforma/mensajes.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string coincide = "%d% = i, PCI\\VEN_8086&DEV_1234";

// A "Vm...:" figure of /proc/self/status, in bytes.
long long estadoEnBytes(const char *campo)
{
    std::ifstream estado("/proc/self/status");
    std::string linea;
    const std::string prefijo = std::string(campo) + ":";
    while (std::getline(estado, linea)) {
        if (linea.rfind(prefijo, 0) == 0)
            return std::atoll(linea.c_str() + prefijo.size()) * 1024;
    }
    return -1;
}

// Lowers the peak resident set to what is resident now.
bool reiniciarPico()
{
    std::ofstream limpiar("/proc/self/clear_refs");
    limpiar << "5";
    limpiar.flush();
    return limpiar.good();
}

using Reloj = std::chrono::steady_clock;

struct Medida
{
    long long antes = 0; // resident before the search
    long long pico = 0; // peak resident during it
    int coincidencias = 0;
    std::string resultados;
    std::string estado;
    std::uint64_t abiertos = 0; // files the search opened
    double maxSinAtender = 0; // seconds: the longest gap between two events handled
    double duracion = 0; // seconds the search took
    Reloj::time_point fin; // when the final caption was there
};

// The message boxes shown while it lives, counted instead of shown.
class ContarMensajes final : public plataforma::PresentadorMensajes
{
public:
    void presentar(const plataforma::Mensaje &) override { ++vistos; }
    int vistos = 0;
};

Medida buscar(FrmBusqueda &frm, const std::string &carpeta)
{
    frm.txtDir->setText(carpeta);
    frm.txtVen->setText("8086");
    frm.txtDev->setText("1234");
    QApplication::processEvents();
    Medida m;
    if (!reiniciarPico()) {
        std::fprintf(stderr, "no se puede reiniciar el pico (/proc/self/clear_refs)\n");
        std::exit(1);
    }
    m.antes = estadoEnBytes("VmRSS");
    const auto abiertos = plataforma::ArchivoTexto::contadores().archivosAbiertos;
    // A 1 ms timer runs only when the search hands events over: its gaps are the times
    // the window did not answer.
    QTimer latido;
    latido.setInterval(1);
    Reloj::time_point ultimo = Reloj::now();
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const auto ahora = Reloj::now();
        m.maxSinAtender
            = std::max(m.maxSinAtender, std::chrono::duration<double>(ahora - ultimo).count());
        ultimo = ahora;
    });
    latido.start();
    const auto inicio = Reloj::now();
    ultimo = inicio;
    frm.cmdBuscar->click();
    m.fin = Reloj::now();
    latido.stop();
    m.maxSinAtender
        = std::max(m.maxSinAtender, std::chrono::duration<double>(m.fin - ultimo).count());
    m.duracion = std::chrono::duration<double>(m.fin - inicio).count();
    m.abiertos = plataforma::ArchivoTexto::contadores().archivosAbiertos - abiertos;
    m.pico = estadoEnBytes("VmHWM");
    m.estado = frm.lblEstado->Caption();
    m.coincidencias = util::numCoincidencias;
    m.resultados = frm.txtResultados->Text();
    return m;
}

double mb(long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A setup file of `nulos` NUL bytes (a hole: no disk) and then `cola`.
bool archivoDisperso(const fs::path &ruta, long long nulos, const std::string &cola)
{
    fs::create_directories(ruta.parent_path());
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool bien = fd >= 0 && ftruncate(fd, nulos) == 0
        && pwrite(fd, cola.data(), cola.size(), nulos) == static_cast<ssize_t>(cola.size());
    if (fd >= 0)
        close(fd);
    return bien;
}

// `archivos` files of a few lines, none matching, 100 to a folder.
void arbolDeArchivos(const fs::path &raiz, int archivos)
{
    const std::string contenido
        = "[Version]\r\nSignature=\"$Windows NT$\"\r\n%d% = i, PCI\\VEN_10EC&DEV_8168\r\n";
    for (int i = 0; i < archivos; ++i) {
        const auto carpeta = raiz / ("d" + std::to_string(i / 100));
        if (i % 100 == 0)
            fs::create_directories(carpeta);
        std::ofstream(carpeta / ("f" + std::to_string(i) + ".inf"), std::ios::binary) << contenido;
    }
}

// A small setup file without a match at `ruta`, written without a stream for speed.
void archivoPequeno(const fs::path &ruta)
{
    static const std::string contenido = "[Version]\r\n%d% = i, PCI\\VEN_10EC&DEV_8168\r\n";
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const auto escritos = ::write(fd, contenido.data(), contenido.size());
        (void)escritos;
        ::close(fd);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication aplicacion(argc, argv);
    prepararAplicacion(aplicacion);

    const char *tmp = std::getenv("TMPDIR");
    const fs::path base = argc > 1 ? argv[1] : (tmp ? tmp : "/tmp");
    const fs::path dir = base / ("quelvar-memoria-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Limpieza
    {
        fs::path dir;
        ~Limpieza()
        {
            std::error_code e;
            fs::remove_all(dir, e);
        }
    } limpieza {dir};

    FrmBusqueda frm(util::configuracionDelEntorno());
    frm.show();
    QApplication::processEvents();
    bool bien = true;

    ContarMensajes mensajes;
    const plataforma::SustitucionPresentador sustitucion(mensajes);
    constexpr long long limite = 32LL << 20;

    // 1. The long lines.
    const std::string esperado = "grande.inf: " + std::string(4096, '\0') + "…";
    for (const long long nulos : {4LL << 30, 1500LL * 1000 * 1000}) {
        if (!archivoDisperso(dir / "largo" / "grande.inf", nulos, coincide + "\r\n")) {
            std::fprintf(stderr, "no se puede escribir el archivo disperso\n");
            return 1;
        }
        const auto m = buscar(frm, (dir / "largo").string());
        const long long encima = m.pico - m.antes;
        std::printf("linea de %.2f GB: pico %.1f MB, %.1f MB sobre la ventana en reposo "
                    "(el limite es %.0f MB); %.1f s, la ventana sin atender %.1f ms como mucho\n",
            static_cast<double>(nulos) / 1e9, mb(m.pico), mb(encima), mb(limite), m.duracion,
            m.maxSinAtender * 1000);
        if (m.coincidencias != 1 || m.resultados != esperado || m.abiertos != 1
            || mensajes.vistos != 0) {
            std::fprintf(
                stderr, "la linea larga no se encontro, no se listo cortada o dio un aviso\n");
            bien = false;
        }
        if (encima > limite) {
            std::fprintf(stderr, "pico de la linea larga por encima del limite\n");
            bien = false;
        }
        fs::remove_all(dir / "largo");
    }

    // 2. Detener inside a line that does not end in reasonable time: a sparse 64 GiB line,
    // and a link to /proc/self/pagemap (a regular file that reads as hundreds of GiB).
    if (!archivoDisperso(dir / "enorme" / "enorme.inf", 64LL << 30, coincide + "\r\n")) {
        std::fprintf(stderr, "no se puede escribir el archivo disperso\n");
        return 1;
    }
    fs::create_directories(dir / "pagemap");
    fs::create_symlink("/proc/self/pagemap", dir / "pagemap" / "x.inf");
    for (const char *nombre : {"enorme", "pagemap"}) {
        Reloj::time_point clic;
        QTimer::singleShot(300, &frm, [&] {
            clic = Reloj::now();
            frm.cmdDetener->click();
        });
        const auto m = buscar(frm, (dir / nombre).string());
        const double espera = std::chrono::duration<double>(m.fin - clic).count();
        std::printf("%s: de Detener al rotulo final %.0f ms (el limite es 200), "
                    "pico %.1f MB sobre el reposo, la ventana sin atender %.1f ms como mucho\n",
            nombre, espera * 1000, mb(m.pico - m.antes), m.maxSinAtender * 1000);
        if (clic == Reloj::time_point() || espera >= 0.2 || m.coincidencias != 0
            || m.estado != "Busqueda finalizada.\r\n0 coincidencias encontradas"
            || mensajes.vistos != 0) {
            std::fprintf(stderr, "Detener no termino la busqueda a tiempo\n");
            bien = false;
        }
        if (m.pico - m.antes > limite) {
            std::fprintf(stderr, "pico por encima del limite\n");
            bien = false;
        }
        // The timer re-arms the Search button once the walk has ended.
        while (!frm.cmdBuscar->isEnabled() || frm.controlBoton->isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    fs::remove_all(dir / "enorme");
    fs::remove_all(dir / "pagemap");

    // 3. Trees of many files: what ten times the files adds to the peak. The smaller tree
    //    already holds more items than the workers may have ahead of the window (twice 64
    //    items for each of at most 16 workers: 2,048), so that both searches fill the
    //    look-ahead and the difference is what each further file costs.
    constexpr int pocos = 6000;
    constexpr int muchos = 60000;
    arbolDeArchivos(dir / "pocos", pocos);
    arbolDeArchivos(dir / "muchos", muchos);
    // A first search warms the allocator and the toolkit; it is not counted.
    buscar(frm, (dir / "pocos").string());
    const auto a = buscar(frm, (dir / "pocos").string());
    const auto b = buscar(frm, (dir / "muchos").string());
    const double porArchivo = static_cast<double>((b.pico - b.antes) - (a.pico - a.antes))
        / static_cast<double>(muchos - pocos);
    std::printf("%d archivos: %.2f MB sobre el reposo; %d archivos: %.2f MB; "
                "%.1f bytes por archivo de mas\n",
        pocos, mb(a.pico - a.antes), muchos, mb(b.pico - b.antes), porArchivo);
    if (a.coincidencias != 0 || b.coincidencias != 0 || a.abiertos != pocos
        || b.abiertos != muchos) {
        std::fprintf(stderr, "los arboles no se leyeron enteros, o dieron coincidencias\n");
        bien = false;
    }
    if (porArchivo >= 64) {
        std::fprintf(stderr, "el arbol grande crece la memoria por archivo\n");
        bien = false;
    }
    fs::remove_all(dir / "pocos");
    fs::remove_all(dir / "muchos");

    // 4. What the workers read ahead is bounded whatever the tree: a folder of many files,
    //    a tree of many folders.
    constexpr int enUnaCarpeta = 200000;
    fs::create_directories(dir / "ancha");
    for (int i = 0; i < enUnaCarpeta; ++i)
        archivoPequeno(dir / "ancha" / ("f" + std::to_string(i) + ".inf"));
    constexpr int grupos = 60, porGrupo = 1000;
    for (int g = 0; g < grupos; ++g) {
        for (int c = 0; c < porGrupo; ++c) {
            const auto carpeta
                = dir / "carpetas" / ("g" + std::to_string(g)) / ("c" + std::to_string(c));
            fs::create_directories(carpeta);
            archivoPequeno(carpeta / "x.inf");
        }
    }
    const struct
    {
        const char *nombre;
        fs::path ruta;
        std::uint64_t archivos;
    } anchos[] = {{"una carpeta de 200.000 archivos", dir / "ancha", enUnaCarpeta},
        {"un arbol de 60.000 carpetas", dir / "carpetas", grupos * porGrupo}};
    for (const auto &caso : anchos) {
        const auto m = buscar(frm, caso.ruta.string());
        std::printf("%s: pico %.1f MB sobre la ventana en reposo (el limite es 64), %.2f s\n",
            caso.nombre, mb(m.pico - m.antes), m.duracion);
        if (m.coincidencias != 0 || m.abiertos != caso.archivos) {
            std::fprintf(stderr, "%s: no se leyo entero, o dio coincidencias\n", caso.nombre);
            bien = false;
        }
        if (m.pico - m.antes > (64LL << 20)) {
            std::fprintf(stderr, "%s: pico por encima de 64 MiB sobre el reposo\n", caso.nombre);
            bien = false;
        }
    }

    // 4b. A long one-line file first, which holds the window, then folders of many entries
    //     that the workers list meanwhile: the bytes of the listings ahead are bounded, not
    //     only their number. Long names, so that a few folders weigh what many would.
    {
        const fs::path raiz = dir / "listados";
        if (!archivoDisperso(raiz / "a.inf", 2LL << 30, coincide + "\r\n")) {
            std::fprintf(stderr, "no se puede escribir el archivo disperso\n");
            return 1;
        }
        constexpr int carpetas = 12, entradas = 40000;
        const std::string relleno(190, 'x');
        for (int c = 0; c < carpetas; ++c) {
            const auto carpeta = raiz / ("c" + std::to_string(100 + c));
            fs::create_directories(carpeta);
            // One file for each folder's links: a file takes a few tens of thousands.
            const auto origen = dir / ("origen" + std::to_string(c) + ".txt");
            archivoPequeno(origen);
            for (int i = 0; i < entradas; ++i) {
                char numero[16];
                std::snprintf(numero, sizeof numero, "n%07d", i);
                const auto nombre = carpeta / (numero + relleno);
                if (::link(origen.c_str(), nombre.c_str()) != 0) {
                    std::fprintf(stderr, "no se puede enlazar %s\n", nombre.c_str());
                    return 1;
                }
            }
        }
        const auto m = buscar(frm, raiz.string());
        std::printf("una linea de 2 GiB y luego %d carpetas de %d entradas: pico %.1f MB sobre "
                    "la ventana en reposo (el limite es 64), %.2f s\n",
            carpetas, entradas, mb(m.pico - m.antes), m.duracion);
        if (m.coincidencias != 1 || m.abiertos != 1) {
            std::fprintf(stderr, "la linea larga antes de las carpetas no se encontro\n");
            bien = false;
        }
        if (m.pico - m.antes > (64LL << 20)) {
            std::fprintf(stderr, "los listados adelantados pasan de 64 MiB sobre el reposo\n");
            bien = false;
        }
        fs::remove_all(raiz);
    }

    // 5. Closing mid-search (last: the window stays closed).
    {
        Reloj::time_point cierre;
        bool ocultaAlCerrar = false;
        QTimer::singleShot(300, &frm, [&] {
            cierre = Reloj::now();
            frm.close();
            ocultaAlCerrar = !frm.isVisible();
        });
        const auto m = buscar(frm, (dir / "carpetas").string());
        const double espera = std::chrono::duration<double>(m.fin - cierre).count();
        std::printf("cerrar durante la busqueda: oculta %s, fin de la busqueda %.0f ms despues "
                    "(el limite es 500)\n",
            ocultaAlCerrar ? "al instante" : "NO", espera * 1000);
        if (cierre == Reloj::time_point() || !ocultaAlCerrar || espera > 0.5) {
            std::fprintf(stderr, "cerrar la ventana no termino la busqueda a tiempo\n");
            bien = false;
        }
    }
    return bien ? 0 : 1;
}
