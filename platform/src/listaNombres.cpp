// SPDX-License-Identifier: MIT
#include "plataforma/dispositivos.h"

#include "sysfs.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>

namespace plataforma {

using sysfs::empiezaCon;
using sysfs::valorHex;

// Checks the text of a PCI name list line by line and returns an empty string if it is acceptable,
// or else a description of the first problem. The number of leading tabs gives a line's level, and
// cat with id1 to id4 remembers the entries above it, so an indented line is judged and keyed
// under its parents. Each named entry goes into vistas, which exposes repeats. Order matters: a
// parent must come before its children.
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
    // Tested before splitting into lines, so that a compressed list is reported as such and not as
    // a bad first line.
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
        // Whatever follows a carriage return is dropped, then at most one trailing blank. The
        // length limit above is applied before this trimming.
        linea = linea.substr(0, linea.find('\r'));
        if (!linea.empty() && blanco(linea.back()))
            linea.remove_suffix(1);
        // Blank lines and comments are skipped before the level is worked out, so they may be
        // indented in any way and leave the current parent as it is.
        const auto primero = linea.find_first_not_of(" \t");
        if (primero == std::string_view::npos || linea[primero] == '#')
            continue;
        // Only tabs count as levels. A line indented with a space is at level 0 and fails there as
        // a vendor.
        const std::size_t nivel = std::min(linea.find_first_not_of('\t'), linea.size());
        std::string_view p = linea.substr(nivel);
        // Reads a fixed number of hex digits, or gives -1 if the line is too short or holds
        // another character. "10de" goes 1, 16, 269, 4318. At most four digits are asked for, so x
        // cannot overflow.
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
            // The blank after the letter tells a class from a vendor whose ID starts with C. In "C
            // 03  Display", the ID is at 2, a blank at 4, and the name is sought from 5.
            if (p.size() >= 2 && p[0] == 'C' && p[1] == ' ') {
                if ((id1 = hex(2, 2)) < 0 || !blancoEn(4))
                    return error + "clase no válida";
                cat = clase;
                nombre = 5;
            } else if (p.size() >= 2 && p[0] == 'S' && p[1] == ' ') {
                if ((id1 = hex(2, 4)) < 0 || p.size() != 6)
                    return error + "subsistema no válido";
                // Such a line has no name of its own and refers to a vendor that must already be
                // listed, so it skips the name and repeat checks below.
                if (!vistas.count({fabricante, id1, 0, 0, 0}))
                    return error + "el fabricante no existe";
                cat = subsistemaGeneral;
                continue;
            } else if (p.size() >= 2 && p[0] >= 'A' && p[0] <= 'Z' && p[1] == ' ') {
                // Another capital letter opens a section of unknown kind; its indented lines are
                // passed over until the next line at level 0.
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
                // Under an S line the category stays, so its entries are keyed apart from the same
                // vendor's devices.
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
            // A line at this level directly under a vendor, with no device between, is out of
            // place. Directly under a class it is accepted, with id2 still 0.
            switch (cat) {
            case dispositivo:
            case subsistema:
                // Two IDs side by side: for "1028 0001  Name" the digits are at 0 to 3 and 5 to 8,
                // with blanks at 4 and 9.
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
        // "10de" followed by two blanks loses one to the trimming, passes the check at 4 and is
        // caught here with nothing after it.
        if (texto.find_first_not_of(" \t") == std::string_view::npos)
            return error + "falta el nombre";
        // The category is part of the key, so class 03 and vendor 0003 do not collide.
        if (!vistas.insert({cat, id1, id2, id3, id4}).second)
            return error + "entrada repetida";
    }
    return {};
}

} // namespace plataforma
