// SPDX-License-Identifier: MIT
#include "util/paquetes.h"

#include "util/cargaInstalador.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/cabMspack.h"
#include "plataforma/descriptor.h"
#include "plataforma/flujoCab.h"
#include "plataforma/fso.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

#include <unistd.h>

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

// A file of a cabinet that libmspack decodes, as a file's bytes.
class FuenteCab final : public FuenteEscaneo
{
public:
    FuenteCab(plataforma::FlujoCab &flujo, std::string nombre)
        : origen_(flujo)
        , nombre_(std::move(nombre))
    { }
    std::unique_ptr<plataforma::ArchivoTexto> abrir() const override
    {
        return std::make_unique<plataforma::ArchivoTexto>(origen_, nombre_);
    }

private:
    mutable plataforma::FlujoCab::Origen origen_;
    std::string nombre_;
};

// The cabinet at `ruta` read again through libmspack, which goes on past a damaged folder
// and reads methods libarchive does not: none when libmspack cannot read it either.
std::optional<PaqueteLeido> leerCabMspack(const std::string &ruta, std::uint64_t desde,
    const std::string &buscada, const PatronBuscado &patron, const std::function<bool()> &parar)
{
    plataforma::LectorCab::Origen origen;
    origen.desde = desde;
    try {
        origen.archivo = plataforma::abrirArchivoRegular(ruta);
    } catch (const plataforma::ErrorEjecucion &) {
        return std::nullopt;
    }
    plataforma::LectorCab lector(std::move(origen), false, parar);
    if (lector.fallo() != plataforma::FalloCab::ninguno)
        return std::nullopt;

    const plataforma::FileSystemObject fso;
    Nodo raiz;
    // The setup files, in stored order: where each goes and under which name.
    std::vector<std::size_t> quiero;
    std::vector<std::pair<Nodo *, std::string>> destinos;
    for (std::size_t i = 0; i < lector.archivos().size(); ++i) {
        const auto partes = partesNombre(lector.archivos()[i].nombre);
        if (partes.empty() || partes.size() - 1 > maxNiveles)
            continue;
        Nodo *n = &raiz;
        for (std::size_t k = 0; k + 1 < partes.size(); ++k)
            n = &n->hija(partes[k]);
        if (mayusculas(fso.GetExtensionName(std::string(partes.back()))) == buscada) {
            quiero.push_back(i);
            destinos.emplace_back(n, std::string(partes.back()));
        }
    }

    PaqueteLeido leido;
    plataforma::FlujoCab flujo(lector, quiero);
    for (std::size_t k = 0; k < quiero.size(); ++k) {
        std::string guardado = lector.archivos()[quiero[k]].nombre;
        std::replace(guardado.begin(), guardado.end(), '\\', '/');
        ArchivoEnPaquete archivo;
        archivo.nombre = destinos[k].second;
        FuenteCab fuente(flujo, guardado);
        ReceptorPaquete receptor(archivo, parar);
        archivo.escaneo = escanearArchivo(fuente, patron, true, receptor);
        const plataforma::FalloCab fallo = flujo.terminarArchivo();
        if (archivo.escaneo.abandonado || fallo == plataforma::FalloCab::parado) {
            leido.abandonado = true;
            return leido;
        }
        archivo.escaneo.error.reset();
        destinos[k].first->archivos.push_back(std::move(archivo));
        std::string motivo;
        if (fallo == plataforma::FalloCab::truncado)
            motivo = "el archivo está truncado";
        else if (fallo != plataforma::FalloCab::ninguno)
            motivo = "datos dañados en " + guardado;
        if (!motivo.empty()
            && std::find(leido.fallos.begin(), leido.fallos.end(), motivo) == leido.fallos.end())
            leido.fallos.push_back(motivo);
    }
    leido.raiz = ordenar(raiz);
    return leido;
}

} // namespace

