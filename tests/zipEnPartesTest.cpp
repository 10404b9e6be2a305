// SPDX-License-Identifier: MIT
// A large zip read by several workers at once, each a range of its entries: what the
// search shows is byte for byte what one worker reading it whole shows, through the
// command line (stdout, stderr, status, --json) and the engine; a part that stalls gives
// the whole pack up, a stop inside it stops it, and a budget for one part at a time makes
// the parts wait their turn.
#include "presupuesto.h"

#include "soporte/arbol.h"
#include "soporte/bombaConPlazo.h"
#include "soporte/paquetesPrueba.h"
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/variable.h"
#include "soporte/ventanaPrueba.h"

#include "nombreOrden.h"

#include "util/busqueda.h"
#include "util/estado.h"
#include "util/hilos.h"
#include "util/paquetes.h"
#include "util/ventana.h"

#include "plataforma/fuenteBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;
using prueba::citar;
using prueba::shell;

const std::string lineaId = "PCI\\VEN_8086&DEV_1533";

// col/a/x.inf and col/z/y.inf, each with a hit, and between them col/grande.zip: 40 folders
// of four setup files (.inf, .INF, .Inf, and one without the ID) and filler, a hit in most;
// a zip inside it with a hit; two damaged entries, one early and one late in stored
// order; two entries stored under one name, dup/QQQQ1.inf, the first ("primero") early and
// the second ("segundo") late; and a 256 KiB stored entry, med/atasco.inf, whose middle a
// test makes stall.
struct ZipGrande
{
    prueba::Arbol arbol;
    std::string col;
    std::string zip;

    ZipGrande()
    {
        col = arbol.carpeta("col");
        arbol.archivo("col/a/x.inf", lineaId + " a\r\n");
        arbol.archivo("col/z/y.inf", lineaId + " z\r\n");
        std::string relleno;
        for (int i = 0; i < 400; ++i)
            relleno += "; relleno " + std::to_string(i * 7919 % 1000) + "\r\n";
        std::vector<std::string> primera, segunda;
        for (int d = 0; d < 40; ++d) {
            const std::string n = "d" + std::string(d < 10 ? "0" : "") + std::to_string(d);
            arbol.archivo(
                "t/" + n + "/a.inf", d % 3 == 0 ? "; nada\r\n" : lineaId + " " + n + " a\r\n");
            arbol.archivo("t/" + n + "/B.INF", lineaId + " " + n + " B\r\n");
            arbol.archivo("t/" + n + "/c.Inf", relleno + lineaId + " " + n + " c\r\n");
            arbol.archivo("t/" + n + "/leeme.txt", relleno + lineaId + " no es inf\r\n");
            (d < 20 ? primera : segunda).push_back(n);
        }
        arbol.archivo("t/dup/QQQQ1.inf", lineaId + " primero\r\n");
        arbol.archivo("t/dup2/QQQQ2.inf", lineaId + " segundo\r\n");
        arbol.archivo("t/rotos/r1.inf", lineaId + " MARCAROTA uno\r\n");
        arbol.archivo("t/rotos/r2.inf", lineaId + " MARCAROTA dos\r\n");
        arbol.archivo("t/med/atasco.inf",
            "; " + std::string(128 << 10, 'x') + "ATASCO" + std::string(128 << 10, 'y') + "\r\n"
                + lineaId + " atasco\r\n");
        arbol.archivo("i/LAN/e1d.inf", lineaId + " anidado\r\n");
        const std::string t = citar(arbol.ruta("t"));
        const std::string z = citar(arbol.ruta("col/grande.zip"));
        std::string unos, otros;
        for (const auto &n : primera)
            unos += " " + n;
        for (const auto &n : segunda)
            otros += " " + n;
        // Stored order: dup, r1 (stored), the first folders, the nested zip, atasco (stored),
        // the other folders, r2 (stored), dup2.
        EXPECT_EQ(
            shell("cd " + citar(arbol.ruta("i")) + " && zip -q -r " + t + "/d07/interior.zip LAN"),
            0);
        EXPECT_EQ(shell("cd " + t + " && zip -q " + z + " dup/QQQQ1.inf && zip -q -0 " + z
                      + " rotos/r1.inf && zip -q -r " + z + unos + " && zip -q -0 " + z
                      + " med/atasco.inf && zip -q -r " + z + otros + " && zip -q -0 " + z
                      + " rotos/r2.inf && zip -q " + z + " dup2/QQQQ2.inf"),
            0);
        // One name for the two dup entries (the same length, so the zip stays whole), and
        // a flipped byte in each damaged entry's data.
        EXPECT_EQ(
            shell("perl -0777 -pi -e 's/dup2\\/QQQQ2/dup\\/QQQQ1/g; s/MARCAROTA/MARCAROTB/g' " + z),
            0);
        zip = col + "/grande.zip";
    }
};

