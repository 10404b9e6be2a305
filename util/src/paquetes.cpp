// SPDX-License-Identifier: MIT
#include "util/paquetes.h"

#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/fso.h"

#include <algorithm>
#include <map>
#include <memory>

namespace util {

namespace {

using plataforma::FalloPaquete;
using plataforma::LectorPaquete;

// Folders deeper than this inside a pack are passed over: a path on disk holds no more
// (4,095 bytes), and the window's thread walks each level with a call of its own.
constexpr std::size_t maxNiveles = 2048;

// A folder while the pack is read: its subfolders found by name.
struct Nodo
{
    std::string nombre;
    std::vector<ArchivoEnPaquete> archivos;
    std::vector<std::unique_ptr<Nodo>> hijas;
    std::map<std::string, Nodo *, std::less<>> porNombre;

    Nodo &hija(std::string_view n)
    {
        const auto it = porNombre.find(n);
        if (it != porNombre.end())
            return *it->second;
        auto nueva = std::make_unique<Nodo>();
        nueva->nombre = std::string(n);
        Nodo &r = *nueva;
        porNombre.emplace(r.nombre, &r);
        hijas.push_back(std::move(nueva));
        return r;
    }
};

// The tree as the walk replays it, sorted as a folder on disk is listed.
CarpetaEnPaquete ordenar(Nodo &n)
{
    CarpetaEnPaquete c;
    c.nombre = std::move(n.nombre);
    c.archivos = std::move(n.archivos);
    std::stable_sort(c.archivos.begin(), c.archivos.end(),
        [](const ArchivoEnPaquete &a, const ArchivoEnPaquete &b) {
            return plataforma::antesEnListado(a.nombre, b.nombre);
        });
    std::stable_sort(n.hijas.begin(), n.hijas.end(),
        [](const std::unique_ptr<Nodo> &a, const std::unique_ptr<Nodo> &b) {
            return plataforma::antesEnListado(a->nombre, b->nombre);
        });
    c.subcarpetas.reserve(n.hijas.size());
    for (auto &h : n.hijas)
        c.subcarpetas.push_back(ordenar(*h));
    return c;
}

// An entry's data as a file's bytes; a fault of the pack is kept here and read as an
// error of the file, which ends its scan.
class FuenteEntrada final : public FuenteEscaneo
{
public:
    FuenteEntrada(LectorPaquete &lector, std::string nombre)
        : origen_(lector, nombre, fallo_)
        , nombre_(std::move(nombre))
    { }

    std::unique_ptr<plataforma::ArchivoTexto> abrir() const override
    {
        return std::make_unique<plataforma::ArchivoTexto>(origen_, nombre_);
    }

    const std::optional<FalloPaquete> &fallo() const noexcept { return fallo_; }

private:
    class Origen final : public plataforma::OrigenBytes
    {
    public:
        Origen(LectorPaquete &lector, const std::string &nombre, std::optional<FalloPaquete> &fallo)
            : lector_(lector)
            , nombre_(nombre)
            , fallo_(fallo)
        { }
        std::size_t leer(char *destino, std::size_t maximo) override
        {
            try {
                return lector_.leer(destino, maximo);
            } catch (const FalloPaquete &f) {
                fallo_ = f;
                throw plataforma::errorNumero(plataforma::errEntradaSalida, nombre_);
            }
        }

    private:
        LectorPaquete &lector_;
        std::string nombre_;
        std::optional<FalloPaquete> &fallo_;
    };

