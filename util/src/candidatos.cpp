// SPDX-License-Identifier: MIT
#include "util/candidatos.h"

#include "util/mayusculas.h"

#include "plataforma/error.h"
#include "plataforma/fso.h"
#include "plataforma/lectorBytes.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <set>
#include <thread>

namespace util {

namespace {

// How many items (a folder's listing, a setup file's reading) each worker may leave done
// ahead of the collector: enough that no worker waits for it in an ordinary tree.
constexpr std::size_t limitePorHilo = 256;

// Where an item stands in the walk: its folder's place, then the index of the file, or of
// the subfolder after all the files. Compared as a sequence, it gives the walk's order.
using Clave = std::vector<std::uint32_t>;

// A setup file of the walk and what its reading found.
struct Elemento
{
    std::string ruta;
    bool leido = false; // under the work's lock
    std::vector<std::vector<Candidato>> candidatos; // per device
    std::vector<std::string> avisos;
};

// A folder of the walk: its setup files and subfolders as its listing found them, in the
// listing's order. Filled once by the worker that lists it, before any task about its
// contents exists, and never resized after: the tasks then write into their own element.
struct Nodo
{
    Nodo(plataforma::Folder c, Clave k)
        : carpeta(std::move(c))
        , clave(std::move(k))
    { }
    plataforma::Folder carpeta;
    Clave clave;
    bool listado = false; // under the work's lock
    std::optional<std::string> error; // the listing failed
    std::vector<Elemento> archivos;
    std::vector<std::unique_ptr<Nodo>> hijas;
};

std::string textoError(const std::exception &e)
{
    const auto error = plataforma::errorDesdeExcepcion(e);
    return "error " + std::to_string(error.numero()) + ": " + error.descripcion();
}

// One piece of work: list a folder, or read one of its setup files.
struct Tarea
{
    Clave clave;
    Nodo *nodo;
    std::size_t archivo; // with leer
    bool leer;
};

struct Despues
{
    bool operator()(const Tarea &a, const Tarea &b) const { return a.clave > b.clave; }
};

// The work shared by the workers and the thread that collects it in the walk's order.
// Folders are listed by the workers too, so that no one thread walks the tree for the
// others; a worker always takes the first task in the walk's order, and no more than
// `limite` items wait done ahead of the collector, so memory stays bounded whatever the
// tree. The item the collector waits for is always the first task queued, and is taken
// whatever the bound.
class Trabajo
{
public:
    Trabajo(Tarea primera, std::size_t limite)
        : limite_(limite)
    {
        cola_.push(std::move(primera));
    }

    // The next task for a worker; none once the collector has said the work is over.
    std::optional<Tarea> siguiente()
    {
        std::unique_lock cerrojo(mutex_);
        for (;;) {
            if (terminado_)
                return std::nullopt;
            if (!cola_.empty()
                && (hechos_ < limite_ || (esperada_ && cola_.top().clave == *esperada_))) {
                Tarea t = cola_.top();
                cola_.pop();
                return t;
            }
            ++esperando_;
            hayTarea_.wait(cerrojo);
            --esperando_;
        }
    }

    // The task taken is done, and gave `nuevas`.
    void hecha(const Tarea &t, std::vector<Tarea> &nuevas)
    {
        std::size_t despertar = 0;
        {
            const std::lock_guard cerrojo(mutex_);
            for (Tarea &n : nuevas)
                cola_.push(std::move(n));
            if (t.leer)
                t.nodo->archivos[t.archivo].leido = true;
            else
                t.nodo->listado = true;
            ++hechos_;
            despertar = std::min(esperando_, nuevas.size());
        }
        nuevas.clear();
        // Only as many workers as there are new tasks: waking them all for every folder
        // costs more than the folder.
        for (std::size_t i = 0; i < despertar; ++i)
            hayTarea_.notify_one();
        hayResultado_.notify_one();
    }

    // Waits until the item at `clave` is done (`listo` tells, under the lock), then counts
    // it as collected.
    template <typename Listo> void esperar(const Clave &clave, Listo listo)
    {
        std::unique_lock cerrojo(mutex_);
        if (!listo()) {
            esperada_ = &clave;
            hayTarea_.notify_all();
            hayResultado_.wait(cerrojo, listo);
            esperada_ = nullptr;
        }
        const bool liberaSitio = hechos_-- == limite_ && esperando_ > 0;
        cerrojo.unlock();
        if (liberaSitio)
            hayTarea_.notify_one();
    }

