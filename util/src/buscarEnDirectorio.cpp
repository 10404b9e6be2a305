// SPDX-License-Identifier: MIT
#include "adelanto.h"

#include "util/busqueda.h"
#include "util/coincidencia.h"
#include "util/estado.h"
#include "util/hilos.h"
#include "util/mayusculas.h"

#include "plataforma/error.h"
#include "plataforma/mensajes.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

namespace util {

namespace {

using Reloj = std::chrono::steady_clock;
using plataforma::ErrorEjecucion;

// Longest time the window's thread goes without handing over to the toolkit while it
// waits or replays files that make no pump call (empty ones, say).
constexpr auto entreEntregas = std::chrono::milliseconds(5);
// Turns of the window's spin, yielding the processor, before it sleeps on the workers'
// signal. Short: on a busy machine the window's spin takes the processor from the very
// worker it waits for.
constexpr int vueltasEspera = 16;

// Lowers enBusqueda when the outermost call returns, whichever way it returns.
class BusquedaEnCurso
{
public:
    explicit BusquedaEnCurso(bool exterior)
        : exterior_(exterior)
    {
        if (exterior_)
            enBusqueda = verdadero;
    }
    ~BusquedaEnCurso()
    {
        if (exterior_)
            enBusqueda = falso;
    }
    BusquedaEnCurso(const BusquedaEnCurso &) = delete;
    BusquedaEnCurso &operator=(const BusquedaEnCurso &) = delete;

private:
    bool exterior_;
};

// The two kinds of message box the search shows, each with its own text and style.
enum class Aviso { carpeta, lectura };

// Shows `error` as a message box of its kind; refused access is passed over in silence.
// With a listener, it is told instead, every error, refused access included, and named by
// `ruta` (the folder or file it is about) when it names nothing itself.
void avisar(
    VentanaBusqueda &frmBusqueda, Aviso aviso, const ErrorEjecucion &error, const std::string &ruta)
{
    if (frmBusqueda.oyenteErrores) {
        if (error.ruta().empty())
            frmBusqueda.oyenteErrores->error(
                {error.numero(), error.descripcion(), error.errnoSistema(), ruta});
        else
            frmBusqueda.oyenteErrores->error(error);
        return;
    }
    if (error.numero() == plataforma::errPermisoDenegado)
        return;
    if (aviso == Aviso::carpeta)
        plataforma::MsgBox("error " + std::to_string(error.numero()) + "\r\n" + error.descripcion(),
            plataforma::vbExclamation, "error");
    else
        plataforma::MsgBox("Error al leer archivos\r\n\r\n" + std::to_string(error.numero()) + ":"
                + error.descripcion(),
            plataforma::vbCritical, "Error");
}

using detalle::Adelanto;
using detalle::ArchivoAdelantado;
using detalle::CarpetaAdelantada;

// The walk, replayed on the window's thread from what the workers found ahead of it: the
// same calls, tests of the stop, pump calls, captions, records and message boxes, in the
// order the walk makes them. Only this thread reads the search state or the window.
class Recorrido final : private plataforma::VigiaEntregas
{
public:
    Recorrido(VentanaBusqueda &frmBusqueda, const std::string &ven, const std::string &dev,
        const std::string &subsys, const std::string &ruta, bool incluirSubdirs,
        const ConfiguracionBusqueda &configuracion)
        : frmBusqueda_(frmBusqueda)
        , incluirSubdirs_(incluirSubdirs)
        , adelanto_(ruta, incluirSubdirs, "inf", construirPatron(ven, dev, subsys),
              configuracion.adelanto.value_or(Adelanto::limitePara(configuracion.hilos)),
              configuracion)
    {
        vigiaAnterior_ = frmBusqueda_.bomba.vigilar(this);
    }
    ~Recorrido() override { frmBusqueda_.bomba.vigilar(vigiaAnterior_); }
    Recorrido(const Recorrido &) = delete;
    Recorrido &operator=(const Recorrido &) = delete;

    void recorrer() { recorrer(*adelanto_.raiz(), true); }

private:
    // The Stop handler runs only inside a hand-over: the workers hold back from opening
    // files during it and hear of a stop before they go on.
    void antesDeEntregar() override { adelanto_.cerrarPaso(); }
    void despuesDeEntregar() override
    {
        ultimaEntrega_ = Reloj::now();
        verParada();
        adelanto_.abrirPaso();
    }

