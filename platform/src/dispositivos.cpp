// SPDX-License-Identifier: MIT
#include "plataforma/dispositivos.h"

#include "sysfs.h"
#include "usb.h"

#include "plataforma/descriptor.h"
#include "plataforma/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <pci/pci.h>
}

namespace plataforma {

namespace {

// A codec file is some kilobytes; pci.ids about 1.5 MB.
constexpr std::size_t limiteCodec = 4 * 1024 * 1024;
constexpr std::size_t limiteListaNombres = 64 * 1024 * 1024;

using sysfs::descripcionErrno;
using sysfs::leerArchivo;
using sysfs::limiteAtributo;
using sysfs::nombresEn;
using sysfs::noSePudoLeer;
using sysfs::valorHex;

// "0x" and 1 to `maxDigitos` hex digits, then nothing but the optional line feed, as sysfs
// writes its numbers.
std::optional<std::uint32_t> numeroSysfs(std::string_view texto, std::size_t maxDigitos)
{
    if (!texto.empty() && texto.back() == '\n')
        texto.remove_suffix(1);
    if (texto.size() < 3 || texto.size() > 2 + maxDigitos || texto[0] != '0'
        || (texto[1] != 'x' && texto[1] != 'X'))
        return std::nullopt;
    std::uint32_t valor = 0;
    for (const char c : texto.substr(2)) {
        const int digito = valorHex(c);
        if (digito < 0)
            return std::nullopt;
        valor = valor * 16 + static_cast<std::uint32_t>(digito);
    }
    return valor;
}

// The text shown for what a file held, cut short and without line breaks.
std::string muestra(std::string_view contenido)
{
    std::string texto(contenido.substr(0, 40));
    std::replace_if(
        texto.begin(), texto.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    while (!texto.empty() && texto.back() == ' ')
        texto.pop_back();
    return texto;
}

enum class Atributo { obligatorio, ceroSiFalta, opcional };

// Reads one numeric attribute of a PCI entry. Empty, with a message in `errores`, when it
// is malformed or cannot be read; empty and no message when an optional one is missing.
std::optional<std::uint32_t> atributoPci(const std::string &entrada, const char *nombre,
    std::size_t digitos, Atributo tipo, std::vector<std::string> &errores)
{
    const std::string ruta = entrada + "/" + nombre;
    std::string contenido;
    const int codigo = leerArchivo(ruta, limiteAtributo, contenido);
    if (codigo == ENOENT && tipo != Atributo::obligatorio) {
        if (tipo == Atributo::ceroSiFalta)
            return 0u;
        return std::nullopt;
    }
    if (codigo != 0) {
        errores.push_back(noSePudoLeer(ruta, codigo));
        return std::nullopt;
    }
    auto valor = numeroSysfs(contenido, digitos);
    if (!valor)
        errores.push_back("Valor no válido en " + ruta + ": \"" + muestra(contenido) + "\"");
    return valor;
}

void leerPci(const std::string &raizSys, LecturaDispositivos &lectura)
{
    const std::string carpeta = raizSys + "/bus/pci/devices";
    int codigo = 0;
    const auto nombres = nombresEn(carpeta, codigo);
    if (codigo != 0 && codigo != ENOENT)
        lectura.errores.push_back("No se pudo leer " + carpeta + ": " + descripcionErrno(codigo));
    for (const auto &nombre : nombres) {
        const std::string entrada = carpeta + "/" + nombre;
        // The first attribute that fails stands for the entry: one message each.
        std::vector<std::string> errores;
        const auto leer = [&](const char *atributo, std::size_t digitos, Atributo tipo) {
            return errores.empty() ? atributoPci(entrada, atributo, digitos, tipo, errores)
                                   : std::nullopt;
        };
        const auto vendor = leer("vendor", 4, Atributo::obligatorio);
        const auto device = leer("device", 4, Atributo::obligatorio);
        const auto subVendor = leer("subsystem_vendor", 4, Atributo::ceroSiFalta);
        const auto subDevice = leer("subsystem_device", 4, Atributo::ceroSiFalta);
        const auto clase = leer("class", 6, Atributo::obligatorio);
        lectura.errores.insert(lectura.errores.end(), errores.begin(), errores.end());
        if (!errores.empty())
            continue;
        // A revision that cannot be read only leaves the REV part out; anything else missing
        // would give a wrong ID, so the entry is passed over.
        const auto revision
            = atributoPci(entrada, "revision", 2, Atributo::opcional, lectura.errores);
        DispositivoPci d;
        d.vendor = static_cast<std::uint16_t>(*vendor);
        d.device = static_cast<std::uint16_t>(*device);
        d.subsystemVendor = static_cast<std::uint16_t>(*subVendor);
        d.subsystemDevice = static_cast<std::uint16_t>(*subDevice);
        d.clase = *clase;
        if (revision)
            d.revision = static_cast<std::uint8_t>(*revision);
        lectura.pci.push_back(d);
    }
}

bool empiezaCon(std::string_view texto, std::string_view prefijo) noexcept
{
    return texto.substr(0, prefijo.size()) == prefijo;
}

// Whether `nombre` is `prefijo` followed by one or more decimal digits.
bool prefijoYNumero(std::string_view nombre, std::string_view prefijo) noexcept
{
    return nombre.size() > prefijo.size() && empiezaCon(nombre, prefijo)
        && std::all_of(nombre.begin() + static_cast<std::ptrdiff_t>(prefijo.size()), nombre.end(),
            [](char c) { return c >= '0' && c <= '9'; });
}

// "0x" and hex digits at the start of `texto` (what follows is not looked at).
std::optional<std::uint32_t> hexDelante(std::string_view texto)
{
    if (texto.size() < 3 || texto[0] != '0' || texto[1] != 'x' || valorHex(texto[2]) < 0)
        return std::nullopt;
    std::uint64_t valor = 0;
    std::size_t i = 2;
    for (; i < texto.size() && valorHex(texto[i]) >= 0; ++i) {
        valor = valor * 16 + static_cast<std::uint64_t>(valorHex(texto[i]));
        if (valor > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(valor);
}

// The function groups listed in one codec file.
void leerCodec(const std::string &ruta, LecturaDispositivos &lectura)
{
    std::string contenido;
    if (const int codigo = leerArchivo(ruta, limiteCodec, contenido); codigo != 0) {
        lectura.errores.push_back(noSePudoLeer(ruta, codigo));
        return;
    }
    std::string nombre;
    std::optional<std::uint32_t> vendorId, subsystemId;
    std::vector<std::uint32_t> funciones;
    bool malformado = false;
    std::string_view resto(contenido);
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r')
            linea.remove_suffix(1);
        // The widgets follow the header; nothing of theirs is wanted.
        if (empiezaCon(linea, "Node "))
            break;
        const auto valor = [&](std::string_view prefijo) {
            auto numero = hexDelante(linea.substr(prefijo.size()));
            malformado = malformado || !numero;
            return numero;
        };
        if (empiezaCon(linea, "Codec: ")) {
            nombre = std::string(linea.substr(7));
        } else if (empiezaCon(linea, "AFG Function Id: ")) {
            if (auto f = valor("AFG Function Id: "))
                funciones.push_back(*f);
        } else if (empiezaCon(linea, "MFG Function Id: ")) {
            if (auto f = valor("MFG Function Id: "))
                funciones.push_back(*f);
        } else if (empiezaCon(linea, "Vendor Id: ")) {
            vendorId = valor("Vendor Id: ");
        } else if (empiezaCon(linea, "Subsystem Id: ")) {
            subsystemId = valor("Subsystem Id: ");
        }
    }
    const bool funcionFuera = std::any_of(
        funciones.begin(), funciones.end(), [](std::uint32_t f) { return f == 0 || f > 0xFF; });
    if (malformado || funcionFuera || (!funciones.empty() && (!vendorId || !subsystemId))) {
        lectura.errores.push_back("Archivo de códec no válido: " + ruta);
        return;
    }
    for (const auto funcion : funciones)
        lectura.funciones.push_back(
            {static_cast<std::uint8_t>(funcion), *vendorId, *subsystemId, nombre});
}

void leerAsound(const std::string &raiz, LecturaDispositivos &lectura)
{
    int codigo = 0;
    const auto tarjetas = nombresEn(raiz, codigo);
    if (codigo != 0 && codigo != ENOENT)
        lectura.errores.push_back("No se pudo leer " + raiz + ": " + descripcionErrno(codigo));
    for (const auto &tarjeta : tarjetas) {
        // The card's other names there are links to the same card.
        if (!prefijoYNumero(tarjeta, "card"))
            continue;
        const std::string carpeta = raiz + "/" + tarjeta;
        const auto archivos = nombresEn(carpeta, codigo);
        if (codigo != 0 && codigo != ENOTDIR)
            lectura.errores.push_back(
                "No se pudo leer " + carpeta + ": " + descripcionErrno(codigo));
        for (const auto &archivo : archivos)
            if (prefijoYNumero(archivo, "codec#"))
                leerCodec(carpeta + "/" + archivo, lectura);
    }
}

// libpci calls this only for what comprobarListaNombres rules out and for running out of
// memory; it must not return.
__attribute__((noreturn)) void errorLibpci(char *formato, ...)
{
    std::va_list argumentos;
    va_start(argumentos, formato);
    std::fputs("quelvar: libpci: ", stderr);
    std::vfprintf(stderr, formato, argumentos);
    va_end(argumentos);
    std::fputc('\n', stderr);
    std::abort();
}

// Warnings (about caches and the hardware database, both off here) are not the user's
// concern.
void avisoLibpci(char * /*formato*/, ...) { }

} // namespace

LecturaDispositivos leerDispositivos(const OrigenesDispositivos &origenes)
{
    LecturaDispositivos lectura;
    leerPci(origenes.raizSys, lectura);
    leerAsound(origenes.raizAsound, lectura);
    leerUsb(origenes.raizSys, lectura);
    return lectura;
}

std::string comprobarListaNombres(const std::string &contenido)
{
    // The categories and the rules of libpci's own parser: a line it would refuse, an entry
    // it already has, or bytes it would read in another way end the check.
    enum Categoria {
        ninguna,
        fabricante,
        dispositivo,
        subsistema,
        subsistemaGeneral,
        clase,
        subclase,
        interfaz,
        desconocida
    };
    // libpci reads lines into 1024 bytes, the line feed included.
    constexpr std::size_t maxLinea = 1022;
    if (empiezaCon(contenido, "\x1f\x8b"))
        return "comprimida";
    std::set<std::tuple<int, int, int, int, int>> vistas;
    Categoria cat = ninguna;
    int id1 = 0, id2 = 0, id3 = 0, id4 = 0;
    std::size_t numero = 0;
    std::string_view resto(contenido);
    const auto blanco = [](char c) { return c == ' ' || c == '\t'; };
    while (!resto.empty()) {
        ++numero;
        const std::string error = "línea " + std::to_string(numero) + ": ";
        const auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        if (linea.size() > maxLinea)
            return error + "demasiado larga";
        if (linea.find('\0') != std::string_view::npos)
            return error + "contiene un byte nulo";
        linea = linea.substr(0, linea.find('\r'));
        if (!linea.empty() && blanco(linea.back()))
            linea.remove_suffix(1);
        const auto primero = linea.find_first_not_of(" \t");
        if (primero == std::string_view::npos || linea[primero] == '#')
            continue;
        const std::size_t nivel = std::min(linea.find_first_not_of('\t'), linea.size());
        std::string_view p = linea.substr(nivel);
        const auto hex = [&](std::size_t desde, std::size_t cuantos) {
            if (p.size() < desde + cuantos)
                return -1;
            int x = 0;
            for (std::size_t i = desde; i < desde + cuantos; ++i) {
                if (valorHex(p[i]) < 0)
                    return -1;
                x = x * 16 + valorHex(p[i]);
            }
            return x;
        };
        const auto blancoEn = [&](std::size_t i) { return i < p.size() && blanco(p[i]); };
        std::size_t nombre = 0;
        if (nivel == 0) {
            if (p.size() >= 2 && p[0] == 'C' && p[1] == ' ') {
                if ((id1 = hex(2, 2)) < 0 || !blancoEn(4))
                    return error + "clase no válida";
                cat = clase;
                nombre = 5;
            } else if (p.size() >= 2 && p[0] == 'S' && p[1] == ' ') {
                if ((id1 = hex(2, 4)) < 0 || p.size() != 6)
                    return error + "subsistema no válido";
                if (!vistas.count({fabricante, id1, 0, 0, 0}))
                    return error + "el fabricante no existe";
                cat = subsistemaGeneral;
                continue;
            } else if (p.size() >= 2 && p[0] >= 'A' && p[0] <= 'Z' && p[1] == ' ') {
                cat = desconocida;
                continue;
            } else {
                if ((id1 = hex(0, 4)) < 0 || !blancoEn(4))
                    return error + "fabricante no válido";
                cat = fabricante;
                nombre = 5;
            }
            id2 = id3 = id4 = 0;
        } else if (cat == desconocida) {
            continue;
        } else if (nivel == 1) {
            switch (cat) {
            case fabricante:
            case dispositivo:
            case subsistema:
            case subsistemaGeneral:
                if ((id2 = hex(0, 4)) < 0 || !blancoEn(4))
                    return error + "dispositivo no válido";
                nombre = 5;
                if (cat != subsistemaGeneral)
                    cat = dispositivo;
                id3 = id4 = 0;
                break;
            case clase:
            case subclase:
            case interfaz:
                if ((id2 = hex(0, 2)) < 0 || !blancoEn(2))
                    return error + "subclase no válida";
                nombre = 3;
                cat = subclase;
                id3 = id4 = 0;
                break;
            default:
                return error + "entrada fuera de lugar";
            }
        } else if (nivel == 2) {
            switch (cat) {
            case dispositivo:
            case subsistema:
                if ((id3 = hex(0, 4)) < 0 || !blancoEn(4) || (id4 = hex(5, 4)) < 0 || !blancoEn(9))
                    return error + "subsistema no válido";
                nombre = 10;
                cat = subsistema;
                break;
            case clase:
            case subclase:
            case interfaz:
                if ((id3 = hex(0, 2)) < 0 || !blancoEn(2))
                    return error + "interfaz no válida";
                nombre = 3;
                cat = interfaz;
                id4 = 0;
                break;
            default:
                return error + "entrada fuera de lugar";
            }
        } else {
            return error + "demasiado sangrada";
        }
        const std::string_view texto = p.substr(std::min(nombre, p.size()));
        if (texto.find_first_not_of(" \t") == std::string_view::npos)
            return error + "falta el nombre";
        if (!vistas.insert({cat, id1, id2, id3, id4}).second)
            return error + "entrada repetida";
    }
    return {};
}

NombresPci::NombresPci(const std::string &ruta)
{
    std::string contenido;
    if (const int codigo = leerArchivo(ruta, limiteListaNombres, contenido); codigo != 0) {
        if (codigo != ENOENT)
            error_
                = "No se pudo leer la lista de nombres " + ruta + ": " + descripcionErrno(codigo);
        return;
    }
    if (const auto problema = comprobarListaNombres(contenido); !problema.empty()) {
        error_ = "La lista de nombres " + ruta + " no es válida (" + problema
            + "); los nombres se dan como números";
        return;
    }
    // libpci opens the list by path. It gets a copy of what was checked, so the file changing
    // in between cannot hand it a list it would stop the program on.
    Descriptor copia(::memfd_create("pci.ids", MFD_CLOEXEC));
    if (!copia.abierto())
        return;
    for (std::size_t escritos = 0; escritos < contenido.size();) {
        const ssize_t n
            = ::write(copia.fd(), contenido.data() + escritos, contenido.size() - escritos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        escritos += static_cast<std::size_t>(n);
    }
    rutaCopia_ = "/proc/self/fd/" + std::to_string(copia.fd());
    acceso_ = pci_alloc();
    acceso_->error = errorLibpci;
    acceso_->warning = avisoLibpci;
    acceso_->debug = avisoLibpci;
    // No cache of names fetched over the network, no udev hardware database: the list only.
    acceso_->id_lookup_mode = 0;
    acceso_->numeric_ids = 0;
    char parametro[] = "hwdb.disable";
    char uno[] = "1";
    pci_set_param(acceso_, parametro, uno);
    pci_set_name_list_path(acceso_, rutaCopia_.data(), 0);
    copia_ = std::move(copia);
    if (!pci_load_name_list(acceso_)) {
        // Without /proc the copy cannot be opened by path; the names are then unknown.
        pci_cleanup(acceso_);
        acceso_ = nullptr;
    }
}

NombresPci::~NombresPci()
{
    if (acceso_)
        pci_cleanup(acceso_);
}

namespace {

constexpr int banderas = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;

std::optional<std::string> deBuffer(const char *nombre)
{
    if (!nombre)
        return std::nullopt;
    return std::string(nombre);
}

} // namespace

std::optional<std::string> NombresPci::fabricante(std::uint16_t vendor) const
{
    if (!acceso_)
        return std::nullopt;
    char buffer[1024];
    return deBuffer(pci_lookup_name(
        acceso_, buffer, sizeof buffer, PCI_LOOKUP_VENDOR | banderas, static_cast<int>(vendor)));
}

std::optional<std::string> NombresPci::dispositivo(std::uint16_t vendor, std::uint16_t device) const
{
    if (!acceso_)
        return std::nullopt;
    char buffer[1024];
    return deBuffer(pci_lookup_name(acceso_, buffer, sizeof buffer, PCI_LOOKUP_DEVICE | banderas,
        static_cast<int>(vendor), static_cast<int>(device)));
}

std::optional<std::string> NombresPci::clase(std::uint16_t claseSubclase) const
{
    if (!acceso_)
        return std::nullopt;
    char buffer[1024];
    return deBuffer(pci_lookup_name(acceso_, buffer, sizeof buffer, PCI_LOOKUP_CLASS | banderas,
        static_cast<int>(claseSubclase)));
}

} // namespace plataforma
