// SPDX-License-Identifier: MIT
#include "lectores.h"

#include "sysfs.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string_view>

namespace plataforma {

namespace {

// The hub class: hubs have no driver to look for.
constexpr std::uint8_t claseHub = 0x09;

// Exactly `digitos` hex digits and the line feed, as the USB attributes of sysfs are
// written ("046d\n"); none for anything else.
std::optional<std::uint32_t> hexExacto(std::string_view texto, std::size_t digitos)
{
    // The line feed is optional and at most one is dropped: "046d" and "046d\n" both pass,
    // "046d\n\n" fails the length test below.
    if (!texto.empty() && texto.back() == '\n')
        texto.remove_suffix(1);
    // The exact length also bounds the value: four digits reach at most 0xFFFF and two 0xFF, so
    // the narrowing casts in leerUsb lose nothing.
    if (texto.size() != digitos)
        return std::nullopt;
    std::uint32_t valor = 0;
    for (const char c : texto) {
        const int digito = sysfs::valorHex(c);
        if (digito < 0)
            return std::nullopt;
        // Most significant digit first: "046d" goes through 0, 4 and 70 to 1133.
        valor = valor * 16 + static_cast<std::uint32_t>(digito);
    }
    return valor;
}

// Reads the attributes `nombres` of `entrada`, each of `digitos[i]` digits, into
// `valores`; false, with one message for the entry, at the first that fails.
template <std::size_t N>
bool leerAtributos(const std::string &entrada, const char *const (&nombres)[N],
    const std::size_t (&digitos)[N], std::uint32_t (&valores)[N], std::vector<std::string> &errores)
{
    // N is deduced from the three arrays at once, so tables of different lengths do not compile.
    // `valores` is complete only when the result is true; after a failure the later elements are
    // left unwritten.
    for (std::size_t i = 0; i < N; ++i) {
        const std::string ruta = entrada + "/" + nombres[i];
        std::string contenido;
        if (const int codigo = sysfs::leerArchivo(ruta, sysfs::limiteAtributo, contenido);
            codigo != 0) {
            errores.push_back(sysfs::noSePudoLeer(ruta, codigo));
            return false;
        }
        const auto valor = hexExacto(contenido, digitos[i]);
        if (!valor) {
            errores.push_back(
                "Valor no válido en " + ruta + ": \"" + sysfs::muestra(contenido) + "\"");
            return false;
        }
        valores[i] = *valor;
    }
    return true;
}

// The order here fixes what v[0] to v[5] mean in leerUsb, and the digit counts below run parallel
// to it; change all three together.
constexpr const char *atributosDispositivo[]
    = {"idVendor", "idProduct", "bcdDevice", "bDeviceClass", "bDeviceSubClass", "bDeviceProtocol"};
constexpr std::size_t digitosDispositivo[] = {4, 4, 4, 2, 2, 2};
constexpr const char *atributosInterfaz[]
    = {"bInterfaceNumber", "bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol"};
constexpr std::size_t digitosInterfaz[] = {2, 2, 2, 2};

} // namespace

bool DispositivoUsb::compuesto() const noexcept
{
    // Class EF, subclass 02, protocol 01 is how USB marks a device that groups its interfaces by
    // association descriptors. Class 00 leaves the class to each interface. Either way, a device
    // with a single interface is not composite.
    const bool asociacion = clase == 0xEF && subclase == 0x02 && protocolo == 0x01;
    return (clase == 0x00 || asociacion) && interfaces.size() > 1;
}

void leerUsb(const std::string &raizSys, LecturaDispositivos &lectura)
{
    const std::string carpeta = raizSys + "/bus/usb/devices";
    int codigo = 0;
    const auto nombres = sysfs::nombresEn(carpeta, codigo);
    // A missing folder is no error, just a system with no USB devices to list.
    if (codigo != 0 && codigo != ENOENT)
        lectura.errores.push_back(
            "No se pudo leer " + carpeta + ": " + sysfs::descripcionErrno(codigo));
    // Interfaces are named after their device: "1-1.2:1.0" is one of "1-1.2"'s.
    std::map<std::string, std::vector<InterfazUsb>> interfaces;
    // All interfaces are gathered before any device is built, so the order of the names does not
    // matter.
    for (const auto &nombre : nombres) {
        const auto dosPuntos = nombre.find(':');
        if (dosPuntos == std::string::npos)
            continue;
        std::uint32_t v[4];
        // An interface that fails is left out with its message, but its device is still listed
        // with the others.
        if (!leerAtributos(
                carpeta + "/" + nombre, atributosInterfaz, digitosInterfaz, v, lectura.errores))
            continue;
        interfaces[nombre.substr(0, dosPuntos)].push_back(
            {static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3])});
    }
    for (const auto &nombre : nombres) {
        // Root hubs ("usb1") are the host controllers' own, listed under PCI.
        if (nombre.find(':') != std::string::npos || nombre.starts_with("usb"))
            continue;
        std::uint32_t v[6];
        if (!leerAtributos(carpeta + "/" + nombre, atributosDispositivo, digitosDispositivo, v,
                lectura.errores))
            continue;
        DispositivoUsb d;
        d.entrada = nombre;
        d.vendor = static_cast<std::uint16_t>(v[0]);
        d.product = static_cast<std::uint16_t>(v[1]);
        d.revision = static_cast<std::uint16_t>(v[2]);
        d.clase = static_cast<std::uint8_t>(v[3]);
        d.subclase = static_cast<std::uint8_t>(v[4]);
        d.protocolo = static_cast<std::uint8_t>(v[5]);
        if (const auto i = interfaces.find(nombre); i != interfaces.end())
            d.interfaces = std::move(i->second);
        // By number, since as text "1-1:1.10" would come before "1-1:1.2".
        std::sort(d.interfaces.begin(), d.interfaces.end(),
            [](const InterfazUsb &a, const InterfazUsb &b) { return a.numero < b.numero; });
        // A device of class 0 counts as a hub only if all its interfaces are hubs. The empty test
        // matters: all_of is true for an empty list, which would drop a device whose interfaces
        // could not be read.
        const bool hub = d.clase == claseHub
            || (d.clase == 0 && !d.interfaces.empty()
                && std::all_of(d.interfaces.begin(), d.interfaces.end(),
                    [](const InterfazUsb &i) { return i.clase == claseHub; }));
        if (!hub)
            lectura.usb.push_back(std::move(d));
    }
}

} // namespace plataforma