    // The stop, once the user has asked for it (the design's flag), recorded for all to
    // ask: after each hand-over and each message box, where the handlers that raise the
    // flag run.
    void verParada()
    {
        if (detenerBusqueda == verdadero)
            adelanto_.parar();
    }

    bool parada() const noexcept { return adelanto_.parada().pedida(); }

    [[gnu::noinline]] void mostrar(
        Aviso aviso, const ErrorEjecucion &error, const std::string &ruta)
    {
        avisar(frmBusqueda_, aviso, error, ruta);
        verParada();
    }

    // Hands over to the toolkit when the last hand-over is long enough ago.
    void entregarSiToca()
    {
        if (Reloj::now() - ultimaEntrega_ >= entreEntregas)
            frmBusqueda_.bomba.DoEventsEnEspera();
    }

    // The one wait of the replay: until listo(), running mientras() at every look (a
    // file's pump calls made so far), handing over to the toolkit at least every
    // entreEntregas, and asleep on the workers' signal in between. Before it first sleeps
    // it raises `esperada`, the flag of the folder it waits in, and looks once more: the
    // worker that finishes something of that folder then wakes it, and no other does.
    // False once a stop has been waited out: what it waits for is then a worker blocked in
    // the kernel.
    template <typename Listo, typename Mientras>
    bool esperar(const Listo &listo, const Mientras &mientras, std::atomic<bool> &esperada)
    {
        detalle::Senal &senal = adelanto_.senal();
        for (int vuelta = 0;; ++vuelta) {
            const std::uint64_t vistas = senal.noticias();
            mientras();
            if (listo())
                return true;
            const auto ahora = Reloj::now();
            const detalle::Parada &p = adelanto_.parada();
            if (p.esperaAgotada(ahora))
                return false;
            if (ahora - ultimaEntrega_ >= entreEntregas) {
                frmBusqueda_.bomba.DoEventsEnEspera();
                continue;
            }
            if (vuelta < vueltasEspera) {
                std::this_thread::yield();
                continue;
            }
            if (!esperada.load()) {
                esperada.store(true);
                continue;
            }
            auto hasta = ultimaEntrega_ + entreEntregas;
            if (p.pedida())
                hasta = std::min(hasta, p.finDeEspera());
            senal.esperar(vistas, hasta);
        }
    }

    // Until `carpeta` is listed. False when a stop came first and its listing had not
    // begun (it never will be), or the worker listing it is blocked past the stop's wait.
    // Not inlined, as escanearArchivos and mostrar: the walk recurses once for every level
    // of the tree, as deep as a path allows, and its own frame must stay small.
    [[gnu::noinline]] bool esperarListado(CarpetaAdelantada &carpeta)
    {
        if (Adelanto::listada(carpeta))
            return true;
        if (!adelanto_.esperarListado(carpeta))
            return false;
        const auto listo = [&] {
            return Adelanto::listada(carpeta) || (parada() && !adelanto_.esperarListado(carpeta));
        };
        return esperar(
                   listo, [] {}, carpeta.esperada)
            && Adelanto::listada(carpeta);
    }

    // The k-th setup file of `carpeta` as its worker scanned it, its pump calls replayed
    // here as they come. Null when a stop came and it was not done within the stop's wait.
    ArchivoAdelantado *esperarArchivo(CarpetaAdelantada &carpeta, std::size_t k)
    {
        ArchivoAdelantado *a = adelanto_.archivo(carpeta, k);
        std::uint64_t hechos = 0;
        const auto replicar = [&] {
            if (!a)
                return;
            for (std::uint64_t hay; hechos < (hay = a->bombeos.load(std::memory_order_relaxed));)
                hechos += frmBusqueda_.bomba.DoEventsHastaEntregar(hay - hechos);
        };
        if (!a || !a->hecho.load()) {
            // Not yet handed out: workers may be waiting for room, or after a stop for this
            // very file. Handed out, a worker has it in hand and nothing else is needed.
            const bool pedido = !a;
            if (pedido)
                adelanto_.esperarArchivo(carpeta, k);
            const auto listo = [&] {
                if (!a)
                    a = adelanto_.archivo(carpeta, k);
                return a && a->hecho.load();
            };
            const bool hecho = esperar(listo, replicar, carpeta.esperada);
            if (pedido)
                adelanto_.terminarEspera();
            if (!hecho)
                return nullptr;
        }
        // Everything the worker wrote is seen: `hecho` was raised after it.
        replicar();
        adelanto_.consumido(carpeta, k);
        return a;
    }

