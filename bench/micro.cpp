// SPDX-License-Identifier: MIT
// Micro-benchmarks of the pieces on the search's hot path: the idle event pump, the matcher,
// the line reader, the line count of a buffered run and the append to a result box.

#include "util/busqueda.h"
#include "util/coincidencia.h"
#include "util/escaneo.h"
#include "util/lineas.h"

#include "plataforma/bomba_qt.h"
#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string patronBuscado = "VEN_1AF4&DEV_1041&SUBSYS_11001AF4";

// Lines of a plausible setup file, about `bytes` of them, without terminators. The pattern
// is not in them, so the matcher always goes through every window.
std::vector<std::string> lineasInf(std::size_t bytes)
{
    static const char *const plantillas[] = {
        "%Dev%04X.DeviceDesc% = Install_%04X, PCI\\VEN_%04X&DEV_%04X&SUBSYS_%08X&REV_01",
        "HKR, Ndi\\params\\*SpeedDuplex\\enum, \"%d\", 0, \"%04X Mbps Full Duplex\"",
        "Dev%04X.DeviceDesc = \"Realtek PCIe GbE Family Controller %04X\"",
        "[Install_%04X.NT]",
        "AddReg = Install_%04X.AddReg, Common.AddReg",
        "",
        "CopyFiles = Drivers_Dir ; %04X",
        "DriverVer=06/21/2023,10.%d.1234.5",
    };
    std::vector<std::string> lineas;
    std::uint32_t x = 12345;
    std::size_t total = 0;
    char buffer[256];
    while (total < bytes) {
        x = x * 1664525u + 1013904223u;
        const char *p = plantillas[(x >> 24) % std::size(plantillas)];
        std::snprintf(buffer, sizeof buffer, p, x & 0xFFFF, (x >> 8) & 0xFFFF, (x >> 3) & 0xFFFF,
            (x >> 5) & 0xFFFF, x);
        lineas.emplace_back(buffer);
        total += lineas.back().size() + 2;
    }
    return lineas;
}

void BombaInactiva(benchmark::State &state)
{
    // The settings the program runs with: a flag raised by the ticker, read on every call.
    plataforma::BombaQt bomba(plataforma::BombaEventos::Ajustes {});
    for (auto _ : state) {
        bomba.DoEvents();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BombaInactiva);

void BombaEntregandoSiempre(benchmark::State &state)
{
    // What the pump would cost if it handed over on every call, for comparison.
    plataforma::BombaQt bomba({std::chrono::nanoseconds(0)});
    for (auto _ : state)
        bomba.DoEvents();
}
BENCHMARK(BombaEntregandoSiempre);

void Coincidencia(benchmark::State &state)
{
    const auto lineas = lineasInf(4 << 20);
    std::size_t bytes = 0;
    for (const auto &l : lineas)
        bytes += l.size();
    const util::Patron patron(patronBuscado);
    for (auto _ : state) {
        int aciertos = 0;
        for (const auto &l : lineas)
            aciertos += patron.aparece(l) ? 1 : 0;
        benchmark::DoNotOptimize(aciertos);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(Coincidencia)->Unit(benchmark::kMillisecond);

void CoincidenciaTramo(benchmark::State &state)
{
    // The same text as the scan compares it: whole buffered runs of 64 KiB at once.
    std::string texto;
    for (const auto &l : lineasInf(4 << 20)) {
        texto += l;
        texto += "\r\n";
    }
    const util::Patron patron(patronBuscado);
    constexpr std::size_t tramo = 64 * 1024;
    for (auto _ : state) {
        std::size_t aciertos = 0;
        for (std::size_t i = 0; i < texto.size(); i += tramo)
            aciertos += patron.primera(std::string_view(texto).substr(i, tramo))
                != std::string_view::npos;
        benchmark::DoNotOptimize(aciertos);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texto.size()));
}
BENCHMARK(CoincidenciaTramo)->Unit(benchmark::kMillisecond);

enum Formato { crlf, lf, cr, utf16le };

// A setup file of about 16 MiB in the given line format, removed when it goes.
class ArchivoTemporal
{
public:
    explicit ArchivoTemporal(Formato formato)
        : ruta_(std::filesystem::temp_directory_path()
            / ("quelvar-micro-" + std::to_string(getpid()) + "-" + std::to_string(formato)
                + ".inf"))
    {
        std::string texto;
        const char *fin = formato == lf ? "\n" : formato == cr ? "\r" : "\r\n";
        for (const auto &l : lineasInf(16 << 20)) {
            texto += l;
            texto += fin;
        }
        if (formato == utf16le) {
            std::string u = "\xFF\xFE";
            for (const char c : texto) {
                u += c;
                u += '\0';
            }
            texto = std::move(u);
        }
        std::ofstream(ruta_, std::ios::binary).write(texto.data(), std::ssize(texto));
        tamano_ = texto.size();
    }
    ~ArchivoTemporal() { std::filesystem::remove(ruta_); }
    ArchivoTemporal(const ArchivoTemporal &) = delete;
    ArchivoTemporal &operator=(const ArchivoTemporal &) = delete;

    std::string ruta() const { return ruta_.string(); }
    std::size_t tamano() const { return tamano_; }

private:
    std::filesystem::path ruta_;
    std::size_t tamano_ = 0;
};

void LectorLineas(benchmark::State &state)
{
    const ArchivoTemporal archivo(static_cast<Formato>(state.range(0)));
    for (auto _ : state) {
        // As the scan reads: through the file table, an end-of-file test before every line.
        plataforma::TablaArchivos tabla;
        const int numero = tabla.FreeFile();
        tabla.Open(numero, archivo.ruta());
        std::size_t lineas = 0;
        while (!tabla.Eof(numero)) {
            const auto linea = tabla.LineInput(numero);
            benchmark::DoNotOptimize(linea.data());
            ++lineas;
        }
        tabla.Close(numero);
        benchmark::DoNotOptimize(lineas);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archivo.tamano()));
}
void LectorTramos(benchmark::State &state)
{
    // As the scan reads a file without a match: through the seam, whole buffered runs
    // passed over.
    struct Receptor final : util::ReceptorEscaneo
    {
        void bombear(std::size_t veces) override { bombeos += veces; }
        bool abandonar() override { return false; }
        std::size_t bombeos = 0;
    };
    const ArchivoTemporal archivo(static_cast<Formato>(state.range(0)));
    const util::PatronBuscado patron(patronBuscado);
    for (auto _ : state) {
        Receptor receptor;
        const auto resultado
            = util::escanearArchivo(util::ArchivoEnDisco(archivo.ruta()), patron, true, receptor);
        if (resultado.linea || resultado.error || resultado.lineas != receptor.bombeos)
            state.SkipWithError("el escaneo no leyo el archivo como debia");
        benchmark::DoNotOptimize(resultado.lineas);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archivo.tamano()));
}
BENCHMARK(LectorTramos)
    ->ArgName("formato")
    ->Arg(crlf)
    ->Arg(lf)
    ->Arg(cr)
    ->Arg(utf16le)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(LectorLineas)
    ->ArgName("formato")
    ->Arg(crlf)
    ->Arg(lf)
    ->Arg(cr)
    ->Arg(utf16le)
    ->Unit(benchmark::kMillisecond);