    // Every item is collected: the workers may go.
    void terminar()
    {
        {
            const std::lock_guard cerrojo(mutex_);
            terminado_ = true;
        }
        hayTarea_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable hayTarea_, hayResultado_;
    std::priority_queue<Tarea, std::vector<Tarea>, Despues> cola_;
    const std::size_t limite_;
    std::size_t hechos_ = 0; // done and not yet collected
    std::size_t esperando_ = 0; // workers asleep in siguiente()
    const Clave *esperada_ = nullptr;
    bool terminado_ = false;
};

// Lists the node's folder: its setup files (extension .inf in any case) and, when
// `subcarpetas`, its subfolders; a task for each.
void listar(Nodo &nodo, bool subcarpetas, std::vector<Tarea> &nuevas)
{
    const plataforma::FileSystemObject fso;
    plataforma::Folder::Contenido contenido;
    try {
        contenido = nodo.carpeta.Leer();
    } catch (const std::exception &e) {
        nodo.error = textoError(e);
        return;
    }
    for (const plataforma::File &f : contenido.archivos)
        if (mayusculas(fso.GetExtensionName(f.Path())) == "INF")
            nodo.archivos.push_back({f.Path(), false, {}, {}});
    const auto clave = [&](std::size_t i) {
        Clave k = nodo.clave;
        k.push_back(static_cast<std::uint32_t>(i));
        return k;
    };
    if (subcarpetas)
        for (std::size_t j = 0; j < contenido.subcarpetas.size(); ++j)
            nodo.hijas.push_back(std::make_unique<Nodo>(
                std::move(contenido.subcarpetas[j]), clave(nodo.archivos.size() + j)));
    for (std::size_t i = 0; i < nodo.archivos.size(); ++i)
        nuevas.push_back({clave(i), &nodo, i, true});
    for (auto &h : nodo.hijas)
        nuevas.push_back({h->clave, h.get(), 0, false});
}

// What one worker needs, shared read-only by all of them.
struct Busqueda
{
    const std::vector<IdsDispositivo> &dispositivos;
    const Objetivo &objetivo;
    PrefiltroIds prefiltro;
    const PodarCandidatos &podar;
};

// Whether the whole file's bytes hold one of the IDs as a whole token, decoded as a setup
// file is.
bool confirmado(std::string_view bytes, const PrefiltroIds &prefiltro)
{
    return prefiltro.tieneToken(textoInf(bytes), true, true);
}

// Fills `tramo` from `archivo` after its first `lleno` bytes; whether the file ended.
bool rellenar(plataforma::LectorBytes &archivo, std::string &tramo, std::size_t &lleno)
{
    while (lleno < tramo.size()) {
        const std::size_t n = archivo.leer(tramo.data() + lleno, tramo.size() - lleno);
        if (n == 0)
            return true;
        lleno += n;
    }
    return false;
}

// The bytes of the file when they hold one of the IDs as a whole token; none otherwise.
// Reads a piece at a time and looks at each piece in place, so that a file that holds none
// is never copied and a large one takes no more memory than a piece.
std::optional<std::string> bytesCandidatos(
    const std::string &ruta, const PrefiltroIds &prefiltro, std::string &tramo)
{
    plataforma::LectorBytes archivo(ruta);
    tramo.resize(tamTramoCandidatos);
    std::size_t lleno = 0;
    bool fin = rellenar(archivo, tramo, lleno);
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(tramo[i]); };
    const bool utf16
        = lleno >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF));
    // Each later piece starts with the end of the one before, so that an ID across two
    // pieces is seen whole in one.
    const std::size_t solape = std::min(prefiltro.solape(), tramo.size() / 2);
    for (bool primero = true;; primero = false) {
        const std::string_view pieza(tramo.data(), lleno);
        // UTF-16 is decoded only once its bytes may hold an ID.
        const bool tal = utf16 ? prefiltro.puedeContener(pieza, true)
                               : prefiltro.tieneToken(pieza, primero, fin);
        if (tal) {
            if (primero && fin)
                return utf16 && !confirmado(pieza, prefiltro) ? std::nullopt
                                                              : std::optional<std::string>(pieza);
            std::string todo = archivo.todo();
            if (!confirmado(todo, prefiltro))
                return std::nullopt;
            return todo;
        }
        if (fin)
            return std::nullopt;
        const std::size_t guardado = std::min(solape, lleno) & ~std::size_t {1};
        std::copy(tramo.begin() + static_cast<std::ptrdiff_t>(lleno - guardado),
            tramo.begin() + static_cast<std::ptrdiff_t>(lleno), tramo.begin());
        lleno = guardado;
        fin = rellenar(archivo, tramo, lleno);
    }
}

void leerElemento(Elemento &e, const Busqueda &b, std::string &tramo)
{
    e.candidatos.resize(b.dispositivos.size());
    std::optional<std::string> bytes;
    try {
        bytes = bytesCandidatos(e.ruta, b.prefiltro, tramo);
    } catch (const std::exception &ex) {
        e.avisos.push_back(textoError(ex));
        return;
    }
    if (!bytes)
        return;
    ArchivoInf inf = leerInf(*bytes);
    bytes.reset();
    std::set<std::string> vistos;
    for (std::string &a : inf.avisos)
        if (vistos.insert(a).second)
            e.avisos.push_back(std::move(a));
    for (std::size_t d = 0; d < b.dispositivos.size(); ++d) {
        std::vector<std::string> avisos;
        e.candidatos[d] = candidatosInf(inf, b.dispositivos[d], b.objetivo, avisos);
        if (b.podar)
            b.podar(e.candidatos[d]);
        for (std::string &a : avisos)
            if (vistos.insert(a).second)
                e.avisos.push_back(std::move(a));
    }
}

