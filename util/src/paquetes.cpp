// SPDX-License-Identifier: MIT
#include "util/paquetes.h"

#include "util/cargaInstalador.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "presupuesto.h"
#include "vigia.h"

#include "plataforma/cabMspack.h"
#include "plataforma/flujoCab.h"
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
    // Packs found in it, each already read as a folder of its own.
    std::vector<CarpetaEnPaquete> paquetes;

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
    std::stable_sort(n.paquetes.begin(), n.paquetes.end(),
        [](const CarpetaEnPaquete &a, const CarpetaEnPaquete &b) {
            return plataforma::antesEnListado(a.nombre, b.nombre);
        });
    // Packs among the folders in the listing's order, a folder first where names tie, as
    // on disk.
    c.subcarpetas.reserve(n.hijas.size() + n.paquetes.size());
    std::size_t i = 0, j = 0;
    while (i < n.hijas.size() || j < n.paquetes.size()) {
        if (i == n.hijas.size()
            || (j < n.paquetes.size()
                && plataforma::antesEnListado(n.paquetes[j].nombre, n.hijas[i]->nombre)))
            c.subcarpetas.push_back(std::move(n.paquetes[j++]));
        else
            c.subcarpetas.push_back(ordenar(*n.hijas[i++]));
    }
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

// Where a pack's bytes are: its file on disk (or what reads as one), or memory for one
// found inside another; `ruta` names it in the messages.
struct Ubicacion
{
    std::string ruta;
    std::shared_ptr<plataforma::FuenteBytes> fuente;
    std::shared_ptr<const std::string> memoria;
};

// What every level of one pack's reading shares.
struct Lectura
{
    const std::string &buscada;
    const PatronBuscado &patron;
    const std::function<bool()> &parar;
    unsigned profundidad;
    detalle::Presupuesto *presupuesto;
    detalle::Cuenta *cuenta;
    std::stop_token fin;
    detalle::Vigilada *vigilada;

    plataforma::Avance *avance() const noexcept { return vigilada ? &vigilada->avance : nullptr; }
};

// What a decoder of `formato` is taken to hold while it reads `ruta`: LZMA's dictionaries
// (7z, xz) run to hundreds of MiB, the others' windows to a few.
std::uint64_t estimacion(plataforma::FormatoPaquete formato, const std::string &ruta)
{
    const std::string extension = mayusculas(plataforma::FileSystemObject().GetExtensionName(ruta));
    if (formato == plataforma::FormatoPaquete::sieteZip
        || (formato == plataforma::FormatoPaquete::tar
            && (extension == "XZ" || extension == "TXZ")))
        return std::uint64_t {256} << 20;
    return std::uint64_t {16} << 20;
}

// Room in the budget for what reading at `nivel` needs, held while it lives: the outermost
// pack waits for it (none when the search ends first), one inside it is charged at once, as
// its reader holds room already.
std::optional<detalle::Presupuesto::Reserva> reservar(
    const Lectura &l, unsigned nivel, std::uint64_t bytes)
{
    if (nivel > 1)
        return l.presupuesto->cargar(bytes, l.cuenta);
    const detalle::Vigilada::Espera espera(l.vigilada);
    return l.presupuesto->reservar(bytes, l.fin, l.cuenta);
}

// Packs inside packs are read from memory up to this size.
constexpr std::uint64_t maximoAnidado = std::uint64_t {256} << 20;

// One message for each thing wrong: every encrypted entry of a zip says the same.
void anotar(PaqueteLeido &leido, const std::string &motivo)
{
    if (std::find(leido.fallos.begin(), leido.fallos.end(), motivo) == leido.fallos.end())
        leido.fallos.push_back(motivo);
}

PaqueteLeido leerEn(
    const Ubicacion &donde, plataforma::FormatoPaquete formato, unsigned nivel, const Lectura &l);

