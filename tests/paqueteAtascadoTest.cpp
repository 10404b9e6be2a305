// SPDX-License-Identifier: MIT
// A pack whose reading stops moving (its bytes on a share that no longer answers) is given
// up after the search's limit: its fault is told as the other packs' faults are, its room
// in the memory budget given back, its worker left to end on its own, and the rest of the
// search finds what it finds without that pack. One that is slow but keeps moving is read
// whole. The packs' bytes come through the engine's own seam for them.
#include "presupuesto.h"

#include "soporte/arbol.h"
#include "soporte/bombaConPlazo.h"
#include "soporte/paquetesPrueba.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"
#include "soporte/ventanaReal.h"

#include "frmBusqueda.h"

#include "util/busqueda.h"
#include "util/estado.h"
#include "util/ventana.h"

#include "plataforma/controles_qt.h"
#include "plataforma/fuenteBytes.h"
#include "plataforma/mensajes.h"

#include <QAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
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
// Long beside what a loaded machine may keep a runnable worker waiting: only the stalled
// source ever goes this long without a read.
constexpr auto limite = 1s;

// What the test shares with a source that stalls: it is let go at the test's end, and
// says when the reader that held it has let go of it.
struct Atasco
{
    std::mutex m;
    std::condition_variable cambio;
    bool soltado = false;
    bool bloqueado = false;
    bool liberada = false;

    void soltar()
    {
        const std::lock_guard l(m);
        soltado = true;
        cambio.notify_all();
    }
    // Until the source is gone, for at most 30 s.
    bool esperarLiberada()
    {
        std::unique_lock l(m);
        return cambio.wait_for(l, 30s, [this] { return liberada; });
    }
};

// A pack's file that gives its first `antes` bytes and then answers no more: a read from
// there on blocks until the test lets it go (or 30 s pass, so that a search that waits for
// it shows as a failure rather than a hang), and then fails.
class FuenteAtascada final : public plataforma::FuenteBytes
{
public:
    FuenteAtascada(std::string bytes, std::size_t antes, std::shared_ptr<Atasco> atasco)
        : bytes_(std::move(bytes))
        , antes_(antes)
        , atasco_(std::move(atasco))
    { }
    ~FuenteAtascada() override
    {
        const std::lock_guard l(atasco_->m);
        atasco_->liberada = true;
        atasco_->cambio.notify_all();
    }

    ssize_t leerEn(std::uint64_t donde, char *destino, std::size_t n) noexcept override
    {
        if (donde < antes_) {
            n = std::min<std::size_t>(n, antes_ - donde);
            std::memcpy(destino, bytes_.data() + donde, n);
            return static_cast<ssize_t>(n);
        }
        std::unique_lock l(atasco_->m);
        atasco_->bloqueado = true;
        atasco_->cambio.wait_for(l, 30s, [this] { return atasco_->soltado; });
        return -1;
    }
    off_t tamano() const noexcept override { return static_cast<off_t>(bytes_.size()); }

private:
    std::string bytes_;
    std::size_t antes_;
    std::shared_ptr<Atasco> atasco_;
};

// A pack's file read slowly but steadily: 4 KiB a read, each 200 ms after the last.
class FuenteLenta final : public plataforma::FuenteBytes
{
public:
    explicit FuenteLenta(std::string bytes)
        : bytes_(std::move(bytes))
    { }

    ssize_t leerEn(std::uint64_t donde, char *destino, std::size_t n) noexcept override
    {
        std::this_thread::sleep_for(200ms);
        ++lecturas;
        if (donde >= bytes_.size())
            return 0;
        n = std::min<std::size_t>({n, 4096, bytes_.size() - donde});
        std::memcpy(destino, bytes_.data() + donde, n);
        return static_cast<ssize_t>(n);
    }
    off_t tamano() const noexcept override { return static_cast<off_t>(bytes_.size()); }

    std::atomic<int> lecturas {0};

private:
    std::string bytes_;
};

