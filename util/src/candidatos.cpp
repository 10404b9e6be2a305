// SPDX-License-Identifier: MIT
#include "util/candidatos.h"

#include "util/mayusculas.h"

#include "plataforma/error.h"
#include "plataforma/fso.h"
#include "plataforma/lectorBytes.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace util {

namespace {

// One step of the walk: a setup file to read, or a folder that could not be listed.
struct Elemento
{
    std::string ruta;
    std::optional<std::string> error; // set by the walk: a folder's listing failed
    // Set by the worker that read the file.
    std::vector<std::vector<Candidato>> candidatos;
    std::vector<std::string> avisos;
};

std::string textoError(const std::exception &e)
{
    const auto error = plataforma::errorDesdeExcepcion(e);
    return "error " + std::to_string(error.numero()) + ": " + error.descripcion();
}

// The setup files of the walk, handed to the workers as the walk lists them. The walk
// only appends; a worker takes the next element not yet taken and fills it in, and no one
// else touches that element until every worker is done.
class Cola
{
public:
    void agregar(Elemento e)
    {
        {
            const std::lock_guard cerrojo(mutex_);
            elementos_.push_back(std::move(e));
        }
        hay_.notify_one();
    }

    void cerrar()
    {
        {
            const std::lock_guard cerrojo(mutex_);
            cerrada_ = true;
        }
        hay_.notify_all();
    }

    // The next element to read; nullptr once the walk is over and all are taken.
    Elemento *siguiente()
    {
        std::unique_lock cerrojo(mutex_);
        for (;;) {
            while (tomados_ < elementos_.size() && elementos_[tomados_].error)
                ++tomados_;
            if (tomados_ < elementos_.size())
                return &elementos_[tomados_++];
            if (cerrada_)
                return nullptr;
            hay_.wait(cerrojo);
        }
    }

    // Everything, once the workers are joined.
    std::deque<Elemento> &elementos() noexcept { return elementos_; }

private:
    std::mutex mutex_;
    std::condition_variable hay_;
    std::deque<Elemento> elementos_; // references stay valid as it grows
    std::size_t tomados_ = 0;
    bool cerrada_ = false;
};

// The same order as the search: a folder's own files, then each subfolder in turn.
void recorrer(const plataforma::Folder &carpeta, bool subcarpetas, Cola &cola)
{
    const plataforma::FileSystemObject fso;
    plataforma::Folder::Contenido contenido;
    try {
        contenido = carpeta.Leer();
    } catch (const std::exception &e) {
        cola.agregar({carpeta.Path(), textoError(e), {}, {}});
        return;
    }
    for (const plataforma::File &f : contenido.archivos)
        if (mayusculas(fso.GetExtensionName(f.Path())) == "INF")
            cola.agregar({f.Path(), std::nullopt, {}, {}});
    if (!subcarpetas)
        return;
    for (const plataforma::Folder &c : contenido.subcarpetas)
        recorrer(c, true, cola);
}

// What one worker needs, shared read-only by all of them.
struct Busqueda
{
    const std::vector<IdsDispositivo> &dispositivos;
    const Objetivo &objetivo;
    PrefiltroIds prefiltro;
    std::vector<std::vector<Patron>> patrones; // per device, its IDs
};

// The bytes of the file when they may hold one of the IDs; none otherwise. Reads a piece
// at a time, so a large file that holds none takes no more memory than a piece.
std::optional<std::string> bytesCandidatos(
    const std::string &ruta, const PrefiltroIds &prefiltro, std::string &tramo)
{
    plataforma::LectorBytes archivo(ruta);
    tramo.resize(tamTramoCandidatos);
    std::size_t lleno = 0;
    bool fin = false;
    while (lleno < tramo.size()) {
        const std::size_t n = archivo.leer(tramo.data() + lleno, tramo.size() - lleno);
        if (n == 0) {
            fin = true;
            break;
        }
        lleno += n;
    }
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(tramo[i]); };
    const bool utf16
        = lleno >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF));
    if (fin) {
        if (!prefiltro.puedeContener(std::string_view(tramo).substr(0, lleno), utf16))
            return std::nullopt;
        return tramo.substr(0, lleno);
    }
    // A long file: each piece with the end of the one before, so that an ID across two
    // pieces is seen whole.
    const std::size_t solape = std::min(prefiltro.solape(), tramo.size() / 2);
    for (;;) {
        if (prefiltro.puedeContener(std::string_view(tramo).substr(0, lleno), utf16))
            return archivo.todo();
        if (fin)
            return std::nullopt;
        const std::size_t guardado = std::min(solape, lleno) & ~std::size_t {1};
        std::copy(tramo.begin() + static_cast<std::ptrdiff_t>(lleno - guardado),
            tramo.begin() + static_cast<std::ptrdiff_t>(lleno), tramo.begin());
        lleno = guardado;
        while (lleno < tramo.size()) {
            const std::size_t n = archivo.leer(tramo.data() + lleno, tramo.size() - lleno);
            if (n == 0) {
                fin = true;
                break;
            }
            lleno += n;
        }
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
    const std::string texto = textoInf(*bytes);
    std::optional<ArchivoInf> inf;
    std::set<std::string> vistos;
    for (std::size_t d = 0; d < b.dispositivos.size(); ++d) {
        const auto &patrones = b.patrones[d];
        if (std::none_of(patrones.begin(), patrones.end(),
                [&](const Patron &p) { return contieneId(texto, p); }))
            continue;
        if (!inf) {
            inf = leerInf(*bytes);
            for (std::string &a : inf->avisos)
                if (vistos.insert(a).second)
                    e.avisos.push_back(std::move(a));
        }
        std::vector<std::string> avisos;
        e.candidatos[d] = candidatosInf(*inf, b.dispositivos[d], b.objetivo, avisos);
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
    const plataforma::FileSystemObject fso;
    const plataforma::Folder raiz = fso.GetFolder(carpeta);

    Busqueda busqueda {dispositivos, objetivo, PrefiltroIds(todosLosIds(dispositivos)), {}};
    for (const IdsDispositivo &d : dispositivos) {
        auto &p = busqueda.patrones.emplace_back();
        for (const auto *lista : {&d.hardware, &d.compatibles})
            for (const std::string &id : *lista)
                p.emplace_back(id);
    }

    Cola cola;
    {
        std::vector<std::jthread> trabajadores;
        for (unsigned i = 0; i < std::max(hilos, 1u); ++i)
            trabajadores.emplace_back([&cola, &busqueda] {
                std::string tramo;
                while (Elemento *e = cola.siguiente())
                    leerElemento(*e, busqueda, tramo);
            });
        try {
            recorrer(raiz, incluirSubdirs, cola);
        } catch (...) {
            cola.cerrar();
            throw;
        }
        cola.cerrar();
    }

    std::vector<std::vector<Candidato>> resultado(dispositivos.size());
    std::size_t orden = 0;
    for (Elemento &e : cola.elementos()) {
        if (e.error) {
            aviso(e.ruta, *e.error);
            continue;
        }
        for (const std::string &a : e.avisos)
            aviso(e.ruta, a);
        for (std::size_t d = 0; d < e.candidatos.size(); ++d)
            for (Candidato &c : e.candidatos[d]) {
                c.ruta = e.ruta;
                c.orden = orden;
                resultado[d].push_back(std::move(c));
            }
        ++orden;
    }
    for (auto &candidatos : resultado)
        ordenarCandidatos(candidatos);
    return resultado;
}

} // namespace util
