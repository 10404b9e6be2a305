// SPDX-License-Identifier: MIT
#pragma once

// Workers that list folders and scan setup files ahead of the walk, and what the window's
// thread needs to take their results in the walk's own order. Nothing here touches a
// global of the search or a widget, and nothing here waits for the window or calls it:
// the window's thread looks at what is ready, waits on the workers' signal, and does all
// the showing itself.

#include "colaRecorrido.h"
#include "parada.h"
#include "presupuesto.h"
#include "senal.h"
#include "tripulacion.h"
#include "vigia.h"

#include "util/escaneo.h"
#include "util/hilos.h"
#include "util/paquetes.h"

#include "plataforma/error.h"
#include "plataforma/fso.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace util::detalle {

// One setup file scanned by a worker.
struct ArchivoAdelantado
{
    // Pump calls its scan has asked for so far; the window replays them as they come.
    std::atomic<std::uint64_t> bombeos {0};
    // Raised by the window while it replays this file: the one a stop lets finish.
    std::atomic<bool> enCurso {false};
    // Raised by the worker once it has written the rest, which the window then reads.
    std::atomic<bool> hecho {false};
    ResultadoEscaneo escaneo;
};

// What listing one folder finds: the walk's lookup, the scan's own lookup and listing, and
// its subfolders, each with the error it gave, in the order the walk makes them. A worker
// gathers it outside the lock.
struct Listado
{
    std::optional<plataforma::ErrorEjecucion> errorCarpeta;
    std::optional<plataforma::ErrorEjecucion> errorArchivos;
    plataforma::Archivos archivos;
    // Which of `archivos` are setup files, in listing order.
    std::vector<std::uint32_t> setup;
    std::optional<plataforma::ErrorEjecucion> errorSubcarpetas;
    plataforma::Carpetas subcarpetas;
    // Which of `subcarpetas` are packs, when packs are searched and any is among them.
    std::vector<bool> paquetes;
    // For a pack: what reading it found, replayed by the window as its folders.
    std::shared_ptr<const PaqueteLeido> paquete;
};

// One folder of the walk, its place in the walk's order, and its listing once a worker
// has made it.
struct CarpetaAdelantada : Listado, NodoRecorrido
{
    std::string ruta;
    // Set when it is a pack, which one worker reads whole.
    std::optional<plataforma::FormatoPaquete> formato;
    std::weak_ptr<CarpetaAdelantada> yo;
    enum class Estado { sinListar, listando, listada } estado = Estado::sinListar;
    // Raised once it is listed, for the window to see without the lock.
    std::atomic<bool> listadaVista {false};
    // Raised by the window before it sleeps waiting for this folder's listing or one of its
    // files: only then does the worker that finishes one wake it.
    std::atomic<bool> esperada {false};
    // The folder as one record: its setup files, few, scanned in order by the worker that
    // listed it, right after the listing, each result in its own place here. Null when its
    // files are handed out in turns instead (many of them, or a pack).
    std::unique_ptr<ArchivoAdelantado[]> registro;
    // Raised by the window when it wants no more of the record's files.
    std::atomic<bool> registroCortado {false};
    // Raised once the window has left it: nothing more of it is handed out.
    bool dejada = false;
    // What its listing is guessed to hold, once a worker found no room for it ahead.
    std::size_t bytesEstimados = 0;
    // What its listing holds, once it is listed.
    std::size_t bytesListado = 0;

    // Handing out (under the lock): the next setup file to give a worker, and the scans
    // given, in the order of `setup` (dropped once replayed). `tomados` shows them to the
    // window without the lock: set once, when the scan is handed out.
    std::size_t siguienteSetup = 0;
    std::vector<std::shared_ptr<ArchivoAdelantado>> escaneos;
    std::unique_ptr<std::atomic<ArchivoAdelantado *>[]> tomados;
    // The next subfolder to make a node for, and the nodes made (dropped once walked).
    std::size_t siguienteHija = 0;
    std::vector<std::shared_ptr<CarpetaAdelantada>> hijas;
    // The nodes made, for the window to see without the lock: set once.
    std::unique_ptr<std::atomic<CarpetaAdelantada *>[]> hijasVistas;
};