    std::optional<FalloPaquete> fallo_;
    mutable Origen origen_;
    std::string nombre_;
};

class ReceptorPaquete final : public ReceptorEscaneo
{
public:
    ReceptorPaquete(ArchivoEnPaquete &archivo, const std::function<bool()> &parar)
        : archivo_(archivo)
        , parar_(parar)
    { }
    void bombear(std::size_t veces) override { archivo_.bombeos += veces; }
    bool abandonar() override { return parar_(); }

private:
    ArchivoEnPaquete &archivo_;
    const std::function<bool()> &parar_;
};

} // namespace

std::vector<std::string_view> partesNombre(std::string_view nombre)
{
    std::vector<std::string_view> partes;
    std::size_t i = 0;
    while (i <= nombre.size()) {
        std::size_t j = nombre.find_first_of("/\\", i);
        if (j == std::string_view::npos)
            j = nombre.size();
        const std::string_view parte = nombre.substr(i, j - i);
        if (!parte.empty() && parte != ".")
            partes.push_back(parte);
        i = j + 1;
    }
    return partes;
}

std::string mensajeFallo(const std::string &ruta, const std::string &motivo)
{
    return "No se pudo leer " + ruta + ": " + motivo;
}

namespace {

// How reading a pack goes on after one entry.
enum class Paso { seguir, terminar, abandonar };

// The data of the current entry: scanned into `carpeta` as the setup file `nombre` when
// `carpeta` is given, else passed over. A fault is kept in `fallo`; a fatal one ends the
// pack.
Paso leerDatos(LectorPaquete &lector, const std::string &nombreGuardado, Nodo *carpeta,
    const std::string &nombre, const PatronBuscado &patron, const std::function<bool()> &parar,
    std::optional<FalloPaquete> &fallo)
{
    try {
        if (!carpeta)
            return lector.pasar(parar) ? Paso::seguir : Paso::abandonar;
        ArchivoEnPaquete archivo;
        archivo.nombre = nombre;
        FuenteEntrada fuente(lector, nombreGuardado);
        ReceptorPaquete receptor(archivo, parar);
        archivo.escaneo = escanearArchivo(fuente, patron, true, receptor);
        if (archivo.escaneo.abandonado)
            return Paso::abandonar;
        // What the scan met is a fault of the pack, told as the pack's.
        archivo.escaneo.error.reset();
        carpeta->archivos.push_back(std::move(archivo));
        fallo = fuente.fallo();
    } catch (const FalloPaquete &f) {
        fallo = f;
    }
    return fallo && fallo->fatal() ? Paso::terminar : Paso::seguir;
}

} // namespace

PaqueteLeido leerPaquete(const std::string &ruta, plataforma::FormatoPaquete formato,
    const std::string &extension, const PatronBuscado &patron, const std::function<bool()> &parar)
{
    PaqueteLeido leido;
    // One message for each thing wrong: every encrypted entry of a zip says the same.
    const auto anotar = [&](const std::string &motivo) {
        if (std::find(leido.fallos.begin(), leido.fallos.end(), motivo) == leido.fallos.end())
            leido.fallos.push_back(motivo);
    };
    std::optional<LectorPaquete> lector;
    try {
        lector.emplace(ruta, formato);
    } catch (const FalloPaquete &f) {
        anotar(f.motivo());
        return leido;
    } catch (const plataforma::ErrorEjecucion &e) {
        leido.errorAbrir = e;
        return leido;
    }
    const std::string buscada = mayusculas(extension);
    const plataforma::FileSystemObject fso;
    Nodo raiz;
    for (Paso paso = Paso::seguir; paso == Paso::seguir;) {
        if (parar()) {
            leido.abandonado = true;
            return leido;
        }
        std::optional<LectorPaquete::Entrada> entrada;
        try {
            entrada = lector->siguiente();
        } catch (const FalloPaquete &f) {
            anotar(f.motivo());
            break;
        }
        if (!entrada)
            break;
        const auto partes = partesNombre(entrada->nombre);
        const std::size_t carpetas
            = partes.empty() || entrada->carpeta ? partes.size() : partes.size() - 1;
        Nodo *carpeta = nullptr;
        std::string nombre;
        if (carpetas <= maxNiveles) {
            Nodo *n = &raiz;
            for (std::size_t i = 0; i < carpetas; ++i)
                n = &n->hija(partes[i]);
            if (entrada->regular && !partes.empty()
                && mayusculas(fso.GetExtensionName(std::string(partes.back()))) == buscada) {
                carpeta = n;
                nombre = partes.back();
            }
        }
        if (!entrada->regular)
            continue;
        std::optional<FalloPaquete> fallo;
        paso = leerDatos(*lector, entrada->nombre, carpeta, nombre, patron, parar, fallo);
        if (fallo)
            anotar(fallo->motivo());
        if (paso == Paso::abandonar) {
            leido.abandonado = true;
            return leido;
        }
    }
    leido.raiz = ordenar(raiz);
    return leido;
}

} // namespace util