// The command line with `hilos` workers and parts of 1 KiB: as many parts as the workers,
// up to the engine's most.
prueba::ResultadoPrograma correr(const std::vector<std::string> &argumentos, unsigned hilos)
{
    const prueba::Variable h("QUELVAR_HILOS", std::to_string(hilos));
    const prueba::Variable p("QUELVAR_KIB_POR_PARTE", "1");
    return prueba::correrQuelvar(argumentos);
}

} // namespace

// With 1, 2, 4, 16 and 64 workers, stdout, stderr and the status are those of one worker,
// as text and as --json; and what one worker shows is the pack as stored: the hits of
// every folder, the nested zip's, the first of the two entries of one name, both damaged
// entries named in stored order, status 2.
TEST(ZipEnPartes, LoMismoQueUnSoloTrabajador)
{
    ZipGrande g;
    if (HasFatalFailure())
        return;
    for (const std::vector<std::string> &opciones :
        {std::vector<std::string> {}, std::vector<std::string> {"--json"}}) {
        std::vector<std::string> argumentos = opciones;
        argumentos.insert(argumentos.end(), {"-z", g.col, "8086", "1533"});
        const auto uno = correr(argumentos, 1);
        SCOPED_TRACE(uno.salida + uno.error);
        EXPECT_EQ(uno.estado, 2);
        if (opciones.empty()) {
            const std::string z = g.zip + "//";
            EXPECT_NE(uno.salida.find(z + "d01/a.inf:" + lineaId + " d01 a\n"), std::string::npos);
            EXPECT_NE(uno.salida.find(z + "d00/B.INF:" + lineaId + " d00 B\n"), std::string::npos);
            EXPECT_NE(uno.salida.find(z + "d39/B.INF:" + lineaId + " d39 B\n"), std::string::npos);
            EXPECT_NE(
                uno.salida.find(z + "d07/interior.zip//LAN/e1d.inf:" + lineaId + " anidado\n"),
                std::string::npos);
            EXPECT_NE(
                uno.salida.find(z + "dup/QQQQ1.inf:" + lineaId + " primero\n"), std::string::npos);
            EXPECT_EQ(uno.salida.find("segundo"), std::string::npos);
            EXPECT_EQ(uno.salida.find("leeme.txt"), std::string::npos);
            EXPECT_EQ(uno.salida.rfind(g.col + "/a/x.inf:", 0), 0u);
            const auto r1 = uno.error.find(
                prefijoOrden() + "No se pudo leer " + g.zip + ": datos dañados en rotos/r1.inf\n");
            const auto r2 = uno.error.find(
                prefijoOrden() + "No se pudo leer " + g.zip + ": datos dañados en rotos/r2.inf\n");
            EXPECT_NE(r1, std::string::npos);
            EXPECT_NE(r2, std::string::npos);
            EXPECT_LT(r1, r2);
        }
        for (const unsigned hilos : {2u, 4u, 16u, 64u}) {
            SCOPED_TRACE(hilos);
            const auto varios = correr(argumentos, hilos);
            EXPECT_EQ(varios.estado, uno.estado);
            EXPECT_EQ(varios.salida, uno.salida);
            EXPECT_EQ(varios.error, uno.error);
        }
    }
}

namespace {

// What a pack's reading found, written out whole: every folder, file, scan, fault and
// count, in order.
void describir(const util::CarpetaEnPaquete &c, std::string &r, int nivel = 0)
{
    r += std::string(nivel, ' ') + "[" + c.nombre + (c.paquete ? " paquete" : "")
        + (c.sinCarga ? " sin carga" : "") + "]\n";
    for (const auto &f : c.fallos)
        r += std::string(nivel, ' ') + "! " + f + "\n";
    for (const auto &a : c.archivos)
        r += std::string(nivel + 1, ' ') + a.nombre + " " + std::to_string(a.escaneo.lineas) + " "
            + a.escaneo.linea.value_or("-") + " " + std::to_string(a.bombeos) + "\n";
    for (const auto &s : c.subcarpetas)
        describir(s, r, nivel + 1);
}

std::string describir(const util::PaqueteLeido &p)
{
    std::string r = std::string(p.abandonado ? "abandonado\n" : "")
        + (p.errorAbrir ? "error al abrir\n" : "") + "sin abrir "
        + std::to_string(p.anidadosSinAbrir) + "\n";
    for (const auto &f : p.fallos)
        r += "! " + f + "\n";
    describir(p.raiz, r);
    return r;
}

} // namespace

