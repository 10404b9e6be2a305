// SPDX-License-Identifier: MIT
#include "adelanto.h"

#include "util/mayusculas.h"

#include "plataforma/entrada.h"
#include "plataforma/hilo.h"

#include <algorithm>
#include <system_error>

namespace util::detalle {

namespace {

using Reloj = std::chrono::steady_clock;

// How long the end of a search waits for a worker that stays asleep in the kernel before
// leaving it to end on its own.
constexpr auto esperaUnion = std::chrono::milliseconds(150);
// How often it looks at the workers meanwhile, and the longest it waits whatever they do.
constexpr auto entreMiradasUnion = std::chrono::milliseconds(10);
constexpr auto esperaMaximaUnion = std::chrono::seconds(2);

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

// A worker's unit of work, taken under the lock and done outside it.
struct Trabajo
{
    std::shared_ptr<CarpetaAdelantada> carpeta;
    // A listing when empty; else consecutive setup files of the folder and their paths.
    std::vector<std::pair<std::shared_ptr<ArchivoAdelantado>, std::string>> archivos;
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
    Estado(const std::string &patronTexto, std::size_t limite, std::size_t limiteBytes)
        : cola(limite, limiteBytes)
        , patron(patronTexto)
    { }

    Cerrojo m;
    // Workers wait here for work or for room ahead.
    std::condition_variable_any trabajo;
    std::condition_variable_any fin;
    unsigned trabajadoresEsperando = 0;

    // The work still to hand out, and the items taken and not yet replayed (nor given up
    // by the window).
    ColaRecorrido cola;
    std::shared_ptr<CarpetaAdelantada> raiz;

    bool incluirSubdirs = false;
    bool comprimidos = false;
    unsigned profundidad = 3;
    // What the packs' decoders hold, shared by the workers; a worker waits for room until
    // the search stops or ends (`finPaquetes`).
    std::optional<Presupuesto> presupuesto;
    std::stop_source finPaquetes;
    std::string extension;
    PatronBuscado patron;

    bool cancelado = false;
    Parada parada;
    Senal senal;
    // Raised while the window's thread hands over to the toolkit (see cerrarPaso).
    std::atomic<bool> pasoCerrado {false};

