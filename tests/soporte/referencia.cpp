// SPDX-License-Identifier: MIT
// Built without the fuzzer's coverage: its edges would only steer it, and its comparisons,
// traced one by one, would slow every run tenfold.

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
    // The bytes of the file each one took.
    std::vector<std::size_t> anchos;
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
        for (std::size_t i = utf8 ? 3 : 0; i < datos.size(); ++i) {
            codigos.push_back(byte(i));
            salida.anchos.push_back(1);
        }
        return salida;
    }
    salida.bytes = false;
    // The 16-bit units; an odd last byte is a unit that stands for U+FFFD.
    std::vector<std::uint32_t> unidades;
    std::vector<std::size_t> anchosUnidad;
    std::size_t i = 2;
    for (; i + 1 < datos.size(); i += 2) {
        unidades.push_back(le ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1)));
        anchosUnidad.push_back(2);
    }
    if (i < datos.size()) {
        unidades.push_back(reemplazo);
        anchosUnidad.push_back(1);
    }
    for (std::size_t k = 0; k < unidades.size(); ++k) {
        std::uint32_t cp = unidades[k];
        std::size_t ancho = anchosUnidad[k];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (k + 1 < unidades.size() && unidades[k + 1] >= 0xDC00 && unidades[k + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (unidades[k + 1] - 0xDC00);
                ++k;
                ancho += anchosUnidad[k];
            } else {
                cp = reemplazo;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = reemplazo;
        }
        codigos.push_back(cp);
        salida.anchos.push_back(ancho);
    }
    return salida;
}

} // namespace

Marca marcaDe(std::string_view datos)
{
    const auto empieza
        = [&](std::string_view marca) { return datos.substr(0, marca.size()) == marca; };
    if (empieza("\xEF\xBB\xBF"))
        return Marca::utf8;
    if (empieza("\xFF\xFE"))
        return Marca::utf16le;
    if (empieza("\xFE\xFF"))
        return Marca::utf16be;
    return Marca::ninguna;
}

// The lines: each ends at CR LF, LF or a lone CR; what follows the last terminator is a
// line when it is not empty. UTF-16 lines are given as UTF-8.
std::vector<Linea> lineasConTamano(std::string_view datos)
{
    const auto caracteres = caracteresDe(datos);
    const auto &codigos = caracteres.codigos;
    std::vector<Linea> lineas;
    Linea actual;
    bool pendiente = false;
    for (std::size_t k = 0; k < codigos.size(); ++k) {
        const auto codigo = codigos[k];
        if (codigo == '\n' || codigo == '\r') {
            lineas.push_back(actual);
            actual = {};
            pendiente = false;
            if (codigo == '\r' && k + 1 < codigos.size() && codigos[k + 1] == '\n')
                ++k;
            continue;
        }
        if (caracteres.bytes)
            actual.texto += static_cast<char>(codigo);
        else
            agregarUtf8(actual.texto, codigo);
        actual.almacenados += caracteres.anchos[k];
        pendiente = true;
    }
    if (pendiente)
        lineas.push_back(actual);
    return lineas;
}

std::vector<std::string> lineasDe(std::string_view datos)
{
    std::vector<std::string> textos;
    for (auto &linea : lineasConTamano(datos))
        textos.push_back(std::move(linea.texto));
    return textos;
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

namespace {

// Whether the bytes are UTF-8 by the table of well-formed sequences: for each lead byte, the
// range its first continuation byte may take; the later ones are 0x80 to 0xBF.
bool utf8BienFormado(std::string_view texto)
{
    std::size_t i = 0;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(texto[k]); };
    while (i < texto.size()) {
        const unsigned c = b(i);
        int siguen = 0;
        unsigned bajo = 0x80, alto = 0xBF;
        if (c <= 0x7F) {
            siguen = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            siguen = 1;
        } else if (c == 0xE0) {
            siguen = 2, bajo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            siguen = 2;
        } else if (c == 0xED) {
            siguen = 2, alto = 0x9F;
        } else if (c == 0xF0) {
            siguen = 3, bajo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            siguen = 3;
        } else if (c == 0xF4) {
            siguen = 3, alto = 0x8F;
        } else {
            return false;
        }
        ++i;
        for (int k = 0; k < siguen; ++k, ++i) {
            if (i >= texto.size())
                return false;
            const unsigned d = b(i);
            if (d < (k == 0 ? bajo : 0x80u) || d > (k == 0 ? alto : 0xBFu))
                return false;
        }
    }
    return true;
}

// Code page 1252 from 0x80 to 0x9F, each as its UTF-8.
const char *const cp1252[32] = {"\u20AC", "\u0081", "\u201A", "\u0192", "\u201E", "\u2026",
    "\u2020", "\u2021", "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", "\u008D", "\u017D",
    "\u008F", "\u0090", "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
    "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", "\u009D", "\u017E", "\u0178"};

constexpr std::size_t maxMostrada = 4096;

bool esContinuacion(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string listada(const std::string &linea, Marca marca)
{
    std::string corta = linea;
    bool cortada = false;
    if (linea.size() > maxMostrada) {
        std::size_t corte = maxMostrada;
        for (int i = 0; i < 3 && esContinuacion(linea[corte]); ++i)
            --corte;
        corta = linea.substr(0, corte);
        cortada = true;
    }
    if (marca != Marca::ninguna || utf8BienFormado(corta))
        return cortada ? corta + "\u2026" : corta;
    std::string r;
    for (std::size_t i = 0; i < linea.size(); ++i) {
        const auto c = static_cast<unsigned char>(linea[i]);
        std::string caracter;
        if (c < 0x80) {
            caracter = std::string(1, static_cast<char>(c));
        } else if (c < 0xA0) {
            caracter = cp1252[c - 0x80];
        } else {
            // Latin-1: U+00A0 to U+00FF.
            caracter = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        }
        if (r.size() + caracter.size() > maxMostrada)
            return r + "\u2026";
        r += caracter;
    }
    return r;
}

Escaneo escanear(std::string_view datos, std::string_view patron, bool buscar)
{
    Escaneo e;
    const Marca marca = marcaDe(datos);
    for (const auto &linea : lineasConTamano(datos)) {
        ++e.lineas;
        e.bombeos += 1 + linea.almacenados / tamBuffer;
        if (buscar && !e.linea && hayCoincidencia(linea.texto, patron))
            e.linea = listada(linea.texto, marca);
    }
    return e;
}

} // namespace referencia