class Adelanto
{
public:
    // Starts the configuration's workers on the walk of `ruta` (subfolders too when
    // `incluirSubdirs`), taking files whose extension is `extension` but for case, at most
    // `limite` items ahead of the window. When it says so, packs are walked as folders:
    // those among a folder's files when subfolders are walked, and `ruta` itself when it is
    // one, and packs inside them down to its levels; a pack whose reading stops moving for
    // its limit is given up, a fault of the pack. Throws std::system_error when no worker
    // can be started.
    Adelanto(const std::string &ruta, bool incluirSubdirs, const std::string &extension,
        const std::string &patron, std::size_t limite, const ConfiguracionBusqueda &configuracion);
    // Stops the workers and joins them; one still blocked in the kernel after a short while
    // (a read that does not return) is left to end on its own.
    ~Adelanto();
    Adelanto(const Adelanto &) = delete;
    Adelanto &operator=(const Adelanto &) = delete;

    // The chosen folder's node.
    std::shared_ptr<CarpetaAdelantada> raiz() const;

    // The node of the c-th subfolder of `padre` (listed), made here if no worker has yet.
    // It lives until dejar(padre, c).
    CarpetaAdelantada &hija(CarpetaAdelantada &padre, std::size_t c);

    // Whether `carpeta` is listed; once it is, its listing may be read.
    static bool listada(const CarpetaAdelantada &carpeta) noexcept
    {
        return carpeta.listadaVista.load();
    }

    // The window is about to wait for the listing of `carpeta`: workers that found no room
    // ahead may take it now. False when a stop has come and its listing has not begun: it
    // never will be.
    bool esperarListado(CarpetaAdelantada &carpeta);

    // The k-th setup file of `carpeta`, which the window replays now: the one a stop lets
    // finish. Null while no worker has taken it; the window then asks for it with
    // esperarArchivo(). Never null for a folder's record, whose worker has them all. Its pump calls
    // (`bombeos`) may be replayed as they come; the rest is read once `hecho`.
    ArchivoAdelantado *archivo(CarpetaAdelantada &carpeta, std::size_t k);
    // The window waits for the k-th setup file of `carpeta`, not taken yet: after a stop,
    // the only one still handed out. Until terminarEspera().
    void esperarArchivo(CarpetaAdelantada &carpeta, std::size_t k);
    void terminarEspera();

    // The window is done with the k-th setup file of `carpeta`, or with its listing.
    void consumido(CarpetaAdelantada &carpeta, std::size_t k);
    void consumido(CarpetaAdelantada &carpeta);

    // The window has walked the c-th subfolder of `padre`, or left it: nothing more of it
    // or below it is wanted, and its node goes.
    void dejar(CarpetaAdelantada &padre, std::size_t c);

    // The scan of `carpeta` has ended before its last file: no more of its files are wanted.
    void sinMasArchivos(CarpetaAdelantada &carpeta);

    // The stop, read by the workers; recorded with parar().
    const Parada &parada() const noexcept;
    // Records the stop (once; later calls do nothing) and tells the workers at once.
    void parar();

    // Raised by the workers whenever a listing or a file is ready.
    Senal &senal() noexcept;

    // While the window's thread hands over to the toolkit, where the Stop handler may run,
    // the workers open no new file: one opened after the handler ran could only be one
    // already on its way. cerrarPaso before the hand-over; abrirPaso after it, once a stop
    // it brought has been passed on with parar().
    void cerrarPaso() noexcept;
    void abrirPaso() noexcept;

    // The bound the engine takes for `hilos` workers: enough items ahead to keep every
    // worker and the disk's queue busy while the window replays, few enough that what
    // waits costs little memory.
    static std::size_t limitePara(unsigned hilos) noexcept;

    struct Estado;

private:
    // Hands the places replayed since the last time to the workers' count of items ahead.
    void vaciarConsumidos();
    // The same, with the lock held; says how many were handed back.
    std::size_t devolverConsumidos();

    std::shared_ptr<Estado> estado_;
    // Replayed, not yet handed back (in batches, to take the lock less often): the place,
    // and for a file its folder and its index among the folder's setup files.
    struct Consumido
    {
        Lugar lugar;
        CarpetaAdelantada *carpeta;
        std::size_t setup;
    };
    std::vector<Consumido> consumidos_;
    // Subfolders walked, whose nodes go at the same time: parent and index.
    std::vector<std::pair<CarpetaAdelantada *, std::size_t>> dejadas_;
    // The bytes of the listings of those subfolders.
    std::size_t bytesDejados_ = 0;
    // Their nodes when their listings are large, freed here once the lock is let go (the
    // others a worker frees).
    std::vector<std::shared_ptr<CarpetaAdelantada>> soltar_;
    // Last: its workers start once everything above is there, and end before it goes.
    Tripulacion tripulacion_;
};

} // namespace util::detalle