// The cabinet at `donde`, `desde` bytes in, read again through libmspack, which goes on
// past a damaged folder and reads methods libarchive does not: none when libmspack cannot
// read it either.
std::optional<PaqueteLeido> leerCabMspack(
    const Ubicacion &donde, std::uint64_t desde, const Lectura &l)
{
    plataforma::LectorCab::Origen origen;
    origen.desde = desde;
    if (donde.memoria)
        origen.memoria = *donde.memoria;
    else
        origen.archivo = donde.fuente;
    plataforma::LectorCab lector(std::move(origen), false, l.parar, l.avance());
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
        if (mayusculas(fso.GetExtensionName(std::string(partes.back()))) == l.buscada) {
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
        ReceptorPaquete receptor(archivo, l.parar);
        archivo.escaneo = escanearArchivo(fuente, l.patron, true, receptor);
        const plataforma::FalloCab fallo = flujo.terminarArchivo();
        if (archivo.escaneo.abandonado || fallo == plataforma::FalloCab::parado) {
            leido.abandonado = true;
            return leido;
        }
        archivo.escaneo.error.reset();
        destinos[k].first->archivos.push_back(std::move(archivo));
        if (fallo == plataforma::FalloCab::truncado)
            anotar(leido, "el archivo está truncado");
        else if (fallo != plataforma::FalloCab::ninguno)
            anotar(leido, "datos dañados en " + guardado);
    }
    leido.raiz = ordenar(raiz);
    return leido;
}

// The current entry of `lector`, a pack itself of `tamano` bytes when its pack says,
// read into memory and then as a pack of `formato` one level down, as the folder `nombre`.
// One larger than maximoAnidado is refused: at once when its size is stored, else once what
// was read passes it.
Paso leerAnidado(LectorPaquete &lector, const std::string &rutaAnidado, const std::string &nombre,
    std::optional<std::uint64_t> tamano, plataforma::FormatoPaquete formato, unsigned nivel,
    const Lectura &l, Nodo &carpeta, PaqueteLeido &leido, std::optional<FalloPaquete> &fallo)
{
    const auto rechazar = [&] {
        CarpetaEnPaquete grande;
        grande.nombre = nombre;
        grande.paquete = true;
        grande.fallos.push_back("paquete anidado de más de 256 MiB, no se abre");
        carpeta.paquetes.push_back(std::move(grande));
        return lector.pasar(l.parar) ? Paso::seguir : Paso::abandonar;
    };
    auto datos = std::make_shared<std::string>();
    try {
        if (tamano && *tamano > maximoAnidado)
            return rechazar();
        char bloque[64 * 1024];
        for (;;) {
            if (l.parar())
                return Paso::abandonar;
            const std::size_t n = lector.leer(bloque, sizeof bloque);
            if (n == 0)
                break;
            if (datos->size() + n > maximoAnidado) {
                datos.reset();
                return rechazar();
            }
            datos->append(bloque, n);
        }
    } catch (const FalloPaquete &f) {
        fallo = f;
        return f.fatal() ? Paso::terminar : Paso::seguir;
    }
    std::optional<detalle::Presupuesto::Reserva> reserva;
    if (l.presupuesto)
        reserva = l.presupuesto->cargar(datos->size(), l.cuenta);
    PaqueteLeido dentro = leerEn({rutaAnidado, nullptr, std::move(datos)}, formato, nivel, l);
    if (dentro.abandonado)
        return Paso::abandonar;
    leido.anidadosSinAbrir += dentro.anidadosSinAbrir;
    CarpetaEnPaquete c = std::move(dentro.raiz);
    c.nombre = nombre;
    c.paquete = true;
    c.fallos = std::move(dentro.fallos);
    c.sinCarga = dentro.sinCarga;
    carpeta.paquetes.push_back(std::move(c));
    return Paso::seguir;
}

