// SPDX-License-Identifier: MIT
#include "adelanto.h"

#include "util/hilos.h"
#include "util/mayusculas.h"

#include "plataforma/entrada.h"
#include "plataforma/hilo.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace util::detalle {

namespace {

using Reloj = std::chrono::steady_clock;

// The bytes the listings taken ahead of the window may hold, beside the bound in items: a
// few folders of 100,000 entries each, where the items alone would let every worker hold one.
constexpr std::size_t limiteBytesAdelanto = 24u << 20;

// A listing guessed to hold no more than this is read without first asking for room: what
// every worker may so hold beyond the bound is a few MiB at most.
constexpr std::size_t bytesSinReserva = 256u << 10;

// The listings' bytes of the folders left that make the window hand them back at once.
constexpr std::size_t bytesPorDevolucion = 1u << 20;

// Files of one folder handed to a worker at once, in order: fewer turns of the lock.
constexpr std::size_t archivosPorTurno = 4;

// A folder with no more setup files than this is one record: the worker that lists it
// scans them too, right after, in order, and the window takes the listing and every
// result from the folder itself, without the lock. Package folders hold one to three; a
// folder of many is handed out in turns, so that several workers share it.
constexpr std::size_t archivosPorRegistro = 8;
// The least bound under which folders go as records: a smaller one (0: nothing is read
// before the walk reaches it) hands every file out on its own.
constexpr std::size_t minimoParaRegistros = 64;

// A large zip read by several workers at once, each a range of its entries by stored
// index with a reader of its own; the last part to end puts them together and publishes
// the pack as one worker reading it whole would.
struct Reparto
{
    // The pack: held while parts of it are still to be handed out, to weigh their place in
    // the walk; published through `yo`.
    std::shared_ptr<CarpetaAdelantada> carpeta;
    std::weak_ptr<CarpetaAdelantada> yo;
    std::string ruta;
    // Where each part's range begins; the last one's goes to the pack's end.
    std::vector<std::uint64_t> cortes;
    // Under the lock: the next part to hand out (the first is its planner's), the parts not
    // ended, what each found, and whether the pack is published (or given up) already.
    std::size_t siguiente = 1;
    std::size_t restantes = 0;
    std::vector<ParteLeida> partes;
    bool publicado = false;
    // Raised once the watch gives up a part: every other part ends as a stop ends it.
    std::atomic<bool> abandonado {false};
    // What all its parts hold of the budget, given back at once when one is given up.
    std::shared_ptr<Cuenta> cuenta = std::make_shared<Cuenta>();
};

// A worker's unit of work, taken under the lock and done outside it.
struct Trabajo
{
    std::shared_ptr<CarpetaAdelantada> carpeta;
    // A part of a zip read in parts, and which one.
    std::shared_ptr<Reparto> reparto;
    std::size_t parte = 0;
    // A listing when empty; else consecutive setup files of the folder and their indices
    // among its setup files (their paths are read outside the lock: a listing published
    // no longer changes).
    std::vector<std::pair<std::shared_ptr<ArchivoAdelantado>, std::size_t>> archivos;
    // Results made ready outside the lock, for the next files handed out: nothing is
    // allocated while the lock is held for a turn of files.
    std::vector<std::shared_ptr<ArchivoAdelantado>> reserva;
    // A node made ready outside the lock, for the next subfolder this worker makes one for.
    std::shared_ptr<CarpetaAdelantada> nodo;

    // Lets go of the work done, keeping what may be used again.
    void soltar() noexcept
    {
        carpeta.reset();
        reparto.reset();
        archivos.clear();
    }
};

// A folder's listing as it is published, with everything the publishing makes for it
// made beforehand, outside the lock.
struct Publicacion
{
    Listado listado;
    std::size_t bytes = 0;
    std::vector<std::shared_ptr<CarpetaAdelantada>> hijas;
    std::unique_ptr<std::atomic<CarpetaAdelantada *>[]> hijasVistas;
    std::vector<std::shared_ptr<ArchivoAdelantado>> escaneos;
    std::unique_ptr<std::atomic<ArchivoAdelantado *>[]> tomados;
    std::unique_ptr<ArchivoAdelantado[]> registro;
};

// The file-system operations that one call of the walk makes on its folder, in its order,
// through this worker's own file-system object: the walk's lookup (a trailing separator
// added as the walk adds it), the scan's own lookup and listing of files, then the
// subfolders. Each error is kept where the walk would meet it.
// The walk's lookup: the folder, or its error in `r`.
std::optional<plataforma::Folder> buscarCarpeta(
    const plataforma::FileSystemObject &fso, const std::string &ruta, Listado &r)
{
    std::string camino = ruta;
    if (camino.size() > 3 && camino.back() != plataforma::separador)
        camino += plataforma::separador;
    try {
        return fso.GetFolder(camino);
    } catch (const std::exception &e) {
        r.errorCarpeta = plataforma::errorDesdeExcepcion(e);
        return std::nullopt;
    }
}

// What a folder's listing is guessed to hold before it is read, from the folder's own
// size: on ext4 and tmpfs a name costs the folder 20 to 30 bytes, and the listing about
// four times that (its full path, the string and the entry).
std::size_t bytesEstimados(const plataforma::Folder &carpeta) noexcept
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(carpeta.tamano(), SIZE_MAX / 8)) * 4;
}

// What a listing holds: its names and their entries.
std::size_t bytesDe(const Listado &l) noexcept
{
    std::size_t bytes = l.setup.capacity() * sizeof(std::uint32_t)
        + l.archivos.capacity() * sizeof(plataforma::File)
        + l.subcarpetas.capacity() * sizeof(plataforma::Folder);
    for (const auto &a : l.archivos)
        bytes += a.Path().capacity();
    for (const auto &c : l.subcarpetas)
        bytes += c.Path().capacity();
    return bytes;
}