// The zip read in parts cut anywhere, one part after another, and put together, is what one
// reading of it whole finds, field for field; put together in another order, it is not.
TEST(ZipEnPartes, PartesJuntadasComoUnaLectura)
{
    ZipGrande g;
    if (HasFatalFailure())
        return;
    const util::PatronBuscado patron("VEN_8086&DEV_1533");
    const std::function<bool()> nunca = [] { return false; };
    const std::string entero = describir(
        util::leerPaquete(g.zip, plataforma::FormatoPaquete::zip, "inf", patron, nunca));
    ASSERT_NE(entero.find("primero"), std::string::npos) << entero;
    ASSERT_NE(entero.find("datos dañados en rotos/r2.inf"), std::string::npos) << entero;
    const auto fuente = plataforma::abrirFuenteArchivo(g.zip);
    const auto entradas = plataforma::entradasZip(fuente);
    ASSERT_TRUE(entradas.has_value());
    // Every entry, its folders' own entries among them, as zip stores them.
    EXPECT_GT(*entradas, 200u);
    const std::vector<std::vector<std::uint64_t>> cortes {
        {0}, {0, 1}, {0, *entradas / 2}, {0, 3, 4, 90, 150, *entradas - 1}, {0, *entradas}};
    for (const auto &c : cortes) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const auto leer = [&] {
            std::vector<util::ParteLeida> partes;
            for (std::size_t k = 0; k < c.size(); ++k)
                partes.push_back(util::leerParteZip(g.zip, "inf", patron, nunca, {}, c[k],
                    k + 1 < c.size() ? c[k + 1] : UINT64_MAX));
            return partes;
        };
        EXPECT_EQ(describir(util::juntarPartes(leer())), entero);
        if (c.size() > 2) {
            auto alReves = leer();
            std::reverse(alReves.begin(), alReves.end());
            EXPECT_NE(describir(util::juntarPartes(std::move(alReves))), entero);
        }
    }
}

namespace {

// What the test shares with a source that stalls: it is let go at the test's end.
struct Atasco
{
    std::mutex m;
    std::condition_variable cambio;
    bool soltado = false;
    bool bloqueado = false;

    void soltar()
    {
        const std::lock_guard l(m);
        soltado = true;
        cambio.notify_all();
    }
};

// A pack's file whose reads run through `antes` (when given) and then give its bytes, but
// a read of the bytes at `atasco` blocks until the test lets it go (or 30 s pass) and fails.
class FuentePrueba final : public plataforma::FuenteBytes
{
public:
    FuentePrueba(std::shared_ptr<const std::string> bytes, std::size_t atasco,
        std::shared_ptr<Atasco> estado, std::function<void()> antes)
        : bytes_(std::move(bytes))
        , atasco_(atasco)
        , estado_(std::move(estado))
        , antes_(std::move(antes))
    { }