// The entries of the open pack `lector` at `donde` (level `nivel` of packs) whose stored
// indices are from `desde` to before `hasta`, in stored order, into `raiz` and `leido`; the
// data of those before `desde` passed over. True when a fault ended the reading first.
bool recorrerRango(LectorPaquete &lector, const Ubicacion &donde, unsigned nivel, const Lectura &l,
    std::uint64_t desde, std::uint64_t hasta, Nodo &raiz, PaqueteLeido &leido)
{
    const plataforma::FileSystemObject fso;
    bool cortado = false;
    std::uint64_t indice = 0;
    for (Paso paso = Paso::seguir; paso == Paso::seguir; ++indice) {
        if (l.parar()) {
            leido.abandonado = true;
            return false;
        }
        if (indice >= hasta)
            break;
        std::optional<LectorPaquete::Entrada> entrada;
        try {
            // Only headers are read before the range.
            lector.lecturaCorta(indice + 1 < desde);
            entrada = lector.siguiente();
            if (entrada && indice < desde) {
                if (entrada->regular && !lector.pasar(l.parar)) {
                    leido.abandonado = true;
                    return false;
                }
                continue;
            }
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
        Nodo *contenedora = nullptr;
        std::string nombre;
        std::optional<plataforma::FormatoPaquete> anidado;
        if (carpetas <= maxNiveles) {
            Nodo *n = &raiz;
            for (std::size_t i = 0; i < carpetas; ++i)
                n = &n->hija(partes[i]);
            if (entrada->regular && !partes.empty()) {
                nombre = partes.back();
                if (mayusculas(fso.GetExtensionName(nombre)) == l.buscada)
                    carpeta = n;
                else if ((anidado = plataforma::formatoPorNombre(nombre)))
                    contenedora = n;
            }
        }
        if (!entrada->regular)
            continue;
        std::optional<FalloPaquete> fallo;
        if (contenedora && nivel < l.profundidad) {
            std::string interior;
            for (std::size_t i = 0; i < partes.size(); ++i)
                interior += (i ? "/" : "") + std::string(partes[i]);
            paso = leerAnidado(lector, donde.ruta + "//" + interior, nombre, entrada->tamano,
                *anidado, nivel + 1, l, *contenedora, leido, fallo);
        } else {
            if (contenedora)
                ++leido.anidadosSinAbrir;
            paso = leerDatos(lector, entrada->nombre, carpeta, nombre, l.patron, l.parar, fallo);
        }
        if (fallo)
            anotar(leido, fallo->motivo());
        if (paso == Paso::abandonar) {
            leido.abandonado = true;
            return false;
        }
        cortado = paso == Paso::terminar;
    }
    return cortado;
}

// The entries of the open pack `lector`, all of them, into `leido`, sorted: true when a
// fault ended the reading before the pack's end.
bool recorrerEntradas(LectorPaquete &lector, const Ubicacion &donde, unsigned nivel,
    const Lectura &l, PaqueteLeido &leido)
{
    Nodo raiz;
    const bool cortado = recorrerRango(lector, donde, nivel, l, 0, UINT64_MAX, raiz, leido);
    if (!leido.abandonado)
        leido.raiz = ordenar(raiz);
    return cortado;
}

// What part `b`, read after `a`, adds to it: files and packs after a's in each folder, its
// new folders after a's.
void juntar(Nodo &a, Nodo &b)
{
    for (auto &x : b.archivos)
        a.archivos.push_back(std::move(x));
    for (auto &h : b.hijas)
        juntar(a.hija(h->nombre), *h);
    for (auto &p : b.paquetes)
        a.paquetes.push_back(std::move(p));
}

// The pack of `formato` that begins `desde` bytes into `donde`, read whole. None when it
// cannot be opened as one, and then why in `motivo`.
std::optional<PaqueteLeido> leerDesde(const Ubicacion &donde, plataforma::FormatoPaquete formato,
    std::uint64_t desde, unsigned nivel, const Lectura &l, std::string &motivo)
{
    // A cabinet libarchive gives up on is read again through libmspack, from its start.
    const auto otraVez = [&]() -> std::optional<PaqueteLeido> {
        if (formato != plataforma::FormatoPaquete::cab)
            return std::nullopt;
        return leerCabMspack(donde, desde, l);
    };
    PaqueteLeido leido;
    std::optional<detalle::Presupuesto::Reserva> reserva;
    if (l.presupuesto) {
        reserva = reservar(l, nivel, estimacion(formato, donde.ruta));
        if (!reserva) {
            leido.abandonado = true;
            return leido;
        }
    }
    std::optional<LectorPaquete> lector;
    try {
        if (donde.memoria)
            lector.emplace(donde.memoria, formato, desde, l.avance());
        else
            lector.emplace(donde.fuente, formato, desde, l.avance());
    } catch (const FalloPaquete &f) {
        if (auto deNuevo = otraVez())
            return deNuevo;
        motivo = f.motivo();
        return std::nullopt;
    }
    if (recorrerEntradas(*lector, donde, nivel, l, leido)) {
        lector.reset();
        if (auto deNuevo = otraVez())
            return deNuevo;
    }
    return leido;
}

// What a self-extracting program carries: the zip it ends with, or else the first 7z or
// cab found in it that opens. A program that carries none is marked as such, without a
// fault.
PaqueteLeido leerInstalador(const Ubicacion &donde, unsigned nivel, const Lectura &l)
{
    PaqueteLeido leido;
    std::string motivo;
    if (auto zip = leerDesde(donde, plataforma::FormatoPaquete::instalador, 0, nivel, l, motivo))
        return std::move(*zip);
    constexpr std::size_t trozo = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(trozo);
    BuscadorCargas buscador;
    for (std::uint64_t en = 0;;) {
        if (l.parar()) {
            leido.abandonado = true;
            return leido;
        }
        std::string_view pieza;
        if (donde.memoria) {
            pieza = std::string_view(*donde.memoria)
                        .substr(std::min<std::uint64_t>(en, donde.memoria->size()), trozo);
        } else {
            const ssize_t n = donde.fuente->leerEn(en, buffer.get(), trozo);
            if (n > 0) {
                pieza = {buffer.get(), static_cast<std::size_t>(n)};
                plataforma::avanzar(l.avance());
            }
        }
        if (pieza.empty())
            break;
        en += pieza.size();
        for (const Carga &c : buscador.mirar(pieza)) {
            const auto formato = c.tipo == TipoCarga::sieteZip
                ? plataforma::FormatoPaquete::sieteZip
                : plataforma::FormatoPaquete::cab;
            if (auto dentro = leerDesde(donde, formato, c.desde, nivel, l, motivo))
                return std::move(*dentro);
        }
    }
    leido.sinCarga = true;
    return leido;
}

PaqueteLeido leerEn(
    const Ubicacion &donde, plataforma::FormatoPaquete formato, unsigned nivel, const Lectura &l)
{
    if (formato == plataforma::FormatoPaquete::instalador)
        return leerInstalador(donde, nivel, l);
    std::string motivo;
    if (auto leido = leerDesde(donde, formato, 0, nivel, l, motivo))
        return std::move(*leido);
    PaqueteLeido sinAbrir;
    sinAbrir.fallos.push_back(motivo);
    return sinAbrir;
}

} // namespace