// The packs among the listed files, put among the subfolders in the listing's order.
void agregarPaquetes(const plataforma::FileSystemObject &fso, Listado &r)
{
    plataforma::Carpetas paquetes;
    for (const auto &a : r.archivos) {
        if (plataforma::formatoPorNombre(fso.GetFileName(a.Path())))
            paquetes.emplace_back(a.Path());
    }
    if (paquetes.empty())
        return;
    plataforma::Carpetas todas;
    todas.reserve(r.subcarpetas.size() + paquetes.size());
    r.paquetes.reserve(todas.capacity());
    // Both lists are sorted by name, and so is their merge.
    std::size_t i = 0, j = 0;
    while (i < r.subcarpetas.size() || j < paquetes.size()) {
        const bool paquete = i == r.subcarpetas.size()
            || (j < paquetes.size()
                && plataforma::antesEnListado(paquetes[j].Path(), r.subcarpetas[i].Path()));
        todas.push_back(std::move(paquete ? paquetes[j++] : r.subcarpetas[i++]));
        r.paquetes.push_back(paquete);
    }
    r.subcarpetas = std::move(todas);
}

// The rest of the listing of `carpeta`, found by buscarCarpeta().
void leerCarpeta(const plataforma::FileSystemObject &fso, std::optional<plataforma::Folder> carpeta,
    bool incluirSubdirs, const std::string &extension, bool comprimidos, Listado &r)
{
    // The scan's own lookup, and one reading for its files and subfolders.
    bool leida = false;
    try {
        *carpeta = fso.GetFolder(carpeta->Path());
        auto contenido = carpeta->Leer();
        r.archivos = std::move(contenido.archivos);
        r.subcarpetas = std::move(contenido.subcarpetas);
        leida = true;
    } catch (const std::exception &e) {
        r.errorArchivos = plataforma::errorDesdeExcepcion(e);
    }
    for (std::size_t i = 0; i < r.archivos.size(); ++i) {
        if (mayusculas(fso.GetExtensionName(r.archivos[i].Path())) == extension)
            r.setup.push_back(static_cast<std::uint32_t>(i));
    }
    if (!incluirSubdirs) {
        r.subcarpetas.clear();
        return;
    }
    // When the scan could not read the folder, the walk reads it again for its subfolders.
    if (!leida) {
        try {
            r.subcarpetas = carpeta->SubFolders();
        } catch (const std::exception &e) {
            r.errorSubcarpetas = plataforma::errorDesdeExcepcion(e);
        }
    }
    if (comprimidos && leida)
        agregarPaquetes(fso, r);
}

// What publishing `l` takes, made outside the lock; with `registro`, a place for each of
// its setup files' results when they are few enough for one record.
Publicacion preparar(Listado &&l, bool registro)
{
    Publicacion p;
    p.bytes = bytesDe(l);
    p.hijas.resize(l.subcarpetas.size());
    p.hijasVistas = std::make_unique<std::atomic<CarpetaAdelantada *>[]>(l.subcarpetas.size());
    if (registro && !l.setup.empty() && l.setup.size() <= archivosPorRegistro) {
        p.registro = std::make_unique<ArchivoAdelantado[]>(l.setup.size());
    } else {
        p.escaneos.resize(l.setup.size());
        p.tomados = std::make_unique<std::atomic<ArchivoAdelantado *>[]>(l.setup.size());
    }
    p.listado = std::move(l);
    return p;
}

} // namespace

// Tells the processor that this thread spins, so that it spends less on the loop.
inline void pausa() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// A mutex that spins briefly before it sleeps: it is held for microseconds at a time,
// and a waiter put to sleep costs the holder a wake-up in the kernel when it lets go.
// Waited on with std::condition_variable_any, since std::condition_variable takes only
// std::mutex.
class Cerrojo
{
public:
    void lock()
    {
        for (int vuelta = 0; vuelta < 200; ++vuelta) {
            if (m_.try_lock())
                return;
            pausa();
        }
        m_.lock();
    }
    bool try_lock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }

private:
    std::mutex m_;
};

struct Adelanto::Estado
{
    Estado(const std::string &patronTexto, std::size_t limite, std::size_t limiteBytes,
        std::chrono::milliseconds sinAvance)
        : cola(limite, limiteBytes)
        , patron(patronTexto)
        , vigia(sinAvance)
    { }

    Cerrojo m;
    // A worker asleep for want of work or of room ahead, until one with some for it wakes
    // it (or its token is raised).
    struct Dormido
    {
        std::condition_variable_any despertar;
        bool despierto = false;
    };
    // The workers asleep, the last to fall asleep on top and woken first: the few workers
    // the work needs at a time take turns with their caches warm, and the rest sleep on.
    std::vector<Dormido *> dormidos;
    // Workers with work in hand, and how many may have it at once: no more than the
    // processors the default would take. More workers only hand the lock from one to
    // another (64 on 15 processors spent most of their time in its futex) and each other's
    // processor; those beyond wait for a turn.
    unsigned activos = 0;
    unsigned maxActivos = 1;
    // Woken and not yet back at the work: counted as having it, or every hand-back before
    // they run would wake more.
    unsigned despertando = 0;

    // The work still to hand out, and the items taken and not yet replayed (nor given up
    // by the window).
    ColaRecorrido cola;
    std::shared_ptr<CarpetaAdelantada> raiz;

    bool incluirSubdirs = false;
    bool comprimidos = false;
    // Whether small folders go as records, whose files are read as soon as they are
    // listed: only when the bound lets that many items be taken ahead anyway.
    bool registros = false;
    unsigned profundidad = 3;
    // What the packs' decoders hold, shared by the workers; a worker waits for room until
    // the search stops or ends (`finPaquetes`).
    std::shared_ptr<Presupuesto> presupuesto;
    std::stop_source finPaquetes;
    // The zips read in parts with parts still to hand out, and what each part reads.
    std::vector<std::shared_ptr<Reparto>> repartos;
    std::uint64_t bytesPorParte = std::uint64_t {16} << 20;
    // Where the packs' bytes come from, when not from their files.
    std::function<std::shared_ptr<plataforma::FuenteBytes>(const std::string &)> fuentePaquete;
    std::string extension;
    PatronBuscado patron;
    // The watch over the packs' readings, and the fault a pack given up is told with.
    Vigia vigia;
    std::string motivoAbandono;
    // Relieves the worker on a thread, stuck in a pack given up (the crew's own); set and
    // read under the lock.
    std::function<bool(std::thread::id)> relevar;