    ssize_t leerEn(std::uint64_t donde, char *destino, std::size_t n) noexcept override
    {
        if (antes_)
            antes_();
        if (estado_ && donde <= atasco_ && atasco_ < donde + n) {
            std::unique_lock l(estado_->m);
            estado_->bloqueado = true;
            estado_->cambio.wait_for(l, 30s, [this] { return estado_->soltado; });
            return -1;
        }
        if (donde >= bytes_->size())
            return 0;
        n = std::min<std::size_t>(n, bytes_->size() - donde);
        std::memcpy(destino, bytes_->data() + donde, n);
        return static_cast<ssize_t>(n);
    }
    off_t tamano() const noexcept override { return static_cast<off_t>(bytes_->size()); }

private:
    std::shared_ptr<const std::string> bytes_;
    std::size_t atasco_;
    std::shared_ptr<Atasco> estado_;
    std::function<void()> antes_;
};

struct Resultado
{
    std::string archivos;
    std::string resultados;
    std::vector<std::string> fallos;
    bool detenida = false;
};

// The search of `col` for 8086/1533 within packs, `hilos` workers, parts of 1 KiB, the
// packs' bytes from `fuente` and their budget `presupuesto` (the search's own when none),
// stopped as by Detener once `detenerSi` says so.
Resultado buscar(const std::string &col, unsigned hilos,
    std::function<std::shared_ptr<plataforma::FuenteBytes>(const std::string &)> fuente = {},
    std::shared_ptr<util::detalle::Presupuesto> presupuesto = {},
    std::function<bool()> detenerSi = {})
{
    prueba::reiniciarEstado();
    prueba::EtiquetaMemoria lblEstado;
    prueba::CajaMemoria txtResultados, txtArchivos;
    prueba::BombaConPlazo bomba(std::move(detenerSi));
    util::ConfiguracionBusqueda configuracion;
    configuracion.hilos = hilos;
    configuracion.comprimidos = true;
    configuracion.paqueteSinAvance = 1s;
    configuracion.bytesPorParteZip = 1024;
    configuracion.fuentePaquete = std::move(fuente);
    configuracion.presupuestoPaquetes = std::move(presupuesto);
    prueba::FallosPaquetes fallos;
    util::VentanaBusqueda frm {lblEstado, txtResultados, txtArchivos, bomba};
    frm.oyentePaquetes = &fallos;
    util::buscarEnDirectorio(frm, "8086", "1533", "", col, util::verdadero, configuracion);
    EXPECT_FALSE(bomba.plazoAgotado) << "the search waited 15 s";
    prueba::reiniciarEstado();
    return {txtArchivos.Text(), txtResultados.Text(), fallos.mensajes, bomba.detenida};
}

std::shared_ptr<const std::string> leerTodo(const std::string &ruta)
{
    const auto fuente = plataforma::abrirFuenteArchivo(ruta);
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(fuente->tamano()), '\0');
    EXPECT_EQ(fuente->leerEn(0, bytes->data(), bytes->size()), static_cast<ssize_t>(bytes->size()));
    return bytes;
}

} // namespace

// Through the engine: the zip is read in parts (its bytes opened once to plan it and once
// by each part), and the window is given what one worker gives it; also with a budget of
// room for one part at a time, so that the parts wait for each other.
TEST(ZipEnPartesMotor, EnPartesYConPocoPresupuesto)
{
    ZipGrande g;
    if (HasFatalFailure())
        return;
    const auto bytes = leerTodo(g.zip);
    std::atomic<int> aperturas {0};
    const auto fuente = [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
        if (ruta != g.zip)
            return plataforma::abrirFuenteArchivo(ruta);
        ++aperturas;
        return std::make_shared<FuentePrueba>(bytes, SIZE_MAX, nullptr, nullptr);
    };
    const Resultado uno = buscar(g.col, 1, fuente);
    EXPECT_EQ(aperturas.load(), 1);
    ASSERT_NE(uno.archivos.find("grande.zip//d07/interior.zip//LAN/e1d.inf"), std::string::npos);
    ASSERT_EQ(uno.fallos.size(), 2u);
    for (const bool poco : {false, true}) {
        SCOPED_TRACE(poco);
        const auto presupuesto = std::make_shared<util::detalle::Presupuesto>(
            poco ? std::uint64_t {16} << 20 : std::uint64_t {1} << 30);
        aperturas = 0;
        const Resultado cuatro = buscar(g.col, 4, fuente, presupuesto);
        // As many parts as the workers that may have work at once, here 4 but on a machine
        // of fewer processors.
        const unsigned partes = std::min(4u, util::hilosPorDefecto());
        EXPECT_EQ(aperturas.load(), partes > 1 ? static_cast<int>(1 + partes) : 1);
        EXPECT_EQ(cuatro.archivos, uno.archivos);
        EXPECT_EQ(cuatro.resultados, uno.resultados);
        EXPECT_EQ(cuatro.fallos, uno.fallos);
        EXPECT_EQ(presupuesto->ocupado(), 0u);
    }
}