namespace detalle {

// The folders a part found, unsorted, as a single reading holds them before it sorts.
struct ArbolParte
{
    Nodo raiz;
};

} // namespace detalle

namespace {

// The pack's bytes as leerPaquete() takes them: the given source, else its file.
std::shared_ptr<plataforma::FuenteBytes> fuenteDe(
    const std::string &ruta, const EntornoPaquete &entorno)
{
    if (entorno.fuente)
        return entorno.fuente;
    return plataforma::abrirFuenteArchivo(ruta);
}

} // namespace

ParteLeida leerParteZip(const std::string &ruta, const std::string &extension,
    const PatronBuscado &patron, const std::function<bool()> &parar, const EntornoPaquete &entorno,
    std::uint64_t desde, std::uint64_t hasta)
{
    ParteLeida parte;
    std::shared_ptr<plataforma::FuenteBytes> fuente;
    try {
        fuente = fuenteDe(ruta, entorno);
    } catch (const plataforma::ErrorEjecucion &e) {
        parte.leido.errorAbrir = e;
        return parte;
    }
    const std::string buscada = mayusculas(extension);
    detalle::Vigilada *const vigilada = entorno.vigilada;
    const std::function<bool()> pararTodo
        = [&parar, vigilada] { return (vigilada && vigilada->abandonada()) || parar(); };
    const Lectura l {buscada, patron, pararTodo, entorno.profundidad, entorno.presupuesto,
        entorno.cuenta, entorno.fin, vigilada};
    std::optional<detalle::Presupuesto::Reserva> reserva;
    if (l.presupuesto) {
        reserva = reservar(l, 1, estimacion(plataforma::FormatoPaquete::zip, ruta));
        if (!reserva) {
            parte.leido.abandonado = true;
            return parte;
        }
    }
    std::optional<LectorPaquete> lector;
    try {
        lector.emplace(fuente, plataforma::FormatoPaquete::zip, 0, l.avance());
    } catch (const FalloPaquete &f) {
        parte.motivoAbrir = f.motivo();
        return parte;
    }
    parte.arbol = std::make_shared<detalle::ArbolParte>();
    parte.cortado = recorrerRango(
        *lector, {ruta, fuente, nullptr}, 1, l, desde, hasta, parte.arbol->raiz, parte.leido);
    return parte;
}