    Parada parada;
    Senal senal;
    // The setup file the window waits for: after a stop, the only one still handed out.
    const CarpetaAdelantada *carpetaEsperada = nullptr;
    std::size_t setupEsperado = 0;

    // Makes the node of the next subfolder of `padre`, out of `reserva` when there is one.
    void crearHija(CarpetaAdelantada &padre, std::shared_ptr<CarpetaAdelantada> reserva = nullptr)
    {
        const std::size_t c = padre.siguienteHija;
        cola.quitar(Lugar::hija(padre, c));
        auto hija = reserva ? std::move(reserva) : std::make_shared<CarpetaAdelantada>();
        padre.adoptar(*hija, static_cast<std::uint32_t>(c));
        hija->ruta = padre.subcarpetas[c].Path();
        if (!padre.paquetes.empty() && padre.paquetes[c])
            hija->formato = plataforma::formatoPorNombre(hija->ruta);
        hija->yo = hija;
        padre.hijasVistas[c].store(hija.get(), std::memory_order_release);
        padre.hijas[c] = hija;
        ++padre.siguienteHija;
        cola.poner(Lugar::carpeta(*hija));
        if (padre.siguienteHija < padre.subcarpetas.size())
            cola.poner(Lugar::hija(padre, padre.siguienteHija));
    }

    // The next part of a zip read in parts, when its pack comes before the first work in
    // the queue: the parts come right after their pack in the walk. After a stop, any part,
    // which ends at once: the last part of a pack publishes it, and the window may wait for it.
    bool tomarParte(Trabajo &t)
    {
        std::erase_if(repartos, [](const std::shared_ptr<Reparto> &r) {
            if (r->siguiente < r->cortes.size() && !r->publicado && !r->carpeta->dejada)
                return false;
            r->carpeta.reset();
            return true;
        });
        Reparto *mejor = nullptr;
        for (const auto &r : repartos) {
            if (!mejor
                || comparar(Lugar::carpeta(*r->carpeta), Lugar::carpeta(*mejor->carpeta)) < 0)
                mejor = r.get();
        }
        if (!mejor)
            return false;
        const auto primera = cola.primera();
        if (!parada.pedida() && primera && comparar(*primera, Lugar::carpeta(*mejor->carpeta)) < 0)
            return false;
        for (const auto &r : repartos) {
            if (r.get() == mejor)
                t.reparto = r;
        }
        t.carpeta = mejor->carpeta;
        t.parte = mejor->siguiente++;
        return true;
    }

    // The first piece of work in the walk's order that may be taken now, if any; parts of
    // zips too when `partes`.
    bool tomar(Trabajo &t, bool partes = true)
    {
        if (partes && tomarParte(t))
            return true;
        while (const auto e = cola.primera()) {
            // Every node the queue holds is a folder of the walk.
            auto &c = static_cast<CarpetaAdelantada &>(const_cast<NodoRecorrido &>(*e->nodo));
            const bool hija = e->tipo == Lugar::Tipo::hija;
            if (parada.pedida()
                && !(carpetaEsperada == &c && !hija
                    && c.estado == CarpetaAdelantada::Estado::listada
                    && setupEsperado == c.siguienteSetup))
                return false;
            if (hija) {
                crearHija(c, std::move(t.nodo));
                continue;
            }
            if (c.estado == CarpetaAdelantada::Estado::sinListar) {
                if (!cola.cabe(*e, c.bytesEstimados))
                    return false;
                cola.quitar(*e);
                c.estado = CarpetaAdelantada::Estado::listando;
                cola.tomar(*e, c.bytesEstimados);
                t.carpeta = c.yo.lock();
                return true;
            }
            t.carpeta = c.yo.lock();
            cola.quitar(*e);
            // After a stop only the file the window waits for is handed out.
            const std::size_t cuantos = parada.pedida() ? 1 : archivosPorTurno;
            while (c.siguienteSetup < c.setup.size() && t.archivos.size() < cuantos) {
                const std::size_t k = c.siguienteSetup;
                const Lugar lugar = Lugar::archivo(c, k);
                if (!cola.cabe(lugar))
                    break;
                std::shared_ptr<ArchivoAdelantado> archivo;
                if (t.reserva.empty()) {
                    archivo = std::make_shared<ArchivoAdelantado>();
                } else {
                    archivo = std::move(t.reserva.back());
                    t.reserva.pop_back();
                }
                c.escaneos[k] = archivo;
                c.tomados[k].store(archivo.get(), std::memory_order_release);
                ++c.siguienteSetup;
                cola.tomar(lugar);
                t.archivos.emplace_back(std::move(archivo), k);
            }
            if (c.siguienteSetup < c.setup.size())
                cola.poner(Lugar::archivo(c, c.siguienteSetup));
            if (t.archivos.empty()) {
                t.soltar();
                return false;
            }
            return true;
        }
        return false;
    }

    // The listing of `c`, taken, is guessed to hold `bytes`: whether it may be read now.
    // When not, it goes back to the queue, to be taken again once the bytes ahead allow
    // it or the window waits for it.
    bool reservar(CarpetaAdelantada &c, std::size_t bytes)
    {
        const Lugar lugar = Lugar::carpeta(c);
        if (c.dejada)
            return true;
        cola.devolver(lugar);
        if (cola.cabe(lugar, bytes)) {
            cola.tomar(lugar, bytes);
            return true;
        }
        c.estado = CarpetaAdelantada::Estado::sinListar;
        c.bytesEstimados = bytes;
        cola.poner(lugar);
        return false;
    }

    // The listing of `c`, taken and not begun, goes back to the queue.
    void devolverListado(CarpetaAdelantada &c)
    {
        if (c.dejada)
            return;
        const Lugar lugar = Lugar::carpeta(c);
        cola.devolver(lugar);
        c.estado = CarpetaAdelantada::Estado::sinListar;
        cola.poner(lugar);
    }