namespace {

// One message for each thing wrong: every encrypted entry of a zip says the same.
void anotar(PaqueteLeido &leido, const std::string &motivo)
{
    if (std::find(leido.fallos.begin(), leido.fallos.end(), motivo) == leido.fallos.end())
        leido.fallos.push_back(motivo);
}

// The entries of the open pack `lector`, in stored order, into `leido`: true when a fault
// ended the reading before the pack's end.
bool recorrerEntradas(LectorPaquete &lector, const std::string &buscada,
    const PatronBuscado &patron, const std::function<bool()> &parar, PaqueteLeido &leido)
{
    const plataforma::FileSystemObject fso;
    Nodo raiz;
    bool cortado = false;
    for (Paso paso = Paso::seguir; paso == Paso::seguir;) {
        if (parar()) {
            leido.abandonado = true;
            return false;
        }
        std::optional<LectorPaquete::Entrada> entrada;
        try {
            entrada = lector.siguiente();
        } catch (const FalloPaquete &f) {
            anotar(leido, f.motivo());
            cortado = true;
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
        paso = leerDatos(lector, entrada->nombre, carpeta, nombre, patron, parar, fallo);
        if (fallo)
            anotar(leido, fallo->motivo());
        if (paso == Paso::abandonar) {
            leido.abandonado = true;
            return false;
        }
        cortado = paso == Paso::terminar;
    }
    leido.raiz = ordenar(raiz);
    return cortado;
}

// The pack of `formato` that begins `desde` bytes into `ruta`, read whole. None when it
// cannot be opened as one, and then why in `motivo`.
std::optional<PaqueteLeido> leerDesde(const std::string &ruta, plataforma::FormatoPaquete formato,
    std::uint64_t desde, const std::string &buscada, const PatronBuscado &patron,
    const std::function<bool()> &parar, std::string &motivo)
{
    // A cabinet libarchive gives up on is read again through libmspack, from its start.
    const auto otraVez = [&]() -> std::optional<PaqueteLeido> {
        if (formato != plataforma::FormatoPaquete::cab)
            return std::nullopt;
        return leerCabMspack(ruta, desde, buscada, patron, parar);
    };
    PaqueteLeido leido;
    std::optional<LectorPaquete> lector;
    try {
        lector.emplace(ruta, formato, desde);
    } catch (const FalloPaquete &f) {
        if (auto deNuevo = otraVez())
            return deNuevo;
        motivo = f.motivo();
        return std::nullopt;
    } catch (const plataforma::ErrorEjecucion &e) {
        leido.errorAbrir = e;
        return leido;
    }
    if (recorrerEntradas(*lector, buscada, patron, parar, leido)) {
        lector.reset();
        if (auto deNuevo = otraVez())
            return deNuevo;
    }
    return leido;
}

// What a self-extracting program carries: the zip it ends with, or else the first 7z or
// cab found in it that opens. A program that carries none is marked as such, without a
// fault.
PaqueteLeido leerInstalador(const std::string &ruta, const std::string &buscada,
    const PatronBuscado &patron, const std::function<bool()> &parar)
{
    PaqueteLeido leido;
    std::string motivo;
    if (auto zip = leerDesde(
            ruta, plataforma::FormatoPaquete::instalador, 0, buscada, patron, parar, motivo))
        return std::move(*zip);
    plataforma::Descriptor fd;
    try {
        fd = plataforma::abrirArchivoRegular(ruta);
    } catch (const plataforma::ErrorEjecucion &e) {
        leido.errorAbrir = e;
        return leido;
    }
    constexpr std::size_t trozo = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(trozo);
    BuscadorCargas buscador;
    for (off_t en = 0;;) {
        if (parar()) {
            leido.abandonado = true;
            return leido;
        }
        const ssize_t n = ::pread(fd.fd(), buffer.get(), trozo, en);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        en += n;
        for (const Carga &c : buscador.mirar({buffer.get(), static_cast<std::size_t>(n)})) {
            const auto formato = c.tipo == TipoCarga::sieteZip
                ? plataforma::FormatoPaquete::sieteZip
                : plataforma::FormatoPaquete::cab;
            if (auto dentro = leerDesde(ruta, formato, c.desde, buscada, patron, parar, motivo))
                return std::move(*dentro);
        }
    }
    leido.sinCarga = true;
    return leido;
}

} // namespace

PaqueteLeido leerPaquete(const std::string &ruta, plataforma::FormatoPaquete formato,
    const std::string &extension, const PatronBuscado &patron, const std::function<bool()> &parar)
{
    const std::string buscada = mayusculas(extension);
    if (formato == plataforma::FormatoPaquete::instalador)
        return leerInstalador(ruta, buscada, patron, parar);
    std::string motivo;
    if (auto leido = leerDesde(ruta, formato, 0, buscada, patron, parar, motivo))
        return std::move(*leido);
    PaqueteLeido sinAbrir;
    sinAbrir.fallos.push_back(motivo);
    return sinAbrir;
}

} // namespace util
