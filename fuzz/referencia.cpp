// Plain reference implementations of the reader's and the matcher's rules, written for
// clarity, not speed. Built without the fuzzer's coverage: their edges would only steer it,
// and their comparisons, traced one by one, would slow every run tenfold.

#include "referencia.h"

#include <cstdint>

namespace referencia {

namespace {

constexpr std::uint32_t reemplazo = 0xFFFD;

void agregarUtf8(std::string &s, std::uint32_t cp)
{
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The file's characters: after a UTF-8 mark, or with no mark, every byte is one (`bytes`
// true); after a UTF-16 mark, 16-bit units in the mark's order, surrogate pairs joined, a
// lone surrogate or an odd last byte turned into U+FFFD. CR and LF are 13 and 10.
struct Caracteres
{
    bool bytes = true;
    std::vector<std::uint32_t> codigos;
};

Caracteres caracteresDe(std::string_view datos)
{
    Caracteres salida;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(datos[i]); };
    const bool utf8 = datos.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF;
    const bool le = !utf8 && datos.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool be = !utf8 && !le && datos.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    auto &codigos = salida.codigos;
    codigos.reserve(datos.size());
    if (!le && !be) {
        for (std::size_t i = utf8 ? 3 : 0; i < datos.size(); ++i)
            codigos.push_back(byte(i));
        return salida;
    }
    salida.bytes = false;
    // The 16-bit units; an odd last byte is a unit that stands for U+FFFD.
    std::vector<std::uint32_t> unidades;
    std::size_t i = 2;
    for (; i + 1 < datos.size(); i += 2)
        unidades.push_back(le ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1)));
    if (i < datos.size())
        unidades.push_back(reemplazo);
    for (std::size_t k = 0; k < unidades.size(); ++k) {
        std::uint32_t cp = unidades[k];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (k + 1 < unidades.size() && unidades[k + 1] >= 0xDC00 && unidades[k + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (unidades[k + 1] - 0xDC00);
                ++k;
            } else {
                cp = reemplazo;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = reemplazo;
        }
        codigos.push_back(cp);
    }
    return salida;
}

} // namespace

// The lines: each ends at CR LF, LF or a lone CR; what follows the last terminator is a
// line when it is not empty. UTF-16 lines are given as UTF-8.
std::vector<std::string> lineasDe(std::string_view datos)
{
    const auto caracteres = caracteresDe(datos);
    const auto &codigos = caracteres.codigos;
    std::vector<std::string> lineas;
    std::string actual;
    bool pendiente = false;
    for (std::size_t k = 0; k < codigos.size(); ++k) {
        const auto codigo = codigos[k];
        if (codigo == '\n' || codigo == '\r') {
            lineas.push_back(actual);
            actual.clear();
            pendiente = false;
            if (codigo == '\r' && k + 1 < codigos.size() && codigos[k + 1] == '\n')
                ++k;
            continue;
        }
        if (caracteres.bytes)
            actual += static_cast<char>(codigo);
        else
            agregarUtf8(actual, codigo);
        pendiente = true;
    }
    if (pendiente)
        lineas.push_back(actual);
    return lineas;
}

namespace {

char mayus(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// The window-by-window rule: from every start position, the run of the pattern's length,
// compared with the pattern once both are upper-cased (ASCII letters only).
bool hayCoincidencia(std::string_view linea, std::string_view patron)
{
    for (std::size_t p = 0; p + patron.size() <= linea.size(); ++p) {
        bool igual = true;
        for (std::size_t j = 0; j < patron.size() && igual; ++j)
            igual = mayus(linea[p + j]) == mayus(patron[j]);
        if (igual)
            return true;
    }
    return false;
}

} // namespace referencia
