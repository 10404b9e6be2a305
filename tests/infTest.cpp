// SPDX-License-Identifier: MIT
// The setup-file reader: sections, comments, continuations, strings by language, the
// version data and the manufacturers, each case in every form a setup file is stored in;
// and bad input, which is skipped or left missing with a warning, never more.

#include "soporte/infPrueba.h"

#include "util/idsDispositivo.h"
#include "util/inf.h"
#include "util/rango.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using prueba::FormaInf;

// Reads `texto` in every form and checks that they all read the same; gives the first.
util::ArchivoInf leerEnCadaForma(const std::string &texto)
{
    // Holds the 8-bit reading that the other forms are compared with. formasInf has to list
    // ochoBits first: a form met before it would be compared with an empty result.
    util::ArchivoInf primero;
    for (const FormaInf forma : prueba::formasInf) {
        SCOPED_TRACE(prueba::nombre(forma));
        util::ArchivoInf inf = util::leerInf(prueba::bytesInf(texto, forma));
        if (forma == FormaInf::ochoBits) {
            primero = std::move(inf);
            continue;
        }
        // Warnings, provider and lines are compared across forms; class, date and manufacturers
        // are not, so what a test checks of those comes from the 8-bit reading alone.
        EXPECT_EQ(inf.avisos, primero.avisos);
        EXPECT_EQ(inf.proveedor, primero.proveedor);
        EXPECT_EQ(inf.lineas.size(), primero.lineas.size());
        // EXPECT_EQ records a failure but does not stop, so a form with a different number of
        // lines leaves here before the loop below can index past the shorter list.
        if (inf.lineas.size() != primero.lineas.size())
            continue;
        for (std::size_t i = 0; i < inf.lineas.size(); ++i) {
            EXPECT_EQ(inf.lineas[i].numero, primero.lineas[i].numero);
            EXPECT_EQ(inf.lineas[i].clave, primero.lineas[i].clave);
            EXPECT_EQ(inf.lineas[i].campos, primero.lineas[i].campos);
        }
    }
    return primero;
}

using Campos = std::vector<std::optional<std::string>>;

TEST(Inf, Sintaxis)
{
    const std::string texto = "[version]\n"
                              "Provider = \"Acme; Inc\"   ; el ';' entre comillas no comenta\n"
                              "DriverVer = 02/29/2024, 1.2\n"
                              "[Manufacturer]\n"
                              "%Mfg%=M, NTamd64.10.0...16299 , NTamd64\n"
                              "[VERSION]\n"
                              "Class=Net\n"
                              "CatalogFile.NTamd64=acme.cat\n"
                              "[m.ntamd64]\n"
                              "%Desc% = Inst, \\\n"
                              "   PCI\\VEN_1111&DEV_2222, \\ ; un comentario tras la barra\n"
                              "   \"PCI\\VEN_1111\"\n"
                              "Otro = \"a,b\", %%x%%, \"\"\"\"\n"
                              "[Strings]\n"
                              "Mfg=\"100%% Acme\"\n"
                              "Desc=\"Tarjeta de red\"\n"
                              "[Nadie]\n"
                              "x = %Desc%\n";
    const util::ArchivoInf inf = leerEnCadaForma(texto);
    EXPECT_EQ(inf.avisos, std::vector<std::string>());
    // The first ';' is inside quotes and stays in the value; the one after the closing quote
    // starts a comment, and the spaces before it go too.
    EXPECT_EQ(inf.proveedor, "Acme; Inc");
    EXPECT_EQ(inf.clase, "Net"); // the two [Version] sections are one
    // The key in the text is CatalogFile.NTamd64: a decorated catalog entry is enough.
    EXPECT_TRUE(inf.catalogo);
    EXPECT_FALSE(inf.extension);
    ASSERT_TRUE(inf.driverVer.fecha);
    EXPECT_EQ(util::textoFecha(*inf.driverVer.fecha), "2024-02-29");
    ASSERT_TRUE(inf.driverVer.version);
    // The file gives only "1.2"; the parts left out read as zero.
    EXPECT_EQ(util::textoVersion(*inf.driverVer.version), "1.2.0.0");

    ASSERT_EQ(inf.fabricantes.size(), 1u);
    // Two steps give this name: %Mfg% is looked up in [Strings], and the doubled percent sign in
    // "100%% Acme" becomes a single one.
    EXPECT_EQ(inf.fabricantes[0].nombre, "100% Acme");
    EXPECT_EQ(inf.fabricantes[0].modelos, "M");
    // The decorations keep the order of the file and lose the spaces around the commas.
    EXPECT_EQ(inf.fabricantes[0].decoraciones,
        (std::vector<std::string> {"NTamd64.10.0...16299", "NTamd64"}));

    // Only what the ranking reads has its fields: not a section no one names.
    const util::SeccionInf *nadie = inf.seccion("Nadie");
    ASSERT_NE(nadie, nullptr);
    ASSERT_EQ(nadie->lineas.size(), 1u);
    // A section holds indexes into inf.lineas, not the lines themselves. Here the '=' is recorded
    // although the fields were left empty.
    EXPECT_TRUE(inf.lineas[nadie->lineas[0]].tieneIgual);
    EXPECT_EQ(inf.lineas[nadie->lineas[0]].campos, Campos {});
    // Asked for in capitals and written in small letters: the lookup ignores case, while the
    // section keeps its name as the file spells it.
    const util::SeccionInf *modelos = inf.seccion("M.NTAMD64");
    ASSERT_NE(modelos, nullptr);
    EXPECT_EQ(modelos->nombre, "m.ntamd64");
    ASSERT_EQ(modelos->lineas.size(), 2u);
    const util::LineaInf &l = inf.lineas[modelos->lineas[0]];
    EXPECT_EQ(l.numero, 10u); // a continued line is numbered by its first line
    EXPECT_EQ(l.clave, "Tarjeta de red");
    EXPECT_EQ(l.campos, (Campos {"Inst", "PCI\\VEN_1111&DEV_2222", "PCI\\VEN_1111"}));
    const util::LineaInf &otro = inf.lineas[modelos->lineas[1]];
    EXPECT_EQ(otro.numero, 13u);
    // Three quoting rules in one line: a comma inside quotes does not split a field, %%x%% is a
    // literal %x% and not a reference, and four quotes in a row are a quoted string holding one
    // quote.
    EXPECT_EQ(otro.campos, (Campos {"a,b", "%x%", "\""}));
}