void ContarLineas(benchmark::State &state)
{
    // One buffer's worth of setup-file lines, as the scan counts a run it passes over; on
    // the best vector code this processor runs, and on the baseline's alone.
    const bool utf16 = state.range(0) != 0;
    const auto vectores = state.range(1) != 0 ? util::Vectores::basicos : util::Vectores::mejores;
    std::string texto;
    for (const auto &l : lineasInf(plataforma::tamBufferLectura)) {
        if (texto.size() + l.size() + 2 > plataforma::tamBufferLectura / (utf16 ? 2 : 1))
            break;
        texto += l;
        texto += "\r\n";
    }
    const std::size_t esperadas
        = static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n'));
    std::string tramo;
    for (const char c : texto) {
        tramo += c;
        if (utf16)
            tramo += '\0';
    }
    const auto codificacion = utf16 ? util::Codificacion::utf16le : util::Codificacion::bytes;
    if (util::contarLineas(tramo, codificacion, vectores) != esperadas)
        state.SkipWithError("la cuenta de lineas no es la esperada");
    for (auto _ : state)
        benchmark::DoNotOptimize(util::contarLineas(tramo, codificacion, vectores));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tramo.size()));
}
BENCHMARK(ContarLineas)->ArgNames({"utf16", "basicos"})->ArgsProduct({{0, 1}, {0, 1}});

void AgregarResultado(benchmark::State &state)
{
    // A shown results box already holding entrada - 1 entries; each iteration appends one
    // more, so the figure is the cost of the entrada-th entry and the few after it.
    const auto entrada = static_cast<int>(state.range(0));
    QWidget ventana;
    auto *caja = new plataforma::CajaResultadosQt(&ventana);
    caja->setGeometry(0, 0, 361, 105);
    ventana.show();
    QApplication::processEvents();
    const std::string texto = "oem42.inf: %Dev.DeviceDesc% = Install, PCI\\VEN_1AF4&DEV_1041";
    for (int i = 1; i < entrada; ++i)
        util::agregarResultado(*caja, texto);
    QApplication::processEvents();
    for (auto _ : state)
        util::agregarResultado(*caja, texto);
}
BENCHMARK(AgregarResultado)
    ->ArgName("entrada")
    ->Arg(3000)
    ->Arg(30000)
    ->Iterations(50)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    QApplication aplicacion(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
