// Peak memory of a search through the real window (offscreen), measured as the process's
// peak resident set (VmHWM, reset before each search):
//  1. one setup file of a single 200 MB line with the pattern at its very end: the search
//     must find it, and its peak above the idle window must stay below three times the line;
//  2. trees of small files without matches, one ten times the other: what the larger one
//     adds to the peak, per file more, must be nothing but noise (below 64 bytes a file).
// Exits 1 when a search gives the wrong answer or a bound is broken.
//
//   quelvar_memoria [CARPETA_TEMPORAL] [MEGABYTES]
//
// The fixtures are written under CARPETA_TEMPORAL (TMPDIR or /tmp when not given) and
// removed at the end. MEGABYTES is the long line's size, 200 unless given.

#include "arranque.h"
#include "frmBusqueda.h"

#include "util/estado.h"

#include "plataforma/bomba.h"
#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

struct Medida
{
    long long antes = 0; // resident before the search
    long long pico = 0; // peak resident during it
    int coincidencias = 0;
    std::string resultados;
    std::uint64_t abiertos = 0; // files the search opened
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
    frm.cmdBuscar->click();
    m.abiertos = plataforma::ArchivoTexto::contadores().archivosAbiertos - abiertos;
    m.pico = estadoEnBytes("VmHWM");
    m.coincidencias = util::numCoincidencias;
    m.resultados = frm.txtResultados->Text();
    return m;
}

double mb(long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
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

} // namespace

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication aplicacion(argc, argv);
    prepararAplicacion(aplicacion);

    const char *tmp = std::getenv("TMPDIR");
    const fs::path base = argc > 1 ? argv[1] : (tmp ? tmp : "/tmp");
    const long long megabytes = argc > 2 ? std::atoll(argv[2]) : 200;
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

    FrmBusqueda frm;
    frm.show();
    QApplication::processEvents();
    bool bien = true;

    // 1. The long line.
    const long long largo = megabytes << 20;
    fs::create_directories(dir / "largo");
    {
        std::ofstream salida(dir / "largo" / "grande.inf", std::ios::binary);
        const std::string bloque(1 << 20, 'x');
        long long escrito = 0;
        while (escrito + static_cast<long long>(bloque.size()) <= largo) {
            salida.write(bloque.data(), static_cast<std::streamsize>(bloque.size()));
            escrito += static_cast<long long>(bloque.size());
        }
        salida.write(bloque.data(), static_cast<std::streamsize>(largo - escrito));
        salida << coincide << "\r\n";
    }
    const long long linea = largo + static_cast<long long>(coincide.size());
    const auto m = buscar(frm, (dir / "largo").string());
    const std::string esperado = "grande.inf: " + std::string(4096, 'x') + "…";
    const long long encima = m.pico - m.antes;
    std::printf("linea de %.1f MB: pico %.1f MB, %.1f MB sobre la ventana en reposo "
                "(%.2f veces la linea; el limite es 3)\n",
        mb(linea), mb(m.pico), mb(encima),
        static_cast<double>(encima) / static_cast<double>(linea));
    if (m.coincidencias != 1 || m.resultados != esperado || m.abiertos != 1) {
        std::fprintf(stderr, "la linea larga no se encontro o no se listo cortada\n");
        bien = false;
    }
    if (encima >= 3 * linea) {
        std::fprintf(stderr, "pico de la linea larga por encima de tres veces la linea\n");
        bien = false;
    }
    fs::remove_all(dir / "largo");

    // 2. Trees of many files: what ten times the files adds to the peak.
    constexpr int pocos = 2000;
    constexpr int muchos = 20000;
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
    return bien ? 0 : 1;
}