    // Says how many new items there are to hand out (at most). What it holds was made
    // before the lock, by preparar().
    std::size_t publicar(CarpetaAdelantada &c, Publicacion &&p)
    {
        // A folder left has no place in the queue, and its parent may be gone.
        c.bytesListado = p.bytes;
        if (!c.dejada)
            cola.pesar(Lugar::carpeta(c), c.bytesListado);
        static_cast<Listado &>(c) = std::move(p.listado);
        c.hijas = std::move(p.hijas);
        c.hijasVistas = std::move(p.hijasVistas);
        c.escaneos = std::move(p.escaneos);
        c.tomados = std::move(p.tomados);
        c.registro = std::move(p.registro);
        c.estado = CarpetaAdelantada::Estado::listada;
        c.listadaVista.store(true);
        if (c.dejada)
            return 0;
        // A record's files are its worker's: they take no place of their own.
        if (!c.setup.empty() && !c.registro)
            cola.poner(Lugar::archivo(c, 0));
        if (!c.subcarpetas.empty())
            cola.poner(Lugar::hija(c, 0));
        return (c.registro ? 0 : c.setup.size()) + c.subcarpetas.size();
    }

    // Nodes the window has left, to be let go by a worker outside the lock: freeing what
    // the workers made costs the window's thread, which alone replays, no time.
    std::vector<std::shared_ptr<CarpetaAdelantada>> porSoltar;

    // purgar()'s nodes still to visit, kept from one call to the next.
    std::vector<CarpetaAdelantada *> porVisitar;

    // Drops the queued work of `c` and of every node made below it, and the items taken
    // ahead in their places (a worker still on one finishes it and drops it).
    void purgar(CarpetaAdelantada &c)
    {
        porVisitar.assign(1, &c);
        while (!porVisitar.empty()) {
            CarpetaAdelantada *n = porVisitar.back();
            porVisitar.pop_back();
            n->dejada = true;
            if (n->registro)
                n->registroCortado.store(true, std::memory_order_relaxed);
            for (auto &h : n->hijas) {
                if (h)
                    porVisitar.push_back(h.get());
            }
        }
        cola.purgar(c);
    }

    // Wakes as many waiting workers as there may be work for, `porTrabajador` items each,
    // and no more: a worker woken for nothing still takes the lock, and with many workers
    // the lock's hand-offs between them cost more than the work itself.
    void despertarTrabajadores(std::size_t items = 1, std::size_t porTrabajador = 1)
    {
        const unsigned ocupados = activos + despertando;
        const std::size_t trabajos
            = std::min<std::size_t>((items + porTrabajador - 1) / porTrabajador,
                maxActivos > ocupados ? maxActivos - ocupados : 0);
        for (std::size_t i = 0; i < trabajos && !dormidos.empty(); ++i)
            despertarUno();
    }

    void despertarTodos()
    {
        while (!dormidos.empty())
            despertarUno();
    }

    void despertarUno()
    {
        Dormido *d = dormidos.back();
        dormidos.pop_back();
        d->despierto = true;
        ++despertando;
        d->despertar.notify_one();
    }
};

namespace {

// What a worker's scan reports and asks: whether it may open the file (once the window is
// out of its hand-over; after a stop, only the file the window replays), its pump calls,
// counted for the window to replay, and whether to give the file up (after a stop: at once
// for a file read ahead, past the grace for the one the window replays).
class ReceptorAdelantado final : public ReceptorEscaneo
{
public:
    ReceptorAdelantado(ArchivoAdelantado &archivo, const Adelanto::Estado &estado, const Paso &paso)
        : archivo_(archivo)
        , estado_(estado)
        , paso_(paso)
    { }

    bool abrir() override;

    void bombear(std::size_t veces) override
    {
        archivo_.bombeos.fetch_add(veces, std::memory_order_relaxed);
    }

    bool abandonar() override
    {
        const Parada &parada = estado_.parada;
        if (!parada.pedida())
            return false;
        return !archivo_.enCurso.load(std::memory_order_acquire)
            || parada.graciaAgotada(Reloj::now());
    }

private:
    ArchivoAdelantado &archivo_;
    const Adelanto::Estado &estado_;
    const Paso &paso_;
};

bool ReceptorAdelantado::abrir()
{
    paso_.esperar();
    return !estado_.parada.pedida() || archivo_.enCurso.load();
}

} // namespace

// Wide: one slow item (a large file, a folder of many entries) holds the window while the
// other workers go on within this bound, and with a narrow one they soon sat idle waiting
// for room; what waits for the window is small (a file's first matching line and its
// error, a folder's listing).
std::size_t Adelanto::limitePara(unsigned hilos) noexcept
{
    // Counted for the workers that may have work in hand at once.
    hilos = std::min(hilos, hilosPorDefecto());
    return std::max<std::size_t>(256, 64 * static_cast<std::size_t>(hilos));
}