TEST(Inf, CadenasPorIdioma)
{
    struct Caso
    {
        const char *nombre;
        std::string secciones;
        std::string esperada;
    };
    // The order of preference is 0C0A, then the lowest of the other Spanish numbers (040a before
    // 080A, wherever each stands in the file), then plain [Strings]. English never wins over
    // [Strings]. The fallback goes key by key, so a Spanish section without D does not hide the
    // neutral D.
    const Caso casos[] = {
        {"español moderno primero",
            "[Strings]\nD=\"neutro\"\n[Strings.0409]\nD=\"inglés\"\n[Strings.080a]\nD=\"méxico\"\n"
            "[strings.0C0A]\nD=\"moderno\"\n[Strings.040a]\nD=\"tradicional\"\n",
            "moderno"},
        {"luego el número más bajo de la familia",
            "[Strings.080A]\nD=\"méxico\"\n[Strings.0409]\nD=\"inglés\"\n[Strings.040a]\n"
            "D=\"tradicional\"\n[Strings]\nD=\"neutro\"\n",
            "tradicional"},
        {"sin español, [Strings]", "[Strings.0409]\nD=\"inglés\"\n[Strings]\nD=\"neutro\"\n",
            "neutro"},
        {"la clave que el español no tiene, de [Strings]",
            "[Strings.0c0a]\nOtra=\"x\"\n[Strings]\nD=\"neutro\"\n", "neutro"},
        {"sin comillas y sin distinguir mayúsculas", "[STRINGS]\nd = sin comillas \n",
            "sin comillas"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Provider comes before every strings section, so %D% can be settled only once the whole
        // text has been read.
        const util::ArchivoInf inf = leerEnCadaForma("[Version]\nProvider=%D%\n" + caso.secciones);
        EXPECT_EQ(inf.proveedor, caso.esperada);
        EXPECT_EQ(inf.avisos, std::vector<std::string>());
    }
}

TEST(Inf, DriverVer)
{
    struct Caso
    {
        const char *valor;
        std::optional<std::string> fecha, version;
        bool aviso;
    };
    // The date is month first, and each half is judged alone: 02/29/2023 is no real day, yet its
    // version 1.0 is kept, and 1.x is refused while its date stays. A version left out altogether
    // gives no warning; an empty value does.
    const Caso casos[] = {
        {"12/31/2023,10.0.19041.1", "2023-12-31", "10.0.19041.1", false},
        {"1/5/2023,3", "2023-01-05", "3.0.0.0", false},
        {"02/29/2023,1.0", std::nullopt, "1.0.0.0", true},
        {"13/01/2020,1.0", std::nullopt, "1.0.0.0", true},
        {"0a/01/2020,1.0", std::nullopt, "1.0.0.0", true},
        {"01/01/2020,1.x", "2020-01-01", std::nullopt, true},
        {"01/01/2020,1.2.3.4.5", "2020-01-01", std::nullopt, true},
        {"01/01/2020,70000.0", "2020-01-01", std::nullopt, true},
        {"01/01/2020", "2020-01-01", std::nullopt, false},
        {"", std::nullopt, std::nullopt, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.valor);
        const util::ArchivoInf inf
            = leerEnCadaForma(std::string("[Version]\nDriverVer=") + caso.valor + "\n");
        const auto &d = inf.driverVer;
        // An absent date stays nullopt instead of being dereferenced, so one comparison covers
        // both the presence and the text.
        EXPECT_EQ(d.fecha ? std::optional(util::textoFecha(*d.fecha)) : std::nullopt, caso.fecha);
        EXPECT_EQ(
            d.version ? std::optional(util::textoVersion(*d.version)) : std::nullopt, caso.version);
        // Only whether there was a warning is checked here; the wording is checked in
        // EntradaMalaNoDetieneNada.
        EXPECT_EQ(!inf.avisos.empty(), caso.aviso);
    }
}

// Bad input: each case keeps the good Models line found, and says what it skipped.
TEST(Inf, EntradaMalaNoDetieneNada)
{
    const util::IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    // Six lines, ending inside [Inst]. A tail that opens with a key and not a section header
    // therefore adds that key to [Inst], the section the good model names.
    const std::string base = "[Version]\n"
                             "Class=Net\n"
                             "DriverVer=01/01/2020,1.0\n"
                             "[Manufacturer]\n"
                             "F=M,NTamd64\n"
                             "[Inst]\n";
    const std::string buena = "[M.NTamd64]\nD=Inst, PCI\\VEN_8086&DEV_1502\n";
    struct Caso
    {
        const char *nombre;
        std::string cola; // from line 7 on
        std::vector<std::string> avisos;
        // The good line's key is a bare D, not a %reference%, so it is its own description. The
        // cases whose %key% cannot be resolved expect none.
        std::optional<std::string> descripcion = "D";
        // The date in [Version]. The two DriverVer cases put a bad date in [Inst], and the
        // candidate is then left with no date instead of falling back to this one.
        std::optional<std::string> fecha = "2020-01-01";
    };
    const Caso casos[] = {
        {"corchete sin cerrar", "[Roto\nx=1\n" + buena, {"línea 7: «[» sin «]»: sección omitida"}},
        {"modelo sin sección de instalación",
            buena + "E=, PCI\\VEN_8086&DEV_1502\nPCI\\VEN_8086&DEV_1502\n",
            {"línea 9: modelo sin sección de instalación, omitido",
                "línea 10: modelo sin «=», omitido"}},
        {"clave sin cadena", "[M.NTamd64]\n%Nada%=Inst, PCI\\VEN_8086&DEV_1502\n",
            {"línea 8: no hay cadena para %Nada%"}, std::nullopt},
        {"cadena que se refiere a sí misma",
            "[M.NTamd64]\n%Yo%=Inst, PCI\\VEN_8086&DEV_1502\n[Strings]\nYo=\"a %yo% b\"\n",
            {"línea 10: la cadena %Yo% se refiere a sí misma"}, std::nullopt},
        {"DriverVer con letras", "DriverVer=0a/01/2020,1.0\n" + buena,
            {"línea 7: fecha de DriverVer no válida: «0a/01/2020»"}, "D", std::nullopt},
        {"DriverVer del mes 13", "DriverVer=13/01/2020,1.0\n" + buena,
            {"línea 7: fecha de DriverVer no válida: «13/01/2020»"}, "D", std::nullopt},
        {"línea de 64 KiB", "Larga=" + std::string(64 * 1024, 'x') + "\n" + buena,
            {"línea 7: línea de más de 4096 caracteres, omitida"}},
        {"barra al final del archivo", buena.substr(0, buena.size() - 1) + ", \\\n",
            {"línea 8: «\\» al final del archivo"}},
        {"porcentaje sin cerrar", "[M.NTamd64]\nD%=Inst, PCI\\VEN_8086&DEV_1502\n", {}, "D%"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (const FormaInf forma : prueba::formasInf) {
            SCOPED_TRACE(prueba::nombre(forma));
            const util::ArchivoInf inf = util::leerInf(prueba::bytesInf(base + caso.cola, forma));
            // Starts from the reader's warnings and is handed to candidatosInf, so one list shows
            // what both steps reported, in that order.
            std::vector<std::string> avisos = inf.avisos;
            const auto cs = util::candidatosInf(inf, ids, {}, avisos);
            EXPECT_EQ(avisos, caso.avisos);
            // An ASSERT, since cs[0] is read next; a failure ends the whole test, not just this
            // form.
            ASSERT_EQ(cs.size(), 1u);
            EXPECT_TRUE(cs[0].aplica);
            EXPECT_EQ(cs[0].descripcion, caso.descripcion);
            EXPECT_EQ(cs[0].driverVer.fecha
                    ? std::optional(util::textoFecha(*cs[0].driverVer.fecha))
                    : std::nullopt,
                caso.fecha);
        }
    }
}

// Broken UTF-16: the bad unit becomes U+FFFD, with a warning, and the rest is read.
TEST(Inf, Utf16Roto)
{
    const util::IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    // The X sits in a comment line, so damaging it cannot change the model below, which must still
    // be found.
    const std::string texto
        = "[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\n; X\nD=Inst, PCI\\VEN_8086&DEV_1502\n";
    std::string bytes = prueba::bytesInf(texto, FormaInf::utf16le);
    // The length 2 is needed because a plain literal would end at the NUL. X followed by a zero
    // byte is the letter as a little-endian UTF-16 unit.
    const std::size_t x = bytes.find(std::string("X\0", 2));
    ASSERT_NE(x, std::string::npos);
    struct Caso
    {
        const char *nombre;
        std::string bytes;
    };
    std::string suelto = bytes;
    // Low byte first: 58 00 becomes 00 D8, the unit D800. The next unit is the line feed, which
    // cannot complete the pair.
    suelto[x] = '\x00';
    suelto[x + 1] = '\xD8'; // a high surrogate with no low one after it
    // The second case adds one byte to sound text, so the length is odd and the last byte has no
    // partner.
    const Caso casos[] = {
        {"sustituto suelto", suelto},
        {"byte final sin pareja", bytes + "A"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const util::ArchivoInf inf = util::leerInf(caso.bytes);
        EXPECT_EQ(inf.avisos,
            std::vector<std::string> {
                "UTF-16 no válido (sustituto suelto o byte final sin pareja)"});
        std::vector<std::string> avisos;
        EXPECT_EQ(util::candidatosInf(inf, ids, {}, avisos).size(), 1u);
    }
    // EF BF BD is U+FFFD in UTF-8, the form textoInf gives its text in.
    EXPECT_NE(util::textoInf(suelto).find("\xEF\xBF\xBD"), std::string::npos);
}

// Text that is not a setup file at all is read without a crash, and gives nothing.
TEST(Inf, BasuraNoRompeNada)
{
    const util::IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {"PCI\\VEN_8086"}};
    // The length 8 on the text with NULs keeps them: seven characters written out plus the
    // literal's own terminator.
    const std::string casos[] = {"", "\xFF\xFE", "\xFE\xFF\x00", "\xEF\xBB\xBF", "[", "]", "=",
        ",,,", "%", "%%%", "\\", "\"", "[Manufacturer]\n=\n,\n%a%\n", "[Manufacturer]\nF=M,\"NT",
        "[Manufacturer]\nF=M,NTamd64.x\n[M.NTamd64.x]\nD=I,PCI\\VEN_8086\n",
        std::string("\0\0\0[\0]\0", 8), "[Strings]\n\"=\"\n=\n"};
    for (const std::string &caso : casos) {
        SCOPED_TRACE(caso);
        const util::ArchivoInf inf = util::leerInf(caso);
        std::vector<std::string> avisos;
        const auto cs = util::candidatosInf(inf, ids, {}, avisos);
        // No candidates at all passes too. The NTamd64.x text has a model with an ID from the
        // second list, so a candidate may come back there, but it must not apply.
        for (const auto &c : cs)
            EXPECT_FALSE(c.aplica);
    }
}

} // namespace
