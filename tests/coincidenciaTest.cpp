// SPDX-License-Identifier: MIT
#include "util/coincidencia.h"
#include "util/mayusculas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The rule as the comparison is defined: every window of the pattern's length, both
// sides upper-cased (ASCII letters only).
bool apareceSegunLaRegla(const std::string &patron, const std::string &linea)
{
    if (linea.size() < patron.size())
        return false;
    const std::string buscado = util::mayusculas(patron);
    // Adding on the left avoids subtracting unsigned sizes: a pattern of 17 characters in a line
    // of 18 gives the windows p = 0 and p = 1.
    for (std::size_t p = 0; p + patron.size() <= linea.size(); ++p) {
        if (util::mayusculas(linea.substr(p, patron.size())) == buscado)
            return true;
    }
    return false;
}

// An empty subsystem leaves out the whole &SUBSYS_ part, while a single blank keeps it. The texts
// go in byte for byte, with no trimming, change of case or escaping, so a device of "&DEV_" yields
// &DEV_&DEV_.
TEST(Coincidencia, ConstruyeElPatronConLosTextosTalCual)
{
    struct Caso
    {
        const char *ven;
        const char *dev;
        const char *subsys;
        const char *patron;
    };
    const Caso casos[] = {
        {"ABCD", "12EF", "", "VEN_ABCD&DEV_12EF"},
        {"ABCD", "12EF", "1A2B3C4D", "VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4D"},
        {"abcd", "12ef", "1a2b", "VEN_abcd&DEV_12ef&SUBSYS_1a2b"},
        {"  ", " ", " ", "VEN_  &DEV_ &SUBSYS_ "},
        {" 8086 ", "&DEV_", "", "VEN_ 8086 &DEV_&DEV_"},
        {"\xC3\xB1", "x", "", "VEN_\xC3\xB1&DEV_x"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.patron);
        EXPECT_EQ(util::construirPatron(caso.ven, caso.dev, caso.subsys), caso.patron);
    }
}