namespace {

// The state of a search of `ruta`, its chosen folder the first work to hand out.
// "30 s", "300 ms": a limit as the messages say it.
std::string textoLimite(std::chrono::milliseconds limite)
{
    if (limite.count() % 1000 == 0)
        return std::to_string(limite.count() / 1000) + " s";
    return std::to_string(limite.count()) + " ms";
}

std::shared_ptr<Adelanto::Estado> prepararEstado(const std::string &ruta, bool incluirSubdirs,
    const std::string &extension, const std::string &patron, std::size_t limite,
    const ConfiguracionBusqueda &configuracion)
{
    const auto sinAvance = std::max(configuracion.paqueteSinAvance, std::chrono::milliseconds(1));
    auto e = std::make_shared<Adelanto::Estado>(patron, limite, limiteBytesAdelanto, sinAvance);
    e->maxActivos = std::min(std::max(1u, configuracion.hilos), hilosPorDefecto());
    e->incluirSubdirs = incluirSubdirs;
    e->registros = limite >= minimoParaRegistros;
    e->extension = mayusculas(extension);
    e->raiz = std::make_shared<CarpetaAdelantada>();
    e->raiz->ruta = ruta;
    e->comprimidos = configuracion.comprimidos;
    e->profundidad = configuracion.profundidad;
    e->presupuesto = configuracion.presupuestoPaquetes
        ? configuracion.presupuestoPaquetes
        : std::make_shared<Presupuesto>(configuracion.memoriaPaquetes);
    e->fuentePaquete = configuracion.fuentePaquete;
    e->bytesPorParte = std::max<std::uint64_t>(1, configuracion.bytesPorParteZip);
    e->motivoAbandono
        = "el paquete no avanza desde hace " + textoLimite(sinAvance) + ", se abandona";
    const bool comprimidos = configuracion.comprimidos;
    if (comprimidos && plataforma::FileSystemObject().FileExists(ruta))
        e->raiz->formato = plataforma::formatoPorNombre(ruta);
    e->raiz->yo = e->raiz;
    e->cola.poner(Lugar::carpeta(*e->raiz));
    return e;
}

// What a pack given up by the watch publishes: the one fault that says so.
Publicacion publicacionAbandonada(const Adelanto::Estado &e)
{
    auto leido = std::make_shared<PaqueteLeido>();
    leido->fallos.push_back(e.motivoAbandono);
    Listado listado;
    listado.paquete = std::move(leido);
    return preparar(std::move(listado), false);
}

// The pack `carpeta`, given up by the watch while a worker on the thread `hilo` reads it:
// its room in the budget given back, its fault published as what reading it found, and
// another worker put in that one's place, which is left to end on its own.
void abandonar(Adelanto::Estado &e, const std::weak_ptr<CarpetaAdelantada> &carpeta, Cuenta &cuenta,
    std::thread::id hilo)
{
    e.presupuesto->saldar(cuenta);
    Publicacion p = publicacionAbandonada(e);
    std::function<bool(std::thread::id)> relevar;
    {
        const std::lock_guard l(e.m);
        // The worker no longer counts as one with work in hand.
        --e.activos;
        if (const auto c = carpeta.lock())
            e.despertarTrabajadores(e.publicar(*c, std::move(p)));
        relevar = e.relevar;
    }
    e.senal.avisar();
    if (relevar)
        relevar(hilo);
}

// The pack `c` read whole under the search's watch; none when the watch gave it up while
// it was read (its fault is then published already, and this worker relieved).
std::optional<PaqueteLeido> leerVigilado(Adelanto::Estado &e, CarpetaAdelantada &c)
{
    const auto vigilada = std::make_shared<Vigilada>();
    // Held here while the reading holds room charged to it, and by the watch.
    const auto cuenta = std::make_shared<Cuenta>();
    EntornoPaquete entorno;
    entorno.profundidad = e.profundidad;
    entorno.presupuesto = e.presupuesto.get();
    entorno.cuenta = cuenta.get();
    entorno.fin = e.finPaquetes.get_token();
    entorno.vigilada = vigilada.get();
    if (e.fuentePaquete) {
        try {
            entorno.fuente = e.fuentePaquete(c.ruta);
        } catch (const plataforma::ErrorEjecucion &error) {
            PaqueteLeido leido;
            leido.errorAbrir = error;
            return leido;
        }
    }
    e.vigia.vigilar(vigilada, [&e, carpeta = c.yo, cuenta, hilo = std::this_thread::get_id()] {
        abandonar(e, carpeta, *cuenta, hilo);
    });
    PaqueteLeido leido = leerPaquete(
        c.ruta, *c.formato, e.extension, e.patron, [&e] { return e.parada.pedida(); }, entorno);
    if (!vigilada->terminar())
        return std::nullopt;
    return leido;
}

// A zip's part has this many entries at least; and a zip is read in this many parts at
// most: each part passes over the headers of every entry before its own, which costs more
// than more parts gain past that (measured on a zip of 40,000 entries).
constexpr std::uint64_t entradasPorParte = 8;
constexpr std::uint64_t maxPartes = 8;

// Publishes what reading the pack `c` found (when it is still there), with the lock taken
// here.
void publicarPaquete(
    Adelanto::Estado &e, const std::weak_ptr<CarpetaAdelantada> &c, PaqueteLeido &&leido)
{
    Listado listado;
    listado.paquete = std::make_shared<PaqueteLeido>(std::move(leido));
    Publicacion p = preparar(std::move(listado), false);
    {
        const std::lock_guard l(e.m);
        if (const auto carpeta = c.lock())
            e.despertarTrabajadores(e.publicar(*carpeta, std::move(p)));
    }
    e.senal.avisar();
}

// A part of `r`, given up by the watch while a worker on the thread `hilo` reads it: the
// whole pack is given up as one read whole is, every other part ends, and this worker is
// relieved.
void abandonarReparto(Adelanto::Estado &e, Reparto &r, std::thread::id hilo)
{
    e.presupuesto->saldar(*r.cuenta);
    r.abandonado.store(true);
    Publicacion p = publicacionAbandonada(e);
    std::function<bool(std::thread::id)> relevar;
    {
        const std::lock_guard l(e.m);
        --e.activos;
        if (!r.publicado) {
            r.publicado = true;
            if (const auto c = r.yo.lock())
                e.despertarTrabajadores(e.publicar(*c, std::move(p)));
        }
        relevar = e.relevar;
    }
    e.senal.avisar();
    if (relevar)
        relevar(hilo);
}

// Part `k` of `r` has ended with `parte`: the pack is published when it was the last, or
// when it was stopped (then as stopped), unless it is published already.
void terminarParte(Adelanto::Estado &e, Reparto &r, std::size_t k, ParteLeida &&parte)
{
    enum class Que { nada, parado, juntar } que = Que::nada;
    {
        const std::lock_guard l(e.m);
        const bool parado = parte.leido.abandonado;
        r.partes[k] = std::move(parte);
        --r.restantes;
        if (!r.publicado && (parado || r.restantes == 0)) {
            r.publicado = true;
            que = parado ? Que::parado : Que::juntar;
        }
    }
    if (que == Que::nada)
        return;
    PaqueteLeido leido;
    if (que == Que::parado)
        leido.abandonado = true;
    else
        leido = juntarPartes(std::move(r.partes));
    publicarPaquete(e, r.yo, std::move(leido));
}

// Part `k` of `r` read under the search's watch and ended; false when the watch gave it up
// while it was read (the pack's fault is then published already, and this worker relieved).
bool leerParte(Adelanto::Estado &e, const std::shared_ptr<Reparto> &r, std::size_t k)
{
    const auto vigilada = std::make_shared<Vigilada>();
    EntornoPaquete entorno;
    entorno.profundidad = e.profundidad;
    entorno.presupuesto = e.presupuesto.get();
    entorno.cuenta = r->cuenta.get();
    entorno.fin = e.finPaquetes.get_token();
    entorno.vigilada = vigilada.get();
    if (e.fuentePaquete) {
        try {
            entorno.fuente = e.fuentePaquete(r->ruta);
        } catch (const plataforma::ErrorEjecucion &error) {
            ParteLeida parte;
            parte.leido.errorAbrir = error;
            terminarParte(e, *r, k, std::move(parte));
            return true;
        }
    }
    e.vigia.vigilar(
        vigilada, [&e, r, hilo = std::this_thread::get_id()] { abandonarReparto(e, *r, hilo); });
    const Reparto &reparto = *r;
    const auto parar = [&e, &reparto] { return e.parada.pedida() || reparto.abandonado.load(); };
    const std::uint64_t desde = r->cortes[k];
    const std::uint64_t hasta = k + 1 < r->cortes.size() ? r->cortes[k + 1] : UINT64_MAX;
    ParteLeida parte = leerParteZip(r->ruta, e.extension, e.patron, parar, entorno, desde, hasta);
    if (!vigilada->terminar())
        return false;
    terminarParte(e, *r, k, std::move(parte));
    return true;
}

// The zip `c`, when it is large enough to be read in parts and there are workers to share
// them, planned into parts and its parts after the first handed out; none when it is read
// whole. `relevado` is raised when the watch gave it up while its end was read (its fault
// is then published, and this worker relieved).
std::shared_ptr<Reparto> repartir(
    Adelanto::Estado &e, const std::shared_ptr<CarpetaAdelantada> &c, bool &relevado)
{
    if (c->formato != plataforma::FormatoPaquete::zip || e.maxActivos < 2)
        return nullptr;
    std::shared_ptr<plataforma::FuenteBytes> fuente;
    try {
        fuente
            = e.fuentePaquete ? e.fuentePaquete(c->ruta) : plataforma::abrirFuenteArchivo(c->ruta);
    } catch (const plataforma::ErrorEjecucion &) {
        // Told by the reading as a whole.
        return nullptr;
    }
    const off_t tamano = fuente->tamano();
    if (tamano < 0 || static_cast<std::uint64_t>(tamano) / 2 < e.bytesPorParte)
        return nullptr;
    const auto vigilada = std::make_shared<Vigilada>();
    const auto cuenta = std::make_shared<Cuenta>();
    e.vigia.vigilar(vigilada, [&e, carpeta = c->yo, cuenta, hilo = std::this_thread::get_id()] {
        abandonar(e, carpeta, *cuenta, hilo);
    });
    const auto entradas = plataforma::entradasZip(std::move(fuente), &vigilada->avance);
    if (!vigilada->terminar()) {
        relevado = true;
        return nullptr;
    }
    if (!entradas)
        return nullptr;
    const std::uint64_t partes = std::min<std::uint64_t>({e.maxActivos, maxPartes,
        static_cast<std::uint64_t>(tamano) / e.bytesPorParte, *entradas / entradasPorParte});
    if (partes < 2)
        return nullptr;
    auto r = std::make_shared<Reparto>();
    r->carpeta = c;
    r->yo = c;
    r->ruta = c->ruta;
    for (std::uint64_t k = 0; k < partes; ++k)
        r->cortes.push_back(k * *entradas / partes);
    r->restantes = r->cortes.size();
    r->partes.resize(r->cortes.size());
    {
        const std::lock_guard l(e.m);
        e.repartos.push_back(r);
        e.despertarTrabajadores(r->cortes.size() - 1);
    }
    return r;
}

// Wakes the window when it sleeps waiting for `c`: it raised `esperada` before it looked
// last, so either it sees what was just made, or this sees it waiting.
void avisarSiEspera(Adelanto::Estado &e, const CarpetaAdelantada &c)
{
    if (c.esperada.load())
        e.senal.avisar();
}

// The setup files of a folder's record, scanned in order into its places. Once one holds
// the folder's match, the rest are only read and pumped: the window lists one match a
// folder. Every place is marked done, also those the window no longer wants.
void escanearRegistro(Adelanto::Estado &e, const CarpetaAdelantada &c, const Paso &paso)
{
    bool hallado = false;
    for (std::size_t k = 0; k < c.setup.size(); ++k) {
        ArchivoAdelantado &a = c.registro[k];
        if (c.registroCortado.load(std::memory_order_relaxed)) {
            a.escaneo.abandonado = true;
        } else {
            ReceptorAdelantado receptor(a, e, paso);
            a.escaneo = escanearArchivo(
                ArchivoEnDisco(c.archivos[c.setup[k]].Path()), e.patron, !hallado, receptor);
            hallado = hallado || a.escaneo.linea.has_value();
        }
        a.hecho.store(true);
        avisarSiEspera(e, c);
    }
}

// One worker: takes the first work in the walk's order that may be taken, does it outside
// the lock and publishes it, until its token is raised.
void trabajar(Adelanto::Estado &e, const std::stop_token &parar, const Paso &paso)
{
    const plataforma::FileSystemObject fso;
    std::unique_lock l(e.m);
    // The work in hand, and the work taken with the last record's publishing, done next.
    Trabajo t, siguiente;
    // The folder of the work last done, let go at the next turn of the lock: the window may
    // be dropping its own share of it.
    std::shared_ptr<CarpetaAdelantada> previa;
    // What the window has left, taken at a turn of the lock and let go after it.
    std::vector<std::shared_ptr<CarpetaAdelantada>> soltar;
    const auto bloquear = [&] {
        l.lock();
        previa.reset();
        soltar.swap(e.porSoltar);
    };
    const auto desbloquear = [&] {
        l.unlock();
        soltar.clear();
    };
    Adelanto::Estado::Dormido yo;
    while (!parar.stop_requested()) {
        if (siguiente.carpeta) {
            std::swap(t, siguiente);
            // Taken before a stop, not begun: a listing goes back, as none is begun after it.
            if (t.archivos.empty() && e.parada.pedida()) {
                bloquear();
                e.devolverListado(*t.carpeta);
                --e.activos;
                t.soltar();
                continue;
            }
        } else {
            if (!l.owns_lock())
                bloquear();
            if (e.activos >= e.maxActivos || !e.tomar(t)) {
                // What it took to let go goes back, for a worker that is awake.
                soltar.swap(e.porSoltar);
                yo.despierto = false;
                e.dormidos.push_back(&yo);
                if (yo.despertar.wait(l, parar, [&yo] { return yo.despierto; }))
                    --e.despertando;
                continue;
            }
            ++e.activos;
            desbloquear();
        }
        if (t.reparto) {
            // A part of a zip read in parts; its last part publishes the pack.
            paso.esperar();
            if (!leerParte(e, t.reparto, t.parte)) {
                bloquear();
                t.soltar();
                break;
            }
        } else if (t.archivos.empty() && t.carpeta->formato) {
            // A pack is read whole here, or its first part when it is read in parts, and its
            // folders replayed by the window.
            paso.esperar();
            bool relevado = false;
            std::shared_ptr<Reparto> reparto = repartir(e, t.carpeta, relevado);
            if (relevado || (reparto && !leerParte(e, reparto, 0))) {
                // Given up and relieved: the pack's place and this worker's are taken.
                bloquear();
                t.soltar();
                break;
            }
            if (reparto) {
                reparto.reset();
                bloquear();
                --e.activos;
                t.soltar();
                continue;
            }
            auto leido = leerVigilado(e, *t.carpeta);
            if (!leido) {
                // Given up and relieved: the pack's place and this worker's are taken.
                bloquear();
                t.soltar();
                break;
            }
            Listado listado;
            listado.paquete = std::make_shared<PaqueteLeido>(std::move(*leido));
            Publicacion p = preparar(std::move(listado), false);
            bloquear();
            e.despertarTrabajadores(e.publicar(*t.carpeta, std::move(p)));
            desbloquear();
            e.senal.avisar();
        } else if (t.archivos.empty()) {
            Listado listado;
            auto carpeta = buscarCarpeta(fso, t.carpeta->ruta, listado);
            if (carpeta) {
                // A small folder is read at once, weighed when it is published: no more
                // turns of the lock for it than before.
                const std::size_t estimados = bytesEstimados(*carpeta);
                if (estimados > bytesSinReserva) {
                    bloquear();
                    if (!e.reservar(*t.carpeta, estimados)) {
                        --e.activos;
                        t.soltar();
                        continue;
                    }
                    desbloquear();
                }
                leerCarpeta(
                    fso, std::move(carpeta), e.incluirSubdirs, e.extension, e.comprimidos, listado);
            }
            Publicacion p = preparar(std::move(listado), e.registros);
            bloquear();
            std::size_t nuevos = e.publicar(*t.carpeta, std::move(p));
            const bool registro = t.carpeta->registro && !t.carpeta->dejada;
            // A record's files are this worker's to scan now; the work that follows them is
            // taken in this same turn of the lock, so a folder costs two turns, not three.
            // Only work after the folder in the walk: the window comes to it after the
            // folder's files, so a file that blocks holds nothing back that the window needs
            // before them.
            const auto primera = e.cola.primera();
            if (registro && primera && comparar(*primera, Lugar::carpeta(*t.carpeta)) > 0
                && e.tomar(siguiente, false) && nuevos > 0)
                --nuevos;
            e.despertarTrabajadores(nuevos);
            desbloquear();
            avisarSiEspera(e, *t.carpeta);
            if (registro)
                escanearRegistro(e, *t.carpeta, paso);
        }
        const CarpetaAdelantada &c = *t.carpeta;
        for (auto &[puntero, k] : t.archivos) {
            ArchivoAdelantado &a = *puntero;
            ReceptorAdelantado receptor(a, e, paso);
            a.escaneo = escanearArchivo(
                ArchivoEnDisco(c.archivos[c.setup[k]].Path()), e.patron, true, receptor);
            a.hecho.store(true);
            e.senal.avisar();
        }
        // Its files' results are the window's now; the next turn's are made before the lock.
        t.archivos.clear();
        while (t.reserva.size() < archivosPorTurno)
            t.reserva.push_back(std::make_shared<ArchivoAdelantado>());
        if (!t.nodo)
            t.nodo = std::make_shared<CarpetaAdelantada>();
        if (siguiente.carpeta) {
            previa = std::move(t.carpeta);
            t.soltar();
            continue;
        }
        bloquear();
        --e.activos;
        // Dropped under the lock: the window may be dropping its own share.
        t.soltar();
    }
    if (!l.owns_lock())
        bloquear();
    // Raised asleep: nobody may wake it any more.
    std::erase(e.dormidos, &yo);
    t = Trabajo {};
    siguiente = Trabajo {};
    soltar.clear();
}

} // namespace

