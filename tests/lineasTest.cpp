// SPDX-License-Identifier: MIT
// The line count of a buffered run on runs far longer than the reader's buffer, on every
// vector path this build has: the vector counters must never overflow, whatever the run.

#include "util/lineas.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using util::Codificacion;
using util::Vectores;

// The text's units, one byte or two in the given order, from the text's bytes.
std::string enCodificacion(const std::string &texto, Codificacion codificacion)
{
    if (codificacion == Codificacion::bytes)
        return texto;
    std::string r;
    r.reserve(texto.size() * 2);
    for (const char c : texto) {
        if (codificacion == Codificacion::utf16le) {
            r += c;
            r += '\0';
        } else {
            r += '\0';
            r += c;
        }
    }
    return r;
}

// Lines by the rule, counted on the text before it is encoded: one per LF, one per CR that
// no LF follows.
std::size_t lineasSegunLaRegla(const std::string &texto)
{
    std::size_t lineas = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\n'
            || (texto[i] == '\r' && (i + 1 == texto.size() || texto[i + 1] != '\n')))
            ++lineas;
    }
    return lineas;
}

// About `largo` characters drawn from `alfabeto`, ending in a terminator.
std::string alAzar(std::size_t largo, const std::string &alfabeto, unsigned semilla)
{
    std::mt19937 azar(semilla);
    std::uniform_int_distribution<std::size_t> cual(0, alfabeto.size() - 1);
    std::string r(largo, ' ');
    for (char &c : r)
        c = alfabeto[cual(azar)];
    r += '\n';
    return r;
}

TEST(ContarLineas, TramosDeMasDeUnMebibyteCuentanTodasSusLineasPorCadaCamino)
{
    struct Caso
    {
        const char *nombre;
        std::string texto;
    };
    const std::size_t mib = std::size_t {1} << 20;
    const std::vector<Caso> casos = {
        // In UTF-16, 2 MiB of line feeds: 1,048,576 lines, each 16-bit counter of the
        // vector code seeing far more than 65,535 of them.
        {"lfs", std::string(mib, '\n')},
        {"crs", std::string(mib, '\r')},
        {"crlfs",
            [&] {
                std::string s;
                while (s.size() < 3 * mib)
                    s += "\r\n";
                return s;
            }()},
        {"mezcla", alAzar(3 * mib + 37, "\r\n\r\nab", 7)},
        {"pocas", alAzar(5 * mib + 3, "abcdefghijklmnopqrstuvwxyz\n", 11)},
    };
    const std::pair<Codificacion, const char *> codificaciones[] = {
        {Codificacion::bytes, "bytes"},
        {Codificacion::utf16le, "utf16le"},
        {Codificacion::utf16be, "utf16be"},
    };
    const std::pair<Vectores, const char *> caminos[]
        = {{Vectores::mejores, "mejores"}, {Vectores::basicos, "basicos"}};
    for (const Caso &c : casos) {
        const std::size_t esperadas = lineasSegunLaRegla(c.texto);
        for (const auto &[codificacion, nombreCodificacion] : codificaciones) {
            const std::string tramo = enCodificacion(c.texto, codificacion);
            for (const auto &[camino, nombreCamino] : caminos) {
                SCOPED_TRACE(std::string(c.nombre) + ", " + nombreCodificacion + ", vectores "
                    + nombreCamino);
                EXPECT_EQ(util::contarLineas(tramo, codificacion, camino), esperadas);
            }
        }
    }
}

} // namespace