TEST(Coincidencia, ComparaCadaVentanaSinMayusculas)
{
    struct Caso
    {
        const char *nombre;
        const char *patron;
        std::string linea;
        bool aparece;
    };
    // The rows with @ and `, [ and {, and _ and DEL pair characters that differ only in bit 0x20,
    // as the two cases of a letter do, so folding by that bit alone would fail them. The DEL
    // literal is split because the A after it would be read as part of the hex escape. The length
    // 13 keeps both NULs around the 11 characters of the pattern.
    const Caso casos[] = {
        {"exacta", "VEN_ABCD&DEV_12EF", "VEN_ABCD&DEV_12EF", true},
        {"dentro de un id", "VEN_ABCD&DEV_12", "PCI\\VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4D", true},
        {"linea en minusculas", "VEN_ABCD&DEV_12EF", "pci\\ven_abcd&dev_12ef", true},
        {"patron en minusculas", "VEN_abcd&DEV_12ef", "PCI\\VEN_ABCD&DEV_12EF", true},
        {"al final de la linea", "VEN_ABCD&DEV_12EF", "%d% = i, PCI\\VEN_ABCD&DEV_12EF", true},
        {"un caracter mas corta", "VEN_ABCD&DEV_12EF", "VEN_ABCD&DEV_12E", false},
        {"cortada al final", "VEN_ABCD&DEV_12EF", "xxVEN_ABCD&DEV_12E", false},
        {"dos veces", "VEN_A&DEV_B", "VEN_A&DEV_B VEN_A&DEV_B", true},
        {"vacia", "VEN_A&DEV_B", "", false},
        {"subsistema distinto", "VEN_A&DEV_B&SUBSYS_1", "VEN_A&DEV_B&SUBSYS_2", false},
        {"sin subsistema en la linea", "VEN_A&DEV_B&SUBSYS_1", "VEN_A&DEV_B", false},
        {"blancos como se escribieron", "VEN_  &DEV_ ", "x VEN_  &DEV_ y", true},
        {"blancos no recortados", "VEN_ A&DEV_B", "VEN_A&DEV_B", false},
        {"arroba no es acento grave", "VEN_@&DEV_1", "VEN_`&DEV_1", false},
        {"corchete no es llave", "VEN_[&DEV_1", "VEN_{&DEV_1", false},
        {"subrayado no es DEL", "VEN_A&DEV_1",
            "VEN\x7F"
            "A&DEV_1",
            false},
        {"v mayuscula con bit 0x20 quitado", "VEN_A&DEV_1", "\x16\x05N_A&DEV_1", false},
        {"no ascii sin plegar", "VEN_\xC3\xB1&DEV_1", "VEN_\xC3\x91&DEV_1", false},
        {"no ascii igual", "VEN_\xC3\xB1&DEV_1", "VEN_\xC3\xB1&DEV_1", true},
        {"con nulos", "VEN_A&DEV_1", std::string("\0VEN_A&DEV_1\0", 13), true},
        {"ascii dotless i no se pliega", "VEN_I&DEV_1", "VEN_\xC4\xB1&DEV_1", false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(util::Patron(caso.patron).aparece(caso.linea), caso.aparece);
        // The plain rule must give the same hand-written answers, since the next test uses it as
        // the reference for its generated lines.
        EXPECT_EQ(apareceSegunLaRegla(caso.patron, caso.linea), caso.aparece);
    }
}

TEST(Coincidencia, EnCadaPosicionYLargoComoLaRegla)
{
    // The pattern at every offset of lines of every length up to a few vector widths, in
    // every case, with near misses around it.
    const std::string patron = "VEN_10DE&DEV_1C82";
    const util::Patron buscado(patron);
    const std::string vecinos[] = {"", "ven_10de&dev_1c8", "VEN_10DE&DEV_1C8", "ve", "VEN_", "v",
        "VEN_10DE&DEV_1C82", "ven_10de&dev_1c82", "Ven_10dE&dEv_1c82"};
    long comparadas = 0;
    for (std::size_t largo = 0; largo <= 70; ++largo) {
        for (const auto &vecino : vecinos) {
            for (std::size_t p = 0; p <= largo; ++p) {
                std::string linea(largo, '.');
                // Both counts are equal, so the line keeps its length and a neighbour that runs
                // past the end is cut: with largo 10 and p 8, "VEN_" writes only VE. At p == largo
                // nothing is written.
                linea.replace(p, std::min(vecino.size(), largo - p), vecino, 0,
                    std::min(vecino.size(), largo - p));
                SCOPED_TRACE(linea);
                ASSERT_EQ(buscado.aparece(linea), apareceSegunLaRegla(patron, linea));
                ++comparadas;
            }
        }
    }
    // And lines drawn from the pattern's own letters in both cases.
    std::uint32_t semilla = 12345;
    const std::string letras = "VEN_10DE&DEV_1C82ven_dec`@[{\x7F\x16";
    for (int i = 0; i < 20000; ++i) {
        std::string linea;
        // The unsigned product wraps, and the fixed seed gives the same lines in every run. The
        // draws shift the state right first because the low bits of such a generator repeat soon.
        semilla = semilla * 1103515245u + 12345u;
        const std::size_t largo = (semilla >> 16) % 60;
        for (std::size_t k = 0; k < largo; ++k) {
            semilla = semilla * 1103515245u + 12345u;
            linea += letras[(semilla >> 16) % letras.size()];
        }
        semilla = semilla * 1103515245u + 12345u;
        // About one line in three gets the pattern in mixed case, which random letters would
        // hardly ever spell. The + 1 allows insertion at the very end and avoids a modulo by zero
        // on an empty line.
        if ((semilla >> 16) % 3 == 0)
            linea.insert((semilla >> 8) % (linea.size() + 1), "vEn_10De&DeV_1c82");
        SCOPED_TRACE(linea);
        ASSERT_EQ(buscado.aparece(linea), apareceSegunLaRegla(patron, linea));
        ++comparadas;
    }
    // The grid gives 9 texts times 2556 pairs of length and offset, 23004 comparisons, and the
    // drawn lines add 20000.
    EXPECT_GT(comparadas, 20000);
}

TEST(Coincidencia, MayusculasSoloAscii)
{
    EXPECT_EQ(util::mayusculas("abc xyz_AZ@`{\xC3\xB1i\xFF"), "ABC XYZ_AZ@`{\xC3\xB1I\xFF");
    EXPECT_TRUE(util::igualesSinMayusculas("Buscando en /a", "BUSCANDO EN /A"));
    EXPECT_TRUE(util::igualesSinMayusculas("", ""));
    EXPECT_FALSE(util::igualesSinMayusculas("a", "a "));
    // Lower and upper ñ in UTF-8 also differ only in bit 0x20, B1 against 91 in the second byte,
    // yet they must not compare equal.
    EXPECT_FALSE(util::igualesSinMayusculas("\xC3\xB1", "\xC3\x91"));
    EXPECT_FALSE(util::igualesSinMayusculas("@", "`"));
}

} // namespace
