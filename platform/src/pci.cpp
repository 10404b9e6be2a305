// SPDX-License-Identifier: MIT
#include "lectores.h"
#include "sysfs.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plataforma {

using sysfs::descripcionErrno;
using sysfs::leerArchivo;
using sysfs::limiteAtributo;
using sysfs::muestra;
using sysfs::nombresEn;
using sysfs::noSePudoLeer;
using sysfs::valorHex;

namespace {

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

} // namespace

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

} // namespace plataforma