std::string leerTodo(const std::string &ruta)
{
    const auto fuente = plataforma::abrirFuenteArchivo(ruta);
    std::string bytes(static_cast<std::size_t>(fuente->tamano()), '\0');
    EXPECT_EQ(fuente->leerEn(0, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return bytes;
}

// col/a/x.inf, col/b.zip, col/c.tar (the pack a test makes slow or stall: three entries,
// a hit in the last), col/d/y.inf and col/e.7z, each with a hit.
struct Coleccion
{
    prueba::Arbol arbol;
    std::string col;
    std::string tar;

    Coleccion()
    {
        col = arbol.carpeta("col");
        arbol.archivo("col/a/x.inf", lineaId + " a\r\n");
        arbol.archivo("col/d/y.inf", lineaId + " d\r\n");
        arbol.archivo("t/b/LAN/e1d.inf", lineaId + " b\r\n");
        arbol.archivo("t/c/1/uno.inf", "; nada\r\n" + std::string(12000, ';') + "\r\n");
        arbol.archivo("t/c/2/dos.inf", "; nada\r\n" + std::string(12000, ';') + "\r\n");
        arbol.archivo("t/c/3/tres.inf", lineaId + " c\r\n");
        arbol.archivo("t/e/Net/n.inf", lineaId + " e\r\n");
        const std::string t = citar(arbol.ruta("t"));
        EXPECT_EQ(shell("cd " + t + "/b && zip -q -r ../../col/b.zip LAN"), 0);
        EXPECT_EQ(shell("cd " + t + "/c && tar -cf ../../col/c.tar 1 2 3"), 0);
        EXPECT_EQ(shell("cd " + t + "/e && 7z a -bd ../../col/e.7z Net >/dev/null"), 0);
        tar = col + "/c.tar";
    }
};

struct Resultado
{
    std::string archivos;
    std::string resultados;
    std::vector<std::string> fallos;
    Reloj::duration duracion;
};

// The search of `col` for 8086/1533 within packs, `hilos` workers, the packs' bytes from
// `fuente` (their files when empty) and their budget `presupuesto`, given up past `sinAvance`;
// stopped as by Detener once `detenerSi` says so.
Resultado buscar(const std::string &col, unsigned hilos,
    std::function<std::shared_ptr<plataforma::FuenteBytes>(const std::string &)> fuente = {},
    std::shared_ptr<util::detalle::Presupuesto> presupuesto = {},
    std::chrono::milliseconds sinAvance = limite, std::function<bool()> detenerSi = {})
{
    prueba::reiniciarEstado();
    prueba::EtiquetaMemoria lblEstado;
    prueba::CajaMemoria txtResultados, txtArchivos;
    prueba::BombaConPlazo bomba(std::move(detenerSi));
    util::ConfiguracionBusqueda configuracion;
    configuracion.hilos = hilos;
    configuracion.comprimidos = true;
    configuracion.paqueteSinAvance = sinAvance;
    configuracion.fuentePaquete = std::move(fuente);
    configuracion.presupuestoPaquetes = std::move(presupuesto);
    prueba::FallosPaquetes fallos;
    util::VentanaBusqueda frm {lblEstado, txtResultados, txtArchivos, bomba};
    frm.oyentePaquetes = &fallos;
    const auto inicio = Reloj::now();
    util::buscarEnDirectorio(frm, "8086", "1533", "", col, util::verdadero, configuracion);
    const auto duracion = Reloj::now() - inicio;
    EXPECT_EQ(util::detenerBusqueda == util::verdadero, bomba.detenida) << "the search waited 15 s";
    prueba::reiniciarEstado();
    return {txtArchivos.Text(), txtResultados.Text(), fallos.mensajes, duracion};
}

} // namespace

// The tar stalls after its first 2 KiB, in its first entry. With one worker, or several,
// and a budget of room for one decoder at a time (16 MiB, what a tar or a zip is charged;
// the 7z is charged more than the whole, so it goes alone): what the stalled pack held must
// come back for the packs after it to be read at all, and the one worker is stuck in it.
TEST(PaqueteAtascado, SeAbandonaYLaBusquedaSigueSinEl)
{
    Coleccion c;
    if (HasFatalFailure())
        return;
    const std::string bytesTar = leerTodo(c.tar);
    ASSERT_GT(bytesTar.size(), 20000u);
    c.arbol.quitar("col/c.tar");
    const Resultado sinEl = buscar(c.col, 4);
    ASSERT_EQ(sinEl.archivos,
        c.col + "/a/x.inf\r\n" + c.col + "/b.zip//LAN/e1d.inf\r\n" + c.col + "/d/y.inf\r\n" + c.col
            + "/e.7z//Net/n.inf");
    ASSERT_TRUE(sinEl.fallos.empty());
    c.arbol.archivo("col/c.tar", bytesTar);

    for (const unsigned hilos : {1u, 4u}) {
        SCOPED_TRACE(hilos);
        const auto atasco = std::make_shared<Atasco>();
        const auto presupuesto = std::make_shared<util::detalle::Presupuesto>(16u << 20);
        const auto fuente
            = [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
            if (ruta == c.tar)
                return std::make_shared<FuenteAtascada>(bytesTar, 2048, atasco);
            return plataforma::abrirFuenteArchivo(ruta);
        };
        const Resultado r = buscar(c.col, hilos, fuente, presupuesto);
        EXPECT_EQ(r.fallos,
            (std::vector<std::string> {"No se pudo leer " + c.tar
                + ": el paquete no avanza desde hace 1 s, se abandona"}));
        EXPECT_EQ(r.archivos, sinEl.archivos);
        EXPECT_EQ(r.resultados, sinEl.resultados);
        EXPECT_LT(r.duracion, 10 * limite);
        {
            const std::lock_guard l(atasco->m);
            // It did stall: its reader is still blocked, left to end on its own.
            EXPECT_TRUE(atasco->bloqueado);
            EXPECT_FALSE(atasco->liberada);
        }
        // Nothing of the budget is held once the search is over, the stalled reader's
        // share included, though it still holds its room's tokens.
        EXPECT_EQ(presupuesto->ocupado(), 0u);
        atasco->soltar();
        // Let go, the reader ends and drops its source; what it gives back then changes
        // nothing.
        EXPECT_TRUE(atasco->esperarLiberada());
        EXPECT_EQ(presupuesto->ocupado(), 0u);
    }
}

// Bytes every 200 ms, 4 KiB at a time, for well over the limit of 1 s: never 1 s without a
// read, so the pack is read whole and found as from its file.
TEST(PaqueteAtascado, UnoLentoQueAvanzaNoSeAbandona)
{
    Coleccion c;
    if (HasFatalFailure())
        return;
    const Resultado directo = buscar(c.col, 4);
    ASSERT_NE(directo.archivos.find(c.tar + "//3/tres.inf"), std::string::npos);
    std::shared_ptr<FuenteLenta> lenta;
    const auto fuente = [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
        if (ruta != c.tar)
            return plataforma::abrirFuenteArchivo(ruta);
        lenta = std::make_shared<FuenteLenta>(leerTodo(ruta));
        return lenta;
    };
    const Resultado r = buscar(c.col, 4, fuente);
    EXPECT_TRUE(r.fallos.empty());
    EXPECT_EQ(r.archivos, directo.archivos);
    EXPECT_EQ(r.resultados, directo.resultados);
    ASSERT_TRUE(lenta);
    // Long enough to have been given up, had its progress not counted: the watch gives up
    // within a quarter of the limit past it.
    EXPECT_GE(lenta->lecturas.load(), 7);
    EXPECT_GT(r.duracion, limite * 5 / 4);
}

// Detener while a pack stalls, long before its limit (the program's 30 s): the search ends
// at once, nothing is told of the pack, and the end does not wait for its worker.
TEST(PaqueteAtascado, DetenerNoEsperaAlPaqueteQueNoAvanza)
{
    Coleccion c;
    if (HasFatalFailure())
        return;
    const std::string bytesTar = leerTodo(c.tar);
    const auto atasco = std::make_shared<Atasco>();
    const auto fuente = [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
        if (ruta == c.tar)
            return std::make_shared<FuenteAtascada>(bytesTar, 2048, atasco);
        return plataforma::abrirFuenteArchivo(ruta);
    };
    const auto bloqueado = [&] {
        const std::lock_guard l(atasco->m);
        return atasco->bloqueado;
    };
    const Resultado r = buscar(c.col, 4, fuente, {}, std::chrono::seconds(30), bloqueado);
    EXPECT_TRUE(r.fallos.empty());
    EXPECT_LT(r.duracion, 5s);
    EXPECT_EQ(r.archivos.find(c.tar), std::string::npos);
    {
        const std::lock_guard l(atasco->m);
        EXPECT_FALSE(atasco->liberada);
    }
    atasco->soltar();
    EXPECT_TRUE(atasco->esperarLiberada());
}

class PaqueteAtascadoVentana : public prueba::VentanaReal
{
};

// The real window: the stalled pack is one line of the packs' box after the final caption,
// and the rest of the collection is listed as without it.
TEST_F(PaqueteAtascadoVentana, UnaLineaEnLaCajaDePaquetes)
{
    Coleccion c;
    if (HasFatalFailure())
        return;
    const std::string bytesTar = leerTodo(c.tar);
    const auto atasco = std::make_shared<Atasco>();
    util::ConfiguracionBusqueda configuracion = frm.configuracion();
    configuracion.paqueteSinAvance = limite;
    configuracion.fuentePaquete
        = [&](const std::string &ruta) -> std::shared_ptr<plataforma::FuenteBytes> {
        if (ruta == c.tar)
            return std::make_shared<FuenteAtascada>(bytesTar, 2048, atasco);
        return plataforma::abrirFuenteArchivo(ruta);
    };
    frm.configurar(configuracion);
    frm.accionComprimidos()->setChecked(true);
    buscar(c.col, "8086", "1533");
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (std::vector<std::string> {"Paquetes comprimidos|"
            + std::to_string(plataforma::vbExclamation)
            + "|No se pudieron leer 1 paquetes comprimidos:\r\nNo se pudo leer " + c.tar
            + ": el paquete no avanza desde hace 1 s, se abandona"}));
    EXPECT_EQ(frm.txtArchivos->Text(),
        c.col + "/a/x.inf\r\n" + c.col + "/b.zip//LAN/e1d.inf\r\n" + c.col + "/d/y.inf\r\n" + c.col
            + "/e.7z//Net/n.inf");
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(4));
    atasco->soltar();
    EXPECT_TRUE(atasco->esperarLiberada());
}