std::vector<std::string> todosLosIds(const std::vector<IdsDispositivo> &dispositivos)
{
    std::vector<std::string> ids;
    for (const IdsDispositivo &d : dispositivos) {
        ids.insert(ids.end(), d.hardware.begin(), d.hardware.end());
        ids.insert(ids.end(), d.compatibles.begin(), d.compatibles.end());
    }
    return ids;
}

} // namespace

std::vector<std::vector<Candidato>> buscarCandidatos(const std::string &carpeta,
    bool incluirSubdirs, const std::vector<IdsDispositivo> &dispositivos, const Objetivo &objetivo,
    unsigned hilos, const AvisoCandidatos &aviso)
{
    return *buscarCandidatos(carpeta, incluirSubdirs, dispositivos, objetivo, hilos, aviso, {});
}

std::optional<std::vector<std::vector<Candidato>>> buscarCandidatos(const std::string &carpeta,
    bool incluirSubdirs, const std::vector<IdsDispositivo> &dispositivos, const Objetivo &objetivo,
    unsigned hilos, const AvisoCandidatos &aviso, const SeguirCandidatos &seguir)
{
    std::vector<std::vector<Candidato>> resultado(dispositivos.size());
    if (!recorrerCandidatos(carpeta, incluirSubdirs, dispositivos, objetivo, hilos, aviso, seguir,
            [&](std::size_t d, Candidato &&c) { resultado[d].push_back(std::move(c)); }))
        return std::nullopt;
    for (auto &candidatos : resultado)
        ordenarCandidatos(candidatos);
    return resultado;
}

bool recorrerCandidatos(const std::string &carpeta, bool incluirSubdirs,
    const std::vector<IdsDispositivo> &dispositivos, const Objetivo &objetivo, unsigned hilos,
    const AvisoCandidatos &aviso, const SeguirCandidatos &seguir, const RecibirCandidato &recibir,
    const PodarCandidatos &podar)
{
    const plataforma::FileSystemObject fso;
    const plataforma::Folder raiz = fso.GetFolder(carpeta);

    const Busqueda busqueda {
        dispositivos, objetivo, PrefiltroIds(todosLosIds(dispositivos)), podar};

    Nodo arbol(raiz, {});
    Trabajo trabajo({{}, &arbol, 0, false}, std::max(hilos, 1u) * limitePorHilo);
    {
        std::vector<std::jthread> trabajadores;
        for (unsigned i = 0; i < std::max(hilos, 1u); ++i)
            trabajadores.emplace_back([&] {
                std::string tramo;
                std::vector<Tarea> nuevas;
                while (const auto t = trabajo.siguiente()) {
                    if (t->leer)
                        leerElemento(t->nodo->archivos[t->archivo], busqueda, tramo);
                    else
                        listar(*t->nodo, t->nodo != &arbol || incluirSubdirs, nuevas);
                    trabajo.hecha(*t, nuevas);
                }
            });

        // The walk's order: a folder's own files, then each subfolder in turn; each item
        // let go once it is collected.
        std::size_t orden = 0;
        Clave claveArchivo;
        bool parado = false;
        const auto sigue = [&](const std::string &ruta) {
            parado = parado || (seguir && !seguir(ruta));
            return !parado;
        };
        const auto recoger = [&](auto &&recoger, Nodo &nodo) -> void {
            if (!sigue(nodo.carpeta.Path()))
                return;
            trabajo.esperar(nodo.clave, [&] { return nodo.listado; });
            if (nodo.error) {
                aviso(nodo.carpeta.Path(), *nodo.error);
                return;
            }
            for (std::size_t i = 0; i < nodo.archivos.size(); ++i) {
                Elemento &e = nodo.archivos[i];
                if (!sigue(e.ruta))
                    return;
                claveArchivo = nodo.clave;
                claveArchivo.push_back(static_cast<std::uint32_t>(i));
                trabajo.esperar(claveArchivo, [&] { return e.leido; });
                for (const std::string &a : e.avisos)
                    aviso(e.ruta, a);
                for (std::size_t d = 0; d < e.candidatos.size(); ++d)
                    for (Candidato &c : e.candidatos[d]) {
                        c.ruta = e.ruta;
                        c.orden = orden;
                        recibir(d, std::move(c));
                    }
                ++orden;
                e = Elemento {};
            }
            for (auto &h : nodo.hijas) {
                recoger(recoger, *h);
                // A walk ended early leaves the folder to the workers still in it.
                if (parado)
                    return;
                h.reset();
            }
        };
        try {
            recoger(recoger, arbol);
        } catch (...) {
            trabajo.terminar();
            throw;
        }
        trabajo.terminar();
        return !parado;
    }
}

} // namespace util
