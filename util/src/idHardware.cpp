// SPDX-License-Identifier: MIT
#include "util/idHardware.h"

#include "util/mayusculas.h"

namespace util {

namespace {

// Finds the vendor, device and optional subsystem digits inside a hardware ID. partesIdHardware
// tries each position for VEN_; from there hay tests the literal that must come next and digitos
// takes a run of hex digits, moving pos past it. A failed attempt goes on from the next position.
bool esHex(char c) noexcept
{
    const unsigned char m = mayuscula(c);
    return (m >= '0' && m <= '9') || (m >= 'A' && m <= 'F');
}

// Whether `texto` has `prefijo` (upper case) at `pos`, letters in any case.
bool hay(std::string_view texto, std::size_t pos, std::string_view prefijo) noexcept
{
    // The first test keeps the subtraction from wrapping.
    return pos <= texto.size() && texto.size() - pos >= prefijo.size()
        && igualesSinMayusculas(texto.substr(pos, prefijo.size()), prefijo);
}

// The hex digits at `pos`, and `pos` moved past them.
std::string_view digitos(std::string_view texto, std::size_t &pos) noexcept
{
    const std::size_t inicio = pos;
    while (pos < texto.size() && esHex(texto[pos]))
        ++pos;
    return texto.substr(inicio, pos - inicio);
}

} // namespace

std::optional<PartesIdHardware> partesIdHardware(std::string_view texto)
{
    for (std::size_t inicio = 0; inicio < texto.size(); ++inicio) {
        if (!hay(texto, inicio, "VEN_"))
            continue;
        // In PCI\VEN_8086&DEV_15B8 inicio is 4 and pos goes 8, 12, 17, 21.
        std::size_t pos = inicio + 4;
        const auto ven = digitos(texto, pos);
        if (ven.empty() || !hay(texto, pos, "&DEV_"))
            continue;
        pos += 5;
        const auto dev = digitos(texto, pos);
        if (dev.empty())
            continue;
        PartesIdHardware partes {std::string(ven), std::string(dev), std::nullopt};
        if (hay(texto, pos, "&SUBSYS_")) {
            pos += 8;
            // SUBSYS_ without digits leaves subsys unset, but the ID still counts.
            if (const auto subsys = digitos(texto, pos); !subsys.empty())
                partes.subsys = std::string(subsys);
        }
        return partes;
    }
    return std::nullopt;
}

} // namespace util