PaqueteLeido juntarPartes(std::vector<ParteLeida> partes)
{
    PaqueteLeido leido;
    Nodo raiz;
    for (std::size_t k = 0; k < partes.size(); ++k) {
        ParteLeida &p = partes[k];
        if (p.leido.abandonado) {
            PaqueteLeido parado;
            parado.abandonado = true;
            return parado;
        }
        if (p.leido.errorAbrir) {
            PaqueteLeido sinAbrir;
            sinAbrir.errorAbrir = std::move(p.leido.errorAbrir);
            return sinAbrir;
        }
        if (p.motivoAbrir) {
            if (k == 0) {
                PaqueteLeido sinAbrir;
                sinAbrir.fallos.push_back(std::move(*p.motivoAbrir));
                return sinAbrir;
            }
            anotar(leido, *p.motivoAbrir);
            break;
        }
        if (p.arbol)
            juntar(raiz, p.arbol->raiz);
        for (const auto &f : p.leido.fallos)
            anotar(leido, f);
        leido.anidadosSinAbrir += p.leido.anidadosSinAbrir;
        if (p.cortado)
            break;
    }
    leido.raiz = ordenar(raiz);
    return leido;
}

PaqueteLeido leerPaquete(const std::string &ruta, plataforma::FormatoPaquete formato,
    const std::string &extension, const PatronBuscado &patron, const std::function<bool()> &parar,
    const EntornoPaquete &entorno)
{
    std::shared_ptr<plataforma::FuenteBytes> fuente = entorno.fuente;
    if (!fuente) {
        try {
            fuente = plataforma::abrirFuenteArchivo(ruta);
        } catch (const plataforma::ErrorEjecucion &e) {
            PaqueteLeido leido;
            leido.errorAbrir = e;
            return leido;
        }
    }
    const std::string buscada = mayusculas(extension);
    // Given up by its watch, the reading ends as a stop ends it.
    detalle::Vigilada *const vigilada = entorno.vigilada;
    const std::function<bool()> pararTodo
        = [&parar, vigilada] { return (vigilada && vigilada->abandonada()) || parar(); };
    const Lectura l {buscada, patron, pararTodo, entorno.profundidad, entorno.presupuesto,
        entorno.cuenta, entorno.fin, vigilada};
    return leerEn({ruta, std::move(fuente), nullptr}, formato, 1, l);
}

} // namespace util