Adelanto::Adelanto(const std::string &ruta, bool incluirSubdirs, const std::string &extension,
    const std::string &patron, std::size_t limite, const ConfiguracionBusqueda &configuracion)
    : estado_(prepararEstado(ruta, incluirSubdirs, extension, patron, limite, configuracion))
    , tripulacion_(
          configuracion.hilos, [estado = estado_](std::stop_token parar, const Paso &paso) {
              trabajar(*estado, parar, paso);
          })
{
    // Only the watch calls it, once a pack has gone unmoved for its limit.
    const std::lock_guard l(estado_->m);
    estado_->relevar = [this](std::thread::id hilo) { return tripulacion_.relevar(hilo); };
}

Adelanto::~Adelanto()
{
    // Seen by a worker in a scan at once: it gives its file up; one waiting for room to read
    // a pack stops waiting.
    estado_->parada.pedir();
    estado_->finPaquetes.request_stop();
    // Nothing is given up, and no worker relieved, from here on.
    estado_->vigia.terminar();
    {
        const std::lock_guard l(estado_->m);
        estado_->relevar = nullptr;
    }
    tripulacion_.terminar();
}

std::shared_ptr<CarpetaAdelantada> Adelanto::raiz() const
{
    return estado_->raiz;
}

CarpetaAdelantada &Adelanto::hija(CarpetaAdelantada &padre, std::size_t c)
{
    if (CarpetaAdelantada *hecha = padre.hijasVistas[c].load(std::memory_order_acquire))
        return *hecha;
    Estado &e = *estado_;
    std::lock_guard l(e.m);
    while (padre.siguienteHija <= c)
        e.crearHija(padre);
    e.despertarTrabajadores();
    return *padre.hijas[c];
}