    // Waits, before a worker opens a file, until the window's thread is out of its
    // hand-over. Hand-overs are short (a few handlers, a repaint); a modal dialog opened
    // from one keeps the workers waiting as it keeps the walk.
    void esperarPaso() const
    {
        for (int vuelta = 0; pasoCerrado.load(std::memory_order_acquire); ++vuelta) {
            if (vuelta < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    // The setup file the window waits for: after a stop, the only one still handed out.
    const CarpetaAdelantada *carpetaEsperada = nullptr;
    std::size_t setupEsperado = 0;

    std::vector<bool> terminado;
    // Each worker's thread id, once it has started.
    std::vector<int> idHilos;
    unsigned vivos = 0;

    void crearHija(CarpetaAdelantada &padre)
    {
        const std::size_t c = padre.siguienteHija;
        cola.quitar(Lugar::hija(padre, c));
        auto hija = std::make_shared<CarpetaAdelantada>();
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

    // The first piece of work in the walk's order that may be taken now, if any.
    bool tomar(Trabajo &t)
    {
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
                crearHija(c);
                continue;
            }
            if (c.estado == CarpetaAdelantada::Estado::sinListar) {
                if (!cola.cabe(*e, c.bytesEstimados))
                    return false;
                cola.quitar(*e);
                c.estado = CarpetaAdelantada::Estado::listando;
                cola.tomar(*e, c.bytesEstimados);
                t = Trabajo {c.yo.lock(), {}};
                return true;
            }
            t = Trabajo {c.yo.lock(), {}};
            cola.quitar(*e);
            // After a stop only the file the window waits for is handed out.
            const std::size_t cuantos = parada.pedida() ? 1 : archivosPorTurno;
            while (c.siguienteSetup < c.setup.size() && t.archivos.size() < cuantos) {
                const std::size_t k = c.siguienteSetup;
                const Lugar lugar = Lugar::archivo(c, k);
                if (!cola.cabe(lugar))
                    break;
                auto archivo = std::make_shared<ArchivoAdelantado>();
                c.escaneos[k] = archivo;
                c.tomados[k].store(archivo.get(), std::memory_order_release);
                ++c.siguienteSetup;
                cola.tomar(lugar);
                t.archivos.emplace_back(std::move(archivo), c.archivos[c.setup[k]].Path());
            }
            if (c.siguienteSetup < c.setup.size())
                cola.poner(Lugar::archivo(c, c.siguienteSetup));
            if (t.archivos.empty()) {
                t = Trabajo {};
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

    // Says how many new items there are to hand out (at most).
    std::size_t publicar(CarpetaAdelantada &c, Listado &&l)
    {
        // A folder left has no place in the queue, and its parent may be gone.
        c.bytesListado = bytesDe(l);
        if (!c.dejada)
            cola.pesar(Lugar::carpeta(c), c.bytesListado);
        static_cast<Listado &>(c) = std::move(l);
        c.hijas.resize(c.subcarpetas.size());
        c.hijasVistas = std::make_unique<std::atomic<CarpetaAdelantada *>[]>(c.subcarpetas.size());
        c.escaneos.resize(c.setup.size());
        c.tomados = std::make_unique<std::atomic<ArchivoAdelantado *>[]>(c.setup.size());
        c.estado = CarpetaAdelantada::Estado::listada;
        c.listadaVista.store(true, std::memory_order_release);
        if (c.dejada)
            return 0;
        if (!c.setup.empty())
            cola.poner(Lugar::archivo(c, 0));
        if (!c.subcarpetas.empty())
            cola.poner(Lugar::hija(c, 0));
        return c.setup.size() + (c.subcarpetas.empty() ? 0 : 1);
    }

    // Drops the queued work of `c` and of every node made below it, and the items taken
    // ahead in their places (a worker still on one finishes it and drops it).
    void purgar(CarpetaAdelantada &c)
    {
        std::vector<CarpetaAdelantada *> porVisitar {&c};
        while (!porVisitar.empty()) {
            CarpetaAdelantada *n = porVisitar.back();
            porVisitar.pop_back();
            n->dejada = true;
            for (auto &h : n->hijas) {
                if (h)
                    porVisitar.push_back(h.get());
            }
        }
        cola.purgar(c);
    }

    // Wakes as many waiting workers as there may be new items for, and no more: a
    // worker woken for nothing still takes the lock.
    void despertarTrabajadores(std::size_t items = 1)
    {
        for (std::size_t i = 0; i < std::min<std::size_t>(items, trabajadoresEsperando); ++i)
            trabajo.notify_one();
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
    ReceptorAdelantado(ArchivoAdelantado &archivo, const Adelanto::Estado &estado)
        : archivo_(archivo)
        , estado_(estado)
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
};

bool ReceptorAdelantado::abrir()
{
    estado_.esperarPaso();
    return !estado_.parada.pedida() || archivo_.enCurso.load();
}

} // namespace

// Wide: one slow item (a large file, a folder of many entries) holds the window while the
// other workers go on within this bound, and with a narrow one they soon sat idle waiting
// for room; what waits for the window is small (a file's first matching line and its
// error, a folder's listing).
std::size_t Adelanto::limitePara(unsigned hilos) noexcept
{
    return std::max<std::size_t>(256, 64 * static_cast<std::size_t>(hilos));
}

Adelanto::Adelanto(const std::string &ruta, bool incluirSubdirs, const std::string &extension,
    const std::string &patron, unsigned hilos, std::size_t limite, bool comprimidos,
    unsigned profundidad, std::uint64_t memoriaPaquetes)
    : estado_(std::make_shared<Estado>(patron, limite, limiteBytesAdelanto))
{
    hilos = std::max(1u, hilos);
    Estado &e = *estado_;
    e.incluirSubdirs = incluirSubdirs;
    e.extension = mayusculas(extension);
    e.raiz = std::make_shared<CarpetaAdelantada>();
    e.raiz->ruta = ruta;
    e.comprimidos = comprimidos;
    e.profundidad = profundidad;
    e.presupuesto.emplace(memoriaPaquetes);
    if (comprimidos && plataforma::FileSystemObject().FileExists(ruta))
        e.raiz->formato = plataforma::formatoPorNombre(ruta);
    e.raiz->yo = e.raiz;
    e.cola.poner(Lugar::carpeta(*e.raiz));
    e.terminado.assign(hilos, false);
    e.idHilos.assign(hilos, 0);
    e.vivos = hilos;

    hilos_.reserve(hilos);
    for (unsigned i = 0; i < hilos; ++i) {
        try {
            lanzar(i);
        } catch (const std::system_error &) {
            // No more threads to be had: the search goes on with those it has, and with
            // none it cannot start (the caller shows the error).
            const std::lock_guard l(e.m);
            e.vivos = static_cast<unsigned>(hilos_.size());
            if (hilos_.empty())
                throw;
            break;
        }
    }
}

void Adelanto::lanzar(unsigned i)
{
    {
        hilos_.emplace_back([estado = estado_, i] {
            Estado &e = *estado;
            // The window's thread, which alone shows the results, comes first.
            plataforma::cederPrioridad();
            const plataforma::FileSystemObject fso;
            std::unique_lock l(e.m);
            e.idHilos[i] = plataforma::idHilo();
            Trabajo t;
            while (!e.cancelado) {
                if (!e.tomar(t)) {
                    ++e.trabajadoresEsperando;
                    e.trabajo.wait(l);
                    --e.trabajadoresEsperando;
                    continue;
                }
                l.unlock();
                if (t.archivos.empty() && t.carpeta->formato) {
                    // A pack is read whole here, and its folders replayed by the window.
                    e.esperarPaso();
                    Listado listado;
                    listado.paquete = std::make_shared<PaqueteLeido>(leerPaquete(
                        t.carpeta->ruta, *t.carpeta->formato, e.extension, e.patron,
                        [&e] { return e.parada.pedida(); }, e.profundidad, &*e.presupuesto,
                        e.finPaquetes.get_token()));
                    l.lock();
                    e.publicar(*t.carpeta, std::move(listado));
                    l.unlock();
                    e.senal.avisar();
                } else if (t.archivos.empty()) {
                    Listado listado;
                    auto carpeta = buscarCarpeta(fso, t.carpeta->ruta, listado);
                    if (carpeta) {
                        // A small folder is read at once, weighed when it is published: no
                        // more turns of the lock for it than before.
                        const std::size_t estimados = bytesEstimados(*carpeta);
                        if (estimados > bytesSinReserva) {
                            l.lock();
                            if (!e.reservar(*t.carpeta, estimados)) {
                                t = Trabajo {};
                                continue;
                            }
                            l.unlock();
                        }
                        leerCarpeta(fso, std::move(carpeta), e.incluirSubdirs, e.extension,
                            e.comprimidos, listado);
                    }
                    l.lock();
                    e.despertarTrabajadores(e.publicar(*t.carpeta, std::move(listado)));
                    l.unlock();
                    e.senal.avisar();
                }
                for (auto &[puntero, ruta] : t.archivos) {
                    ArchivoAdelantado &a = *puntero;
                    ReceptorAdelantado receptor(a, e);
                    a.escaneo = escanearArchivo(ArchivoEnDisco(ruta), e.patron, true, receptor);
                    a.hecho.store(true);
                    e.senal.avisar();
                }
                l.lock();
                // Dropped under the lock: the window may be dropping its own share.
                t = Trabajo {};
            }
            e.terminado[i] = true;
            --e.vivos;
            e.fin.notify_all();
        });
    }
}

namespace {

// Waits, with `l` held on entry and on return, until every worker has ended, or until
// those left have stayed asleep in the kernel for `esperaUnion`: those may be in a read that
// never returns (a share that does not answer). A worker on a processor, or waiting for one
// on a busy machine, soon sees the cancel and is waited for.
void esperarFin(Adelanto::Estado &e, std::unique_lock<Cerrojo> &l)
{
    const auto inicio = Reloj::now();
    std::vector<Reloj::time_point> visto(e.terminado.size(), inicio);
    while (!e.fin.wait_for(l, entreMiradasUnion, [&e] { return e.vivos == 0; })) {
        const auto ahora = Reloj::now();
        if (ahora - inicio >= esperaMaximaUnion)
            return;
        const std::vector<bool> terminado = e.terminado;
        const std::vector<int> ids = e.idHilos;
        // Not under the lock: a worker waiting for it would look asleep.
        l.unlock();
        bool dormidos = true;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (terminado[i])
                continue;
            if (ids[i] == 0 || plataforma::enEjecucion(ids[i]))
                visto[i] = ahora;
            if (ahora - visto[i] < esperaUnion)
                dormidos = false;
        }
        l.lock();
        if (dormidos)
            return;
    }
}

} // namespace

Adelanto::~Adelanto()
{
    Estado &e = *estado_;
    std::unique_lock l(e.m);
    e.cancelado = true;
    e.parada.pedir();
    e.finPaquetes.request_stop();
    // A hand-over cut short must not leave the workers at the gate.
    e.pasoCerrado.store(false);
    e.trabajo.notify_all();
    esperarFin(e, l);
    for (std::size_t i = 0; i < hilos_.size(); ++i) {
        if (e.terminado[i]) {
            l.unlock();
            hilos_[i].join();
            l.lock();
        } else {
            // Blocked in the kernel (a read of a share that does not answer): it holds its
            // own share of the state and ends on its own if the read ever returns.
            hilos_[i].detach();
        }
    }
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
    estado_->pasoCerrado.store(true, std::memory_order_seq_cst);
}

void Adelanto::abrirPaso() noexcept
{
    estado_->pasoCerrado.store(false, std::memory_order_release);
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
    e.trabajo.notify_all();
}

void Adelanto::vaciarConsumidos()
{
    if (consumidos_.empty() && dejadas_.empty())
        return;
    const bool grandes = bytesDejados_ >= bytesPorDevolucion;
    {
        Estado &e = *estado_;
        std::lock_guard l(e.m);
        e.despertarTrabajadores(devolverConsumidos());
    }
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
            padre->hijas[c].reset();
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
    ArchivoAdelantado *a = carpeta.tomados[k].load(std::memory_order_acquire);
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
    Estado &e = *estado_;
    // Under one turn of the lock: a worker woken by the places handed back must not take
    // a file of this folder in between.
    std::lock_guard l(e.m);
    devolverConsumidos();
    e.cola.purgarArchivos(carpeta);
    carpeta.siguienteSetup = carpeta.setup.size();
    for (auto &a : carpeta.escaneos)
        a.reset();
    e.despertarTrabajadores();
}

} // namespace util::detalle
