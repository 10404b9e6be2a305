// SPDX-License-Identifier: MIT
#include "formatoSalida.h"

#include "util/utf8.h"

#include <cstdint>

// Turns a search result into one line of output, plain or JSON, and holds the string and base64
// encoders that the JSON forms rest on. lineaJson sends paths through archivoJson, which picks
// cadenaJson for UTF-8 and base64 for other bytes. Each function builds its own string and shares
// no state.
std::string lineaSimple(std::string_view ruta, std::string_view linea)
{
    std::string salida;
    salida.reserve(ruta.size() + linea.size() + 2);
    salida.append(ruta);
    salida += ':';
    salida.append(linea);
    salida += '\n';
    return salida;
}

std::string lineaJson(std::string_view ruta, std::string_view linea)
{
    std::string salida = "{\"archivo\":" + archivoJson(ruta);
    // Inside a pack, each level of the place on its own: the pack, then the path in it.
    if (ruta.find("//") != std::string_view::npos) {
        salida += ",\"niveles\":[";
        // The loop ends from inside, after the last level: "a.zip//b/c.inf" gives
        // ["a.zip","b/c.inf"].
        for (std::size_t i = 0;;) {
            const auto j = ruta.find("//", i);
            salida += archivoJson(ruta.substr(i, j == std::string_view::npos ? j : j - i));
            if (j == std::string_view::npos)
                break;
            salida += ',';
            i = j + 2;
        }
        salida += ']';
    }
    salida += ",\"linea\":";
    // Unlike the path, the line isn't checked for UTF-8, so the caller must pass it already valid.
    salida += cadenaJson(linea);
    salida += "}\n";
    return salida;
}

std::string archivoJson(std::string_view ruta)
{
    if (util::esUtf8(ruta))
        return cadenaJson(ruta);
    // Readers must accept an object in place of the string: the single byte 0xE9 gives
    // {"bytes":"6Q=="}.
    return "{\"bytes\":\"" + base64(ruta) + "\"}";
}

std::string cadenaJson(std::string_view texto)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string salida;
    salida.reserve(texto.size() + 2);
    salida += '"';
    for (const char c : texto) {
        switch (c) {
        case '"':
            salida += "\\\"";
            break;
        case '\\':
            salida += "\\\\";
            break;
        case '\b':
            salida += "\\b";
            break;
        case '\f':
            salida += "\\f";
            break;
        case '\n':
            salida += "\\n";
            break;
        case '\r':
            salida += "\\r";
            break;
        case '\t':
            salida += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                salida += "\\u00";
                salida += hex[(c >> 4) & 0xF];
                salida += hex[c & 0xF];
            } else {
                salida += c;
            }
        }
    }
    salida += '"';
    return salida;
}

std::string base64(std::string_view bytes)
{
    static constexpr char alfabeto[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string salida;
    salida.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16)
            | (static_cast<unsigned char>(bytes[i + 1]) << 8)
            | static_cast<unsigned char>(bytes[i + 2]);
        salida += alfabeto[(v >> 18) & 0x3F];
        salida += alfabeto[(v >> 12) & 0x3F];
        salida += alfabeto[(v >> 6) & 0x3F];
        salida += alfabeto[v & 0x3F];
    }
    const std::size_t resto = bytes.size() - i;
    // One byte left gives two digits and "==", two give three and "=": "a" (0x61) becomes "YQ==".
    if (resto > 0) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (resto == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        salida += alfabeto[(v >> 18) & 0x3F];
        salida += alfabeto[(v >> 12) & 0x3F];
        salida += resto == 2 ? alfabeto[(v >> 6) & 0x3F] : '=';
        salida += '=';
    }
    return salida;
}