void Adelanto::cerrarPaso() noexcept
{
    tripulacion_.paso().cerrar();
}

void Adelanto::abrirPaso() noexcept
{
    tripulacion_.paso().abrir();
}

const Parada &Adelanto::parada() const noexcept
{
    return estado_->parada;
}

Senal &Adelanto::senal() noexcept
{
    return estado_->senal;
}

void Adelanto::parar()
{
    Estado &e = *estado_;
    if (e.parada.pedida())
        return;
    // Seen by the workers at once, before the lock: a worker with files in hand opens no
    // more of them.
    e.parada.pedir();
    e.finPaquetes.request_stop();
    std::lock_guard l(e.m);
    e.despertarTodos();
}

void Adelanto::vaciarConsumidos()
{
    if (consumidos_.empty() && dejadas_.empty())
        return;
    const bool grandes = bytesDejados_ >= bytesPorDevolucion;
    {
        Estado &e = *estado_;
        std::lock_guard l(e.m);
        // The room handed back is taken a turn of files at a time.
        e.despertarTrabajadores(devolverConsumidos(), archivosPorTurno);
    }
    soltar_.clear();
    // The listings were made, and so are freed, in the workers' heaps: without this, each
    // worker's heap keeps the largest it ever held.
    if (grandes)
        plataforma::devolverMemoriaLibre();
}

