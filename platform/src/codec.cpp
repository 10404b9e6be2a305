// SPDX-License-Identifier: MIT
#include "lectores.h"
#include "sysfs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plataforma {

using sysfs::descripcionErrno;
using sysfs::empiezaCon;
using sysfs::leerArchivo;
using sysfs::nombresEn;
using sysfs::noSePudoLeer;
using sysfs::valorHex;

namespace {

// A codec file is some kilobytes.
constexpr std::size_t limiteCodec = 4 * 1024 * 1024;

// Whether `nombre` is `prefijo` followed by one or more decimal digits.
bool prefijoYNumero(std::string_view nombre, std::string_view prefijo) noexcept
{
    // The strict size test refuses the bare prefix, which all_of would accept over an empty range:
    // with "card", "card0" passes while "card" and "card0x" do not.
    return nombre.size() > prefijo.size() && empiezaCon(nombre, prefijo)
        && std::all_of(nombre.begin() + static_cast<std::ptrdiff_t>(prefijo.size()), nombre.end(),
            [](char c) { return c >= '0' && c <= '9'; });
}

// "0x" and hex digits at the start of `texto` (what follows is not looked at).
std::optional<std::uint32_t> hexDelante(std::string_view texto)
{
    // At least one digit is required and the x must be lower case, so "0x", "0X1" and "12" all
    // give none.
    if (texto.size() < 3 || texto[0] != '0' || texto[1] != 'x' || valorHex(texto[2]) < 0)
        return std::nullopt;
    // Wider than the result so that the overflow test can see the excess: the value is at most
    // 0xFFFFFFFF before each digit, and one more digit cannot wrap 64 bits. "0x1f (a)" gives 31;
    // "0x100000000" gives none at its ninth digit.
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
    // Stays set once any id line fails to parse, so that a bad id is told apart from an absent
    // one.
    bool malformado = false;
    std::string_view resto(contenido);
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        // When no line break is left, `fin` is npos and this takes all the rest, so a last line
        // without one is still read.
        std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r')
            linea.remove_suffix(1);
        // The widgets follow the header; nothing of theirs is wanted.
        if (empiezaCon(linea, "Node "))
            break;
        // Called only once `linea` is known to begin with `prefijo`, which keeps substr within the
        // line.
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
    // The id is narrowed to eight bits below: unchecked, 0x101 would be stored as 1.
    const bool funcionFuera = std::any_of(
        funciones.begin(), funciones.end(), [](std::uint32_t f) { return f == 0 || f > 0xFF; });
    // One bad id drops the whole file, its good functions included. Missing vendor or subsystem
    // ids matter only when there are functions to describe; a file with none adds neither function
    // nor error.
    if (malformado || funcionFuera || (!funciones.empty() && (!vendorId || !subsystemId))) {
        lectura.errores.push_back("Archivo de códec no válido: " + ruta);
        return;
    }
    // Both optionals hold a value whenever this body runs, by the check above.
    for (const auto funcion : funciones)
        lectura.funciones.push_back(
            {static_cast<std::uint8_t>(funcion), *vendorId, *subsystemId, nombre});
}

} // namespace

// Adds to `lectura` and carries on after a failure, so one unreadable card or codec does not hide
// the others.
void leerAsound(const std::string &raiz, LecturaDispositivos &lectura)
{
    int codigo = 0;
    const auto tarjetas = nombresEn(raiz, codigo);
    // A root that does not exist means no cards to list, not an error.
    if (codigo != 0 && codigo != ENOENT)
        lectura.errores.push_back("No se pudo leer " + raiz + ": " + descripcionErrno(codigo));
    for (const auto &tarjeta : tarjetas) {
        // The card's other names there are links to the same card.
        if (!prefijoYNumero(tarjeta, "card"))
            continue;
        const std::string carpeta = raiz + "/" + tarjeta;
        const auto archivos = nombresEn(carpeta, codigo);
        // An entry named like a card that is no directory is passed over in silence; here a
        // missing one is reported, unlike the root.
        if (codigo != 0 && codigo != ENOTDIR)
            lectura.errores.push_back(
                "No se pudo leer " + carpeta + ": " + descripcionErrno(codigo));
        for (const auto &archivo : archivos)
            if (prefijoYNumero(archivo, "codec#"))
                leerCodec(carpeta + "/" + archivo, lectura);
    }
}

} // namespace plataforma