    // Records the folder's first match: the count, both boxes and the listener. The error
    // when the count is at its maximum or the boxes could not take it.
    std::optional<ErrorEjecucion> registrar(
        const plataforma::File &archivo, const std::string &linea)
    {
        if (numCoincidencias == std::numeric_limits<std::int32_t>::max())
            return plataforma::errorNumero(plataforma::errDesbordamiento, archivo.Path());
        ++numCoincidencias;
        // Writing to the boxes and the listener may run out of memory, or fail to write.
        try {
            agregarResultado(
                frmBusqueda_.txtResultados, crearFso().GetFileName(archivo.Path()) + ": " + linea);
            agregarArchivo(frmBusqueda_.txtArchivos, archivo);
            if (frmBusqueda_.oyente)
                frmBusqueda_.oyente->coincidencia(archivo.Path(), linea);
        } catch (const std::exception &e) {
            return plataforma::errorDesdeExcepcion(e);
        }
        return std::nullopt;
    }

    // The folder's setup files in order, the stop asked before each: the first match is
    // recorded, and every error is shown (a match read before a read error is listed
    // first). An error recording the match ends the folder's files.
    [[gnu::noinline]] void escanearArchivos(CarpetaAdelantada &carpeta)
    {
        if (carpeta.errorArchivos) {
            mostrar(Aviso::lectura, *carpeta.errorArchivos, carpeta.ruta);
            return;
        }
        bool encontrado = false;
        for (std::size_t k = 0; k < carpeta.setup.size(); ++k) {
            // Files that make no pump call (empty ones) still let the toolkit in on time.
            entregarSiToca();
            if (parada())
                break;
            const ArchivoAdelantado *a = esperarArchivo(carpeta, k);
            if (!a)
                continue;
            const ResultadoEscaneo &r = a->escaneo;
            if (r.linea && !encontrado) {
                if (const auto error = registrar(carpeta.archivos[carpeta.setup[k]], *r.linea)) {
                    mostrar(Aviso::lectura, *error, carpeta.archivos[carpeta.setup[k]].Path());
                    adelanto_.sinMasArchivos(carpeta);
                    return;
                }
                encontrado = true;
            }
            if (r.error)
                mostrar(Aviso::lectura, *r.error, carpeta.archivos[carpeta.setup[k]].Path());
        }
    }

    // The caption is built in a buffer kept from one folder to the next: nothing is
    // allocated for it once the buffer holds the longest path.
    [[gnu::noinline]] void anunciar(const plataforma::Folder &subcarpeta)
    {
        leyenda_.assign("Buscando en ");
        leyenda_.append(subcarpeta.Path());
        actualizarEstado(frmBusqueda_.lblEstado, leyenda_);
    }

    void recorrer(CarpetaAdelantada &carpeta, bool exterior)
    {
        if (parada())
            return;
        const BusquedaEnCurso enCurso(exterior);
        if (!esperarListado(carpeta))
            return;
        adelanto_.consumido(carpeta);
        if (carpeta.errorCarpeta) {
            mostrar(Aviso::carpeta, *carpeta.errorCarpeta, carpeta.ruta);
            return;
        }
        if (carpeta.paquete) {
            recorrerPaquete(*carpeta.paquete, carpeta.ruta, exterior);
            return;
        }
        escanearArchivos(carpeta);
        // Which subfolders are walked: those of the chosen folder when asked for, and then
        // all of theirs.
        if (exterior && !incluirSubdirs_)
            return;
        if (carpeta.errorSubcarpetas) {
            mostrar(Aviso::carpeta, *carpeta.errorSubcarpetas, carpeta.ruta);
            return;
        }
        for (std::size_t c = 0; c < carpeta.subcarpetas.size(); ++c) {
            frmBusqueda_.bomba.DoEvents();
            anunciar(carpeta.subcarpetas[c]);
            recorrer(adelanto_.hija(carpeta, c), false);
            adelanto_.dejar(carpeta, c);
        }
    }