std::size_t Adelanto::devolverConsumidos()
{
    Estado &e = *estado_;
    for (auto &c : consumidos_) {
        e.cola.devolver(c.lugar);
        if (c.carpeta)
            c.carpeta->escaneos[c.setup].reset();
    }
    for (auto &[padre, c] : dejadas_) {
        if (padre->hijas[c]) {
            e.purgar(*padre->hijas[c]);
            // Large listings are freed here, and their memory given back to the system.
            (bytesDejados_ >= bytesPorDevolucion ? soltar_ : e.porSoltar)
                .push_back(std::move(padre->hijas[c]));
        }
    }
    const std::size_t devueltos = consumidos_.size() + dejadas_.size();
    consumidos_.clear();
    dejadas_.clear();
    bytesDejados_ = 0;
    return devueltos;
}

bool Adelanto::esperarListado(CarpetaAdelantada &carpeta)
{
    vaciarConsumidos();
    Estado &e = *estado_;
    std::lock_guard l(e.m);
    if (carpeta.estado != CarpetaAdelantada::Estado::sinListar)
        return true;
    if (e.parada.pedida())
        return false;
    e.despertarTrabajadores();
    return true;
}

ArchivoAdelantado *Adelanto::archivo(CarpetaAdelantada &carpeta, std::size_t k)
{
    ArchivoAdelantado *a = carpeta.registro ? &carpeta.registro[k]
                                            : carpeta.tomados[k].load(std::memory_order_acquire);
    if (a)
        a->enCurso.store(true);
    return a;
}

void Adelanto::esperarArchivo(CarpetaAdelantada &carpeta, std::size_t k)
{
    vaciarConsumidos();
    Estado &e = *estado_;
    std::lock_guard l(e.m);
    e.carpetaEsperada = &carpeta;
    e.setupEsperado = k;
    e.despertarTrabajadores();
}

void Adelanto::terminarEspera()
{
    Estado &e = *estado_;
    std::lock_guard l(e.m);
    e.carpetaEsperada = nullptr;
}

void Adelanto::consumido(CarpetaAdelantada &carpeta, std::size_t k)
{
    // A record's files took no place: there is nothing to hand back.
    if (carpeta.registro)
        return;
    // Handed back in batches, the earlier ones first.
    if (consumidos_.size() + dejadas_.size() >= 16)
        vaciarConsumidos();
    consumidos_.push_back({Lugar::archivo(carpeta, k), &carpeta, k});
}

void Adelanto::consumido(CarpetaAdelantada &carpeta)
{
    consumidos_.push_back({Lugar::carpeta(carpeta), nullptr, 0});
}

void Adelanto::dejar(CarpetaAdelantada &padre, std::size_t c)
{
    // Its places are handed back first: the purge then finds none of its own left. A
    // large listing goes at once rather than wait for the batch.
    const CarpetaAdelantada *hija = padre.hijasVistas[c].load(std::memory_order_acquire);
    if (hija && listada(*hija))
        bytesDejados_ += hija->bytesListado;
    dejadas_.emplace_back(&padre, c);
    if (consumidos_.size() + dejadas_.size() >= 16 || bytesDejados_ >= bytesPorDevolucion)
        vaciarConsumidos();
}

void Adelanto::sinMasArchivos(CarpetaAdelantada &carpeta)
{
    if (carpeta.registro) {
        carpeta.registroCortado.store(true, std::memory_order_relaxed);
        return;
    }
    Estado &e = *estado_;
    // Under one turn of the lock: a worker woken by the places handed back must not take
    // a file of this folder in between.
    {
        std::lock_guard l(e.m);
        devolverConsumidos();
        e.cola.purgarArchivos(carpeta);
        carpeta.siguienteSetup = carpeta.setup.size();
        for (auto &a : carpeta.escaneos)
            a.reset();
        e.despertarTrabajadores();
    }
    soltar_.clear();
}

} // namespace util::detalle