// A part that stalls (its reads of med/atasco.inf's middle never answer) gives the whole
// pack up, with one message naming it, as a pack read whole is given up; the rest of the
// search is found, and nothing of the budget is held after it.
TEST(ZipEnPartesMotor, UnaParteAtascadaAbandonaElPaquete)
{
    ZipGrande g;
    if (HasFatalFailure())
        return;
    const auto bytes = leerTodo(g.zip);
    const std::size_t atasco = bytes->find("ATASCO");
    ASSERT_NE(atasco, std::string::npos);
    const auto estado = std::make_shared<Atasco>();
    const auto presupuesto = std::make_shared<util::detalle::Presupuesto>(std::uint64_t {1} << 30);
    const Resultado r = buscar(
        g.col, 4,
        [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
            if (ruta != g.zip)
                return plataforma::abrirFuenteArchivo(ruta);
            return std::make_shared<FuentePrueba>(bytes, atasco, estado, nullptr);
        },
        presupuesto);
    EXPECT_EQ(r.fallos,
        (std::vector<std::string> {
            "No se pudo leer " + g.zip + ": el paquete no avanza desde hace 1 s, se abandona"}));
    EXPECT_EQ(r.archivos, g.col + "/a/x.inf\r\n" + g.col + "/z/y.inf");
    EXPECT_EQ(presupuesto->ocupado(), 0u);
    {
        const std::lock_guard l(estado->m);
        EXPECT_TRUE(estado->bloqueado);
    }
    estado->soltar();
}

// Detener while the parts read: the search stops, and shows nothing of the pack (as a pack
// read whole and stopped shows nothing), only what came before it.
TEST(ZipEnPartesMotor, DetenerDentroDelPaquete)
{
    ZipGrande g;
    if (HasFatalFailure())
        return;
    const auto bytes = leerTodo(g.zip);
    std::atomic<int> lecturas {0};
    const auto lenta = [&] {
        ++lecturas;
        std::this_thread::sleep_for(5ms);
    };
    const Resultado r = buscar(
        g.col, 4,
        [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
            if (ruta != g.zip)
                return plataforma::abrirFuenteArchivo(ruta);
            return std::make_shared<FuentePrueba>(bytes, SIZE_MAX, nullptr, lenta);
        },
        {}, [&] { return lecturas.load() >= 20; });
    EXPECT_TRUE(r.detenida);
    EXPECT_EQ(r.archivos, g.col + "/a/x.inf");
    EXPECT_TRUE(r.fallos.empty());
}

// The count a zip's parts are planned from, as libarchive lists the entries: through Zip64's
// record when the end record leaves the count to it (0xFFFF), past a comment; none for
// what is no zip.
TEST(ZipEnPartes, EntradasDelDirectorio)
{
    prueba::Arbol arbol;
    for (const char *n : {"t/1.inf", "t/2.inf", "t/3.inf"})
        arbol.archivo(n, lineaId + "\r\n");
    arbol.archivo("texto.zip", std::string(5000, 'P'));
    arbol.archivo("vacio.zip", "");
    const std::string t = citar(arbol.ruta("t"));
    ASSERT_EQ(
        shell("cd " + t + " && zip -q ../normal.zip 1.inf 2.inf 3.inf && zip -q -fz ../z64.zip"
            + " 1.inf 2.inf 3.inf && cp ../z64.zip ../z64ffff.zip && perl -0777 -pi -e "
              "'s/PK\\x05\\x06(.{4})\\x03\\x00\\x03\\x00/PK\\x05\\x06$1\\xff\\xff\\xff\\xff/s' "
              "../z64ffff.zip && cp ../normal.zip ../comentario.zip && echo 'PK una nota' | "
              "zip -q -z ../comentario.zip"),
        0);
    const struct
    {
        const char *nombre;
        std::optional<std::uint64_t> entradas;
    } casos[] = {
        {"normal.zip", 3},
        {"z64.zip", 3},
        {"z64ffff.zip", 3},
        {"comentario.zip", 3},
        {"texto.zip", std::nullopt},
        {"vacio.zip", std::nullopt},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto fuente = plataforma::abrirFuenteArchivo(arbol.ruta(c.nombre));
        EXPECT_EQ(plataforma::entradasZip(fuente), c.entradas);
    }
    // The patched record is read through Zip64's: the plain record alone says 0xFFFF.
    const auto bytes = leerTodo(arbol.ruta("z64ffff.zip"));
    EXPECT_NE(bytes->find(std::string("PK\x05\x06", 4) + std::string(4, '\0') + "\xff\xff\xff\xff"),
        std::string::npos);
}