    // A pack, read whole by a worker: its folders walked as folders on disk are, then its
    // faults told.
    [[gnu::noinline]] void recorrerPaquete(
        const PaqueteLeido &paquete, const std::string &ruta, bool exterior)
    {
        if (paquete.errorAbrir) {
            mostrar(Aviso::lectura, *paquete.errorAbrir, ruta);
            return;
        }
        if (paquete.abandonado || parada())
            return;
        recorrerContenido(paquete.raiz, paquete.fallos, paquete.sinCarga, ruta, exterior);
        if (!parada() && paquete.anidadosSinAbrir > 0 && frmBusqueda_.oyentePaquetes)
            frmBusqueda_.oyentePaquetes->anidadosSinAbrir(paquete.anidadosSinAbrir);
    }

    // What a pack holds, at any level: its folders walked as folders on disk are, then its
    // faults told; a self-extracting program that carries nothing is only told.
    void recorrerContenido(const CarpetaEnPaquete &raiz, const std::vector<std::string> &fallos,
        bool sinCarga, const std::string &ruta, bool exterior)
    {
        if (sinCarga) {
            if (frmBusqueda_.oyentePaquetes)
                frmBusqueda_.oyentePaquetes->sinCarga(ruta);
            return;
        }
        recorrerEnPaquete(raiz, ruta, exterior, true);
        if (parada())
            return;
        for (const auto &motivo : fallos) {
            if (frmBusqueda_.oyentePaquetes)
                frmBusqueda_.oyentePaquetes->fallo(ruta, mensajeFallo(ruta, motivo));
        }
    }

    void recorrerEnPaquete(
        const CarpetaEnPaquete &carpeta, const std::string &ruta, bool exterior, bool raiz)
    {
        if (parada())
            return;
        // Below the pack's own place, "//" starts the path inside it.
        const std::string prefijo = ruta + (raiz ? "//" : "/");
        bool encontrado = false;
        for (const auto &a : carpeta.archivos) {
            entregarSiToca();
            if (parada())
                return;
            for (std::uint64_t hechos = 0; hechos < a.bombeos;)
                hechos += frmBusqueda_.bomba.DoEventsHastaEntregar(a.bombeos - hechos);
            if (a.escaneo.linea && !encontrado) {
                const plataforma::File archivo(prefijo + a.nombre);
                if (const auto error = registrar(archivo, *a.escaneo.linea)) {
                    mostrar(Aviso::lectura, *error, archivo.Path());
                    break;
                }
                encontrado = true;
            }
        }
        if (exterior && !incluirSubdirs_)
            return;
        for (const auto &sub : carpeta.subcarpetas) {
            frmBusqueda_.bomba.DoEvents();
            const plataforma::Folder subcarpeta(prefijo + sub.nombre);
            anunciar(subcarpeta);
            if (sub.paquete)
                recorrerContenido(sub, sub.fallos, sub.sinCarga, subcarpeta.Path(), false);
            else
                recorrerEnPaquete(sub, subcarpeta.Path(), false, false);
        }
    }

    VentanaBusqueda &frmBusqueda_;
    bool incluirSubdirs_;
    Adelanto adelanto_;
    Reloj::time_point ultimaEntrega_ = Reloj::now();
    plataforma::VigiaEntregas *vigiaAnterior_ = nullptr;
    std::string leyenda_;
};

} // namespace

void buscarEnDirectorio(VentanaBusqueda &frmBusqueda, const std::string &ven,
    const std::string &dev, const std::string &subsys, const std::string &ruta,
    std::int16_t incluirSubdirs, const ConfiguracionBusqueda &configuracion)
{
    // A stop already asked for: nothing is looked up, and no worker is started.
    if (detenerBusqueda == verdadero)
        return;
    // What throws here is starting the workers and running out of memory (no threads or
    // memory left): shown as the walk shows its own errors.
    try {
        Recorrido recorrido(
            frmBusqueda, ven, dev, subsys, ruta, incluirSubdirs == verdadero, configuracion);
        recorrido.recorrer();
    } catch (const std::exception &e) {
        avisar(frmBusqueda, Aviso::carpeta, plataforma::errorDesdeExcepcion(e), ruta);
    }
}

void actualizarEstado(plataforma::Etiqueta &etiqueta, const std::string &texto)
{
    if (!igualesSinMayusculas(etiqueta.Caption(), texto))
        etiqueta.setCaption(texto);
}

} // namespace util
