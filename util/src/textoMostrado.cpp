// SPDX-License-Identifier: MIT
#include "util/textoMostrado.h"

#include "util/utf8.h"

#include <array>
#include <cstdint>

namespace util {

namespace {

// Code page 1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1. The bytes it
// leaves unassigned stand for the C1 control of the same number, as Windows reads them.
constexpr std::array<std::uint16_t, 32> cp1252Alto
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The first maxLineaMostrada bytes or fewer, moved back to a character's start; "…" when
// something was left out. For text that is UTF-8 already.
std::string cortarUtf8(std::string_view linea)
{
    if (linea.size() <= maxLineaMostrada)
        return std::string(linea);
    std::size_t corte = maxLineaMostrada;
    for (int i = 0; i < 3 && corte > 0 && esContinuacionUtf8(linea[corte]); ++i)
        --corte;
    return std::string(linea.substr(0, corte)) + "…";
}

std::string desde1252(std::string_view inicio)
{
    std::string r;
    r.reserve(maxLineaMostrada + 3);
    std::size_t leidos = 0;
    char u[4];
    for (; leidos < inicio.size(); ++leidos) {
        const auto b = static_cast<unsigned char>(inicio[leidos]);
        const std::uint32_t cp = b >= 0x80 && b < 0xA0 ? cp1252Alto[b - 0x80] : b;
        const std::size_t n = escribirUtf8(cp, u);
        if (r.size() + n > maxLineaMostrada)
            break;
        r.append(u, n);
    }
    if (leidos < inicio.size())
        r += "…";
    return r;
}

} // namespace

std::string lineaMostrada(
    std::string_view inicio, plataforma::ArchivoTexto::Codificacion codificacion)
{
    if (codificacion != plataforma::ArchivoTexto::Codificacion::bytes)
        return cortarUtf8(inicio);
    std::string comoUtf8 = cortarUtf8(inicio);
    const std::size_t guardada = comoUtf8.size() - (inicio.size() > maxLineaMostrada ? 3 : 0);
    if (esUtf8(std::string_view(comoUtf8).substr(0, guardada)))
        return comoUtf8;
    return desde1252(inicio);
}

std::string utf8Desde1252(std::string_view bytes)
{
    std::string r;
    r.reserve(bytes.size() + bytes.size() / 8);
    char u[4];
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const std::uint32_t cp = b >= 0x80 && b < 0xA0 ? cp1252Alto[b - 0x80] : b;
        r.append(u, escribirUtf8(cp, u));
    }
    return r;
}

} // namespace util
