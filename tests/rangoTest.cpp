// SPDX-License-Identifier: MIT
// Windows' ranking of a setup file's lines for one device, as tables of small files, each
// read in every form a setup file is stored in: the identifier score, the Models section
// a target takes, the install section, the order of candidates, mentions and extensions.

#include "soporte/infPrueba.h"

#include "util/idsDispositivo.h"
#include "util/inf.h"
#include "util/rango.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using prueba::FormaInf;
using util::Candidato;
using util::IdsDispositivo;
using util::Objetivo;

// What a test compares of a candidate: one line of text.
std::string resumen(const Candidato &c)
{
    std::string r = std::to_string(c.linea) + " " + c.seccion.value_or("-") + " "
        + (c.aplica ? "aplica" : "no") + " «" + c.motivo + "» " + util::textoTipo(c.tipo) + " "
        + util::textoRango(c).value_or("-") + " " + c.idDispositivo + "=" + c.idInf;
    // The mark is added only when the candidate is chosen, so comparing summaries also proves that
    // no other candidate of the list carries it.
    if (c.elegido)
        r += " ELEGIDO";
    return r;
}

// The order of `cs` is kept, so comparing two of these lists checks the ranking as well as the
// content, and a failing comparison prints readable lines.
std::vector<std::string> resumenes(const std::vector<Candidato> &cs)
{
    std::vector<std::string> r;
    for (const Candidato &c : cs)
        r.push_back(resumen(c));
    return r;
}

// The candidates of `texto` for `ids` and `objetivo`, sorted, after checking that every
// form of the file gives the same ones and the same warnings.
std::vector<Candidato> candidatos(const std::string &texto, const IdsDispositivo &ids,
    const Objetivo &objetivo = {}, std::vector<std::string> *avisos = nullptr)
{
    // Both are filled by the `ochoBits` pass and are what the other forms are compared with. That
    // form has to come first in `formasInf`; a form read before it would be compared with empty
    // lists.
    std::vector<Candidato> primero;
    std::vector<std::string> avisosPrimero;
    for (const FormaInf forma : prueba::formasInf) {
        SCOPED_TRACE(prueba::nombre(forma));
        const util::ArchivoInf inf = util::leerInf(prueba::bytesInf(texto, forma));
        // A copy, since `inf` is const and `candidatosInf` takes the list as well. The comparison
        // below thus covers the warnings of reading and those of ranking together.
        std::vector<std::string> a = inf.avisos;
        auto cs = util::candidatosInf(inf, ids, objetivo, a);
        // Sorting comes before any comparison or copy, because the tests expect the best candidate
        // at index 0 and read `elegido` from the sorted list.
        util::ordenarCandidatos(cs);
        if (forma == FormaInf::ochoBits) {
            primero = cs;
            avisosPrimero = a;
        } else {
            EXPECT_EQ(resumenes(cs), resumenes(primero));
            EXPECT_EQ(a, avisosPrimero);
        }
    }
    // A null `avisos` means the caller does not want the warnings; they have been compared between
    // forms all the same.
    if (avisos)
        *avisos = avisosPrimero;
    return primero;
}

const std::string cabecera = "[Version]\n"
                             "Signature=\"$Windows NT$\"\n"
                             "Class=Net\n"
                             "Provider=%Prov%\n"
                             "DriverVer=03/04/2021,1.2.3.4\n"
                             "\n"
                             "[Strings]\n"
                             "Prov=\"Proveedor\"\n"
                             "Mfg=\"Fabricante\"\n"
                             "Desc=\"Tarjeta\"\n"
                             "[Inst]\n"
                             "CopyFiles=x\n";

// Each device ID is put in each place of a Models line. A hardware ID of the device scores 0x0000
// against the line's hardware ID and 0x1000 against a compatible one; a compatible ID of the
// device scores 0x2000 and 0x3000. The ID's position in the device's own list is added to that,
// and a lower rank is better.
TEST(Rango, EjemploDeMicrosoft)
{
    const IdsDispositivo ids {{"ACME\\HW1", "ACME\\HW2"}, {"ACME\\C1", "ACME\\C2"}};
    struct Caso
    {
        const char *idDispositivo;
        const char *enHw, *enCompatible1, *enCompatible2; // the rank in each place of the line
    };
    // The line's compatible IDs count 0x100 per place, but only against a compatible ID of the
    // device. ACME\C2, second in its list, gives 0x3000 + 1 in the first compatible place and
    // 0x3000 + 0x100 + 1 = 0x3101 in the second, while ACME\HW2 gives 0x1001 in both.
    const Caso casos[] = {
        {"ACME\\HW1", "0x??FF0000", "0x??FF1000", "0x??FF1000"},
        {"ACME\\HW2", "0x??FF0001", "0x??FF1001", "0x??FF1001"},
        {"ACME\\C1", "0x??FF2000", "0x??FF3000", "0x??FF3100"},
        {"ACME\\C2", "0x??FF2001", "0x??FF3001", "0x??FF3101"},
    };
    for (const Caso &caso : casos) {
        const std::string id = caso.idDispositivo;
        // The entries run in the same order as `esperados`: the ID as hardware ID, as first
        // compatible and as second compatible. The ACME\OTRO fillers belong to no list of the
        // device, so they hold a place without adding a match.
        const std::string lineas[]
            = {"%Desc%=Inst, " + id, "%Desc%=Inst, ACME\\OTRO, " + id + ", ACME\\OTRO2",
                "%Desc%=Inst, ACME\\OTRO, ACME\\OTRO2, " + id};
        const std::string esperados[] = {caso.enHw, caso.enCompatible1, caso.enCompatible2};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(id + " columna " + std::to_string(k));
            // No target is passed, so the default one applies, which the reasons expected in other
            // tests show as amd64:10.0.26100. The NTamd64 section therefore fits it.
            const auto cs = candidatos(
                cabecera + "[Manufacturer]\n%Mfg%=M,NTamd64\n[M.NTamd64]\n" + lineas[k] + "\n",
                ids);
            // An ASSERT, because the lines after it index `cs[0]`, which must not be touched in an
            // empty list.
            ASSERT_EQ(cs.size(), 1u);
            EXPECT_EQ(util::textoRango(cs[0]), esperados[k]);
            EXPECT_EQ(cs[0].idDispositivo, id);
            EXPECT_EQ(cs[0].idInf, id);
            EXPECT_TRUE(cs[0].elegido);
        }
    }
}

// The best pair of a line counts: a line whose compatible ID is the device's hardware ID
// beats its own hardware ID being a compatible one.
TEST(Rango, CuentaLaMejorPareja)
{
    // The line offers two pairs: ACME\C1 of the device with the line's hardware ID, worth 0x2000,
    // and ACME\HW1 with its first compatible ID, worth 0x1000. The lower one has to win, whatever
    // the order in which the line names them.
    const IdsDispositivo ids {{"ACME\\HW1"}, {"ACME\\C1"}};
    const auto cs = candidatos(cabecera
            + "[Manufacturer]\n%Mfg%=M,NTamd64\n[M.NTamd64]\n%Desc%=Inst, acme\\c1, ACME\\HW1\n",
        ids);
    ASSERT_EQ(cs.size(), 1u);
    // "hw=compatible" gives the device's side first and the line's side second. The ID pair at the
    // end is that of the winning match, so ACME\C1 does not appear.
    EXPECT_EQ(resumen(cs[0]),
        "16 M.NTamd64 aplica «sección M.NTamd64 elegida para amd64:10.0.26100» hw=compatible "
        "0x??FF1000 ACME\\HW1=ACME\\HW1 ELEGIDO");
}

// A section without decoration serves x86 only, and even there it loses to [M.NTx86]. For amd64
// and arm64 it is ruled out outright instead of being kept as a fallback.
TEST(Rango, ArquitecturaDeLaSeccion)
{
    const IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    const std::string modelos = "[M]\n%Desc%=Inst, PCI\\VEN_8086&DEV_1502\n"
                                "[M.NTx86]\n%Desc%=Inst, PCI\\VEN_8086&DEV_1502\n"
                                "[M.NTamd64]\n%Desc%=Inst, PCI\\VEN_8086&DEV_1502\n"
                                "[M.NTarm64]\n%Desc%=Inst, PCI\\VEN_8086&DEV_1502\n";
    const std::string todas
        = cabecera + "[Manufacturer]\n%Mfg%=M,NTx86,NTamd64,NTarm64\n" + modelos;
    // The sections are the same four, but this Manufacturer line leaves out NTarm64. [M.NTarm64]
    // is then still in the file without being one of its Models sections.
    const std::string dos = cabecera + "[Manufacturer]\n%Mfg%=M,NTx86,NTamd64\n" + modelos;
    // Lines 15 to 22 hold the four sections: M at 16, x86 at 18, amd64 at 20, arm64 at 22.
    const std::string h = " hw=hw 0x??FF0000 PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502";
    struct Caso
    {
        const char *nombre;
        const std::string *inf;
        const char *objetivo;
        std::vector<std::string> esperado;
    };
    // In each row the line that applies comes first, the ranked lines that do not apply follow in
    // file order, and mentions close the list. In the last row nothing applies to arm64, so no
    // line carries ELEGIDO: being first in the list is not enough to be chosen.
    const Caso casos[] = {
        {"x86", &todas, "x86",
            {"18 M.NTx86 aplica «sección M.NTx86 elegida para x86:10.0.26100»" + h + " ELEGIDO",
                "16 M no «sección M no elegida: M.NTx86 se ajusta mejor a x86:10.0.26100»" + h,
                "20 M.NTamd64 no «otra arquitectura (M.NTamd64)»" + h,
                "22 M.NTarm64 no «otra arquitectura (M.NTarm64)»" + h}},
        {"amd64", &todas, "amd64",
            {"20 M.NTamd64 aplica «sección M.NTamd64 elegida para amd64:10.0.26100»" + h
                    + " ELEGIDO",
                "16 M no «solo x86: sección sin decoración»" + h,
                "18 M.NTx86 no «otra arquitectura (M.NTx86)»" + h,
                "22 M.NTarm64 no «otra arquitectura (M.NTarm64)»" + h}},
        {"arm64", &todas, "arm64",
            {"22 M.NTarm64 aplica «sección M.NTarm64 elegida para arm64:10.0.26100»" + h
                    + " ELEGIDO",
                "16 M no «solo x86: sección sin decoración»" + h,
                "18 M.NTx86 no «otra arquitectura (M.NTx86)»" + h,
                "20 M.NTamd64 no «otra arquitectura (M.NTamd64)»" + h}},
        // Two decorations: [M.NTarm64] is named by no one, so its line is only a mention.
        {"dos decoraciones, x86", &dos, "x86",
            {"18 M.NTx86 aplica «sección M.NTx86 elegida para x86:10.0.26100»" + h + " ELEGIDO",
                "16 M no «sección M no elegida: M.NTx86 se ajusta mejor a x86:10.0.26100»" + h,
                "20 M.NTamd64 no «otra arquitectura (M.NTamd64)»" + h,
                "22 M.NTarm64 no «mención, no modelo» mencion - "
                "PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502"}},
        {"dos decoraciones, amd64", &dos, "amd64",
            {"20 M.NTamd64 aplica «sección M.NTamd64 elegida para amd64:10.0.26100»" + h
                    + " ELEGIDO",
                "16 M no «solo x86: sección sin decoración»" + h,
                "18 M.NTx86 no «otra arquitectura (M.NTx86)»" + h,
                "22 M.NTarm64 no «mención, no modelo» mencion - "
                "PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502"}},
        {"dos decoraciones, arm64", &dos, "arm64",
            {"16 M no «solo x86: sección sin decoración»" + h,
                "18 M.NTx86 no «otra arquitectura (M.NTx86)»" + h,
                "20 M.NTamd64 no «otra arquitectura (M.NTamd64)»" + h,
                "22 M.NTarm64 no «mención, no modelo» mencion - "
                "PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto objetivo = util::leerObjetivo(caso.objetivo);
        // The next statement dereferences the optional, so a target that cannot be read must end
        // the test here.
        ASSERT_TRUE(objetivo);
        EXPECT_EQ(resumenes(candidatos(*caso.inf, ids, *objetivo)), caso.esperado);
    }
}

// Among the sections of the right architecture, those that ask for a later Windows than the
// target's drop out, and of the rest the one with the highest version is taken.
TEST(Rango, VersionDeWindows)
{
    const IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    const std::string linea = "%Desc%=Inst, PCI\\VEN_8086&DEV_1502\n";
    // In NTamd64.10.0...14393 the last number is the build; the two empty fields before it are the
    // product type and the suite mask. The section thus asks for Windows 10.0 from build 14393 on.
    const std::string fabricante
        = cabecera + "[Manufacturer]\n%Mfg%=M,NTamd64.6.1,NTamd64.10.0,NTamd64.10.0...14393\n";
    const std::string llenas = fabricante + "[M.NTamd64.6.1]\n" + linea + "[M.NTamd64.10.0]\n"
        + linea + "[M.NTamd64.10.0...14393]\n" + linea;
    // The only difference from `llenas` is that the 14393 section has a header and no lines. It
    // must still take part in the choice of section.
    const std::string vacia = fabricante + "[M.NTamd64.6.1]\n" + linea + "[M.NTamd64.10.0]\n"
        + linea + "[M.NTamd64.10.0...14393]\n";
    // 6.1 at line 16, 10.0 at 18, 14393 at 20.
    const std::string h = " hw=hw 0x??FF0000 PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502";
    struct Caso
    {
        const char *nombre;
        const std::string *inf;
        const char *objetivo;
        std::vector<std::string> esperado;
    };
    // Build 10240 is below 14393, so 10.0 wins; 19045 is above it, so the 14393 section wins.
    // Target 6.3 reads as 6.3.0 and can use only 6.1. With the empty section, 19045 selects it and
    // gets no driver at all, while 10240 never reaches it and still takes 10.0. Having no lines,
    // the empty section yields no candidate of its own and shows up only in the reasons of others.
    const Caso casos[] = {
        {"10240", &llenas, "amd64:10.0.10240",
            {"18 M.NTamd64.10.0 aplica «sección M.NTamd64.10.0 elegida para amd64:10.0.10240»" + h
                    + " ELEGIDO",
                "16 M.NTamd64.6.1 no «sección M.NTamd64.6.1 no elegida: M.NTamd64.10.0 se ajusta "
                "mejor a amd64:10.0.10240»"
                    + h,
                "20 M.NTamd64.10.0...14393 no «sección M.NTamd64.10.0...14393 para una versión "
                "posterior de Windows»"
                    + h}},
        {"19045", &llenas, "amd64:10.0.19045",
            {"20 M.NTamd64.10.0...14393 aplica «sección M.NTamd64.10.0...14393 elegida para "
             "amd64:10.0.19045»"
                    + h + " ELEGIDO",
                "16 M.NTamd64.6.1 no «sección M.NTamd64.6.1 no elegida: M.NTamd64.10.0...14393 se "
                "ajusta mejor a amd64:10.0.19045»"
                    + h,
                "18 M.NTamd64.10.0 no «sección M.NTamd64.10.0 no elegida: M.NTamd64.10.0...14393 "
                "se ajusta mejor a amd64:10.0.19045»"
                    + h}},
        {"6.3", &llenas, "amd64:6.3",
            {"16 M.NTamd64.6.1 aplica «sección M.NTamd64.6.1 elegida para amd64:6.3.0»" + h
                    + " ELEGIDO",
                "18 M.NTamd64.10.0 no «sección M.NTamd64.10.0 para una versión posterior de "
                "Windows»"
                    + h,
                "20 M.NTamd64.10.0...14393 no «sección M.NTamd64.10.0...14393 para una versión "
                "posterior de Windows»"
                    + h}},
        {"vacía, 19045", &vacia, "amd64:10.0.19045",
            {"16 M.NTamd64.6.1 no «excluida por la sección vacía M.NTamd64.10.0...14393»" + h,
                "18 M.NTamd64.10.0 no «excluida por la sección vacía M.NTamd64.10.0...14393»" + h}},
        {"vacía, 10240", &vacia, "amd64:10.0.10240",
            {"18 M.NTamd64.10.0 aplica «sección M.NTamd64.10.0 elegida para amd64:10.0.10240»" + h
                    + " ELEGIDO",
                "16 M.NTamd64.6.1 no «sección M.NTamd64.6.1 no elegida: M.NTamd64.10.0 se ajusta "
                "mejor a amd64:10.0.10240»"
                    + h}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto objetivo = util::leerObjetivo(caso.objetivo);
        ASSERT_TRUE(objetivo);
        EXPECT_EQ(resumenes(candidatos(*caso.inf, ids, *objetivo)), caso.esperado);
    }
}

// The install section for the target, its feature score and its own DriverVer.
TEST(Rango, SeccionDeInstalacion)
{
    const IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    // The model lines name Red and not the Inst of `cabecera`, so the only install sections in
    // play are those each case appends. There is one Models section per architecture, so each
    // target has a line that applies.
    const std::string base = cabecera
        + "[Manufacturer]\n%Mfg%=M,NTamd64,NTarm64,NTx86\n"
          "[M.NTamd64]\n%Desc%=Red, PCI\\VEN_8086&DEV_1502\n"
          "[M.NTarm64]\n%Desc%=Red, PCI\\VEN_8086&DEV_1502\n"
          "[M.NTx86]\n%Desc%=Red, PCI\\VEN_8086&DEV_1502\n";
    struct Caso
    {
        const char *nombre;
        std::string secciones;
        const char *objetivo;
        std::optional<std::string> instalacion;
        unsigned caracteristica;
        std::optional<std::string> fecha;
    };
    // The search goes from the target's own architecture to .NT and then to the bare name,
    // ignoring case but returning the name as written: Red finds red.NTAMD64. For arm64 the
    // [Red.NTamd64] section is passed over and Red.NT is taken with its 0x10.
    const Caso casos[] = {
        {"la de la arquitectura", "[Red]\n[Red.NT]\n[red.NTAMD64]\nFeatureScore=0x80\n", "amd64",
            "red.NTAMD64", 0x80, "2021-03-04"},
        {"luego .nt", "[Red]\n[Red.NT]\nFeatureScore=0x10\n[Red.NTamd64]\n", "arm64", "Red.NT",
            0x10, "2021-03-04"},
        {"luego sin decoración", "[Red]\nDriverVer=12/31/2022,2.0\n", "x86", "Red", 0xFF,
            "2022-12-31"},
        {"ninguna", "", "amd64", std::nullopt, 0xFF, "2021-03-04"},
        {"puntuación no válida", "[Red]\nFeatureScore=0x100\n", "amd64", "Red", 0xFF, "2021-03-04"},
    };
    // Without a valid FeatureScore the value is 0xFF; 0x100 does not fit in the two digits and
    // falls back to it too. A DriverVer in the install section replaces that of [Version], so
    // 12/31/2022 gives 2022-12-31. Without one, the month-first 03/04/2021 of `cabecera` gives
    // 2021-03-04. A missing install section does not stop the line from applying.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The target is dereferenced without a check, so the table may only hold texts that
        // `leerObjetivo` accepts.
        const auto cs = candidatos(base + caso.secciones, ids, *util::leerObjetivo(caso.objetivo));
        ASSERT_FALSE(cs.empty());
        EXPECT_TRUE(cs[0].aplica);
        EXPECT_EQ(cs[0].instalacion, caso.instalacion);
        EXPECT_EQ(cs[0].caracteristica, caso.caracteristica);
        // Both sides must agree on having a date before the next block dereferences the one that
        // was read; a mismatch ends the test here.
        ASSERT_EQ(cs[0].driverVer.fecha.has_value(), caso.fecha.has_value());
        if (caso.fecha) {
            EXPECT_EQ(util::textoFecha(*cs[0].driverVer.fecha), *caso.fecha);
        }
    }
}

// The order between files: feature score, identifier score, newest date, highest version
// (as numbers), a catalogue, then the walk.
TEST(Rango, DesempatesEntreArchivos)
{
    const IdsDispositivo ids {{"ACME\\HW1"}, {"ACME\\C1"}};
    // Builds a file with a single model line. `version` lands in [Version] and `instalacion` in
    // [Inst], which is why [Inst] comes last. Both arguments must be empty or end in a line break,
    // or the text that follows would join their last line.
    const auto inf = [](const std::string &version, const std::string &instalacion,
                         const std::string &id, bool catalogo) {
        return "[Version]\nClass=Net\n" + version + (catalogo ? "CatalogFile=x.cat\n" : "")
            + "[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\nD=Inst, " + id + "\n[Inst]\n"
            + instalacion;
    };
    struct Archivo
    {
        const char *nombre;
        std::string texto;
    };
    struct Caso
    {
        const char *nombre;
        std::vector<Archivo> archivos; // in walk order
        std::vector<std::string> orden; // names, best first
    };
    const Caso casos[] = {
        {"fecha",
            {{"vieja", inf("DriverVer=01/01/2020,9.0\n", "", "ACME\\HW1", false)},
                {"nueva", inf("DriverVer=01/02/2020,1.0\n", "", "ACME\\HW1", false)}},
            {"nueva", "vieja"}},
        {"versión como números",
            {{"v2", inf("DriverVer=01/01/2020,2.0\n", "", "ACME\\HW1", false)},
                {"v10", inf("DriverVer=01/01/2020,10.0\n", "", "ACME\\HW1", false)},
                {"v10.0.0.1", inf("DriverVer=01/01/2020,10.0.0.1\n", "", "ACME\\HW1", false)}},
            {"v10.0.0.1", "v10", "v2"}},
        {"DriverVer de la sección de instalación",
            {{"version", inf("DriverVer=01/01/2021,1.0\n", "", "ACME\\HW1", false)},
                {"instalacion",
                    inf("DriverVer=01/01/2019,1.0\n", "DriverVer=06/01/2021,1.0\n", "ACME\\HW1",
                        false)}},
            {"instalacion", "version"}},
        {"sin fecha después",
            {{"sin", inf("", "", "ACME\\HW1", false)},
                {"con", inf("DriverVer=01/01/2000,1.0\n", "", "ACME\\HW1", false)}},
            {"con", "sin"}},
        {"catálogo",
            {{"sin", inf("DriverVer=01/01/2020,1.0\n", "", "ACME\\HW1", false)},
                {"con", inf("DriverVer=01/01/2020,1.0\n", "", "ACME\\HW1", true)}},
            {"con", "sin"}},
        {"recorrido",
            {{"primero", inf("DriverVer=01/01/2020,1.0\n", "", "ACME\\HW1", false)},
                {"segundo", inf("DriverVer=01/01/2020,1.0\n", "", "ACME\\HW1", false)}},
            {"primero", "segundo"}},
        {"identificador antes que fecha",
            {{"compatible", inf("DriverVer=01/01/2024,1.0\n", "", "ACME\\C1", false)},
                {"hardware", inf("DriverVer=01/01/2020,1.0\n", "", "ACME\\HW1", false)}},
            {"hardware", "compatible"}},
        {"característica antes que identificador",
            {{"hardware", inf("DriverVer=01/01/2020,1.0\n", "", "ACME\\HW1", false)},
                {"compatible",
                    inf("DriverVer=01/01/2020,1.0\n", "FeatureScore=0xF0\n", "ACME\\C1", false)}},
            {"compatible", "hardware"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (const FormaInf forma : prueba::formasInf) {
            SCOPED_TRACE(prueba::nombre(forma));
            // The candidates of all the files go into one list and are sorted together, since the
            // order being tested is the one between files.
            std::vector<Candidato> todos;
            for (std::size_t i = 0; i < caso.archivos.size(); ++i) {
                std::vector<std::string> avisos;
                const auto leido = util::leerInf(prueba::bytesInf(caso.archivos[i].texto, forma));
                for (Candidato c : util::candidatosInf(leido, ids, {}, avisos)) {
                    // `candidatosInf` sees one file at a time, so the place in the walk has to be
                    // set from outside and before sorting. It is the last tie-break, the only
                    // thing that separates "primero" from "segundo".
                    c.orden = i;
                    c.ruta = caso.archivos[i].nombre;
                    todos.push_back(std::move(c));
                }
                // Comparing with an empty list, instead of asking for emptiness, makes a failure
                // print the warnings themselves.
                EXPECT_EQ(avisos, std::vector<std::string>());
            }
            util::ordenarCandidatos(todos);
            std::vector<std::string> orden;
            for (const Candidato &c : todos)
                orden.push_back(c.ruta);
            EXPECT_EQ(orden, caso.orden);
            ASSERT_FALSE(todos.empty());
            EXPECT_TRUE(todos[0].elegido);
            // Each file on its own has a line that applies, yet after the common sort only the
            // first candidate of the whole list may stay chosen.
            for (std::size_t i = 1; i < todos.size(); ++i)
                EXPECT_FALSE(todos[i].elegido);
        }
    }
}

// IDs are whole: a longer ID, a near miss or a substring is no match; a line outside the
// Models sections that holds the ID as a token is a mention.
TEST(Rango, IdsEnterosYMenciones)
{
    const IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    const std::string texto = cabecera
        + "; PCI\\VEN_8086&DEV_1502 en un comentario\n"
          "[Manufacturer]\n%Mfg%=M,NTamd64\n"
          "[M.NTamd64]\n"
          "%Desc%=Inst, PCI\\VEN_8086&DEV_15021\n"
          "%Desc%=Inst, PCI\\VEN_8086&DEV_1502&SUBSYS_00001111\n"
          "%Desc%=Inst, XPCI\\VEN_8086&DEV_1502\n"
          "%Desc%=Inst, pci\\ven_8086&dev_1502 ; la buena\n"
          "[Strings.0409]\n"
          "Nombre=\"Intel PCI\\VEN_8086&DEV_1502\"\n"
          "Otro=\"PCI\\VEN_8086&DEV_15021\"\n"
          "[Nadie]\n"
          "x=*PCI\\VEN_8086&DEV_1502*\n";
    EXPECT_EQ(resumenes(candidatos(texto, ids)),
        (std::vector<std::string> {
            "20 M.NTamd64 aplica «sección M.NTamd64 elegida para amd64:10.0.26100» hw=hw "
            "0x??FF0000 PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502 ELEGIDO",
            "13 Inst no «mención, no modelo» mencion - "
            "PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502",
            "22 Strings.0409 no «mención, no modelo» mencion - "
            "PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502",
            "25 Nadie no «mención, no modelo» mencion - "
            "PCI\\VEN_8086&DEV_1502=PCI\\VEN_8086&DEV_1502",
        }));
}

// An extension is still listed, with its own reason, but it neither applies nor can be chosen,
// even when it is the only candidate and matches the hardware ID exactly.
TEST(Rango, ExtensionNuncaElegida)
{
    const IdsDispositivo ids {{"PCI\\VEN_8086&DEV_1502"}, {}};
    const std::string extension = "[Version]\nClass=Extension\n"
                                  "ExtensionId={11111111-2222-3333-4444-555555555555}\n"
                                  "[Manufacturer]\nF=M,NTamd64\n"
                                  "[M.NTamd64]\nD=Inst, PCI\\VEN_8086&DEV_1502\n[Inst]\n";
    const auto cs = candidatos(extension, ids);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_FALSE(cs[0].aplica);
    EXPECT_FALSE(cs[0].elegido);
    EXPECT_TRUE(cs[0].extension);
    EXPECT_EQ(cs[0].motivo, "extensión: no compite con los controladores");

    // Beside a function driver, whose score is worse: the driver is chosen.
    std::vector<std::string> avisos;
    // `candidatos` handles a single text, so here the two files are read directly and their lists
    // joined by hand.
    auto todos = util::candidatosInf(util::leerInf(extension), ids, {}, avisos);
    for (Candidato c :
        util::candidatosInf(util::leerInf("[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\nD=Inst, X\\Y, "
                                          "PCI\\VEN_8086&DEV_1502\n[Inst]\nFeatureScore=0xFE\n"),
            ids, {}, avisos)) {
        // The driver is placed after the extension in the walk, so its first place in the sorted
        // list cannot come from having been read earlier.
        c.orden = 1;
        todos.push_back(c);
    }
    util::ordenarCandidatos(todos);
    ASSERT_EQ(todos.size(), 2u);
    EXPECT_FALSE(todos[0].extension);
    EXPECT_TRUE(todos[0].elegido);
    EXPECT_TRUE(todos[1].extension);
    EXPECT_FALSE(todos[1].elegido);
}

// The order inside each list matters as much as its content: the position of an ID is added to its
// score, so an ID out of place would change ranks.
TEST(IdsDispositivo, ListasPorBus)
{
    struct Caso
    {
        const char *nombre;
        IdsDispositivo obtenido;
        IdsDispositivo esperado;
    };
    // For PCI, a subsystem other than zero sends the plain VEN and DEV forms to the compatible
    // IDs. With subsystem 00000000, or with none, they are hardware IDs. Missing revision or class
    // data drops the forms that would need them, and lower-case input comes out in upper case.
    const Caso casos[] = {
        {"PCI con subsistema, revisión y clase",
            util::idsPci({"8086", "1502", "00011043", "04", "020000"}),
            {{"PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04",
                 "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043", "PCI\\VEN_8086&DEV_1502&CC_020000",
                 "PCI\\VEN_8086&DEV_1502&CC_0200"},
                {"PCI\\VEN_8086&DEV_1502&REV_04", "PCI\\VEN_8086&DEV_1502",
                    "PCI\\VEN_8086&CC_020000", "PCI\\VEN_8086&CC_0200", "PCI\\VEN_8086",
                    "PCI\\CC_020000", "PCI\\CC_0200"}}},
        {"PCI con subsistema cero", util::idsPci({"10ec", "8168", "00000000", "0a", "020000"}),
            {{"PCI\\VEN_10EC&DEV_8168&SUBSYS_00000000&REV_0A",
                 "PCI\\VEN_10EC&DEV_8168&SUBSYS_00000000", "PCI\\VEN_10EC&DEV_8168&REV_0A",
                 "PCI\\VEN_10EC&DEV_8168", "PCI\\VEN_10EC&DEV_8168&CC_020000",
                 "PCI\\VEN_10EC&DEV_8168&CC_0200"},
                {"PCI\\VEN_10EC&CC_020000", "PCI\\VEN_10EC&CC_0200", "PCI\\VEN_10EC",
                    "PCI\\CC_020000", "PCI\\CC_0200"}}},
        {"PCI sin revisión ni clase", util::idsPci({"8086", "1502", "00011043", {}, {}}),
            {{"PCI\\VEN_8086&DEV_1502&SUBSYS_00011043"},
                {"PCI\\VEN_8086&DEV_1502", "PCI\\VEN_8086"}}},
        {"PCI solo VEN y DEV", util::idsPci({"8086", "1502", {}, {}, {}}),
            {{"PCI\\VEN_8086&DEV_1502"}, {"PCI\\VEN_8086"}}},
        {"PCI desde su id", util::idsDesdeId("pci\\ven_8086&dev_1502&subsys_00011043&rev_04"),
            {{"PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04",
                 "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043"},
                {"PCI\\VEN_8086&DEV_1502&REV_04", "PCI\\VEN_8086&DEV_1502", "PCI\\VEN_8086"}}},
        {"HD Audio desde su id",
            util::idsDesdeId("HDAUDIO\\FUNC_01&VEN_10EC&DEV_0255&SUBSYS_10280798&REV_1000"),
            {{"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0255&SUBSYS_10280798&REV_1000",
                 "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0255&SUBSYS_10280798"},
                {}}},
        {"HD Audio sin revisión",
            util::idsDesdeId("HDAUDIO\\FUNC_01&VEN_10EC&DEV_0255&SUBSYS_10280798"),
            {{"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0255&SUBSYS_10280798"}, {}}},
        {"USB solo VID y PID desde su id", util::idsDesdeId("usb\\vid_046d&pid_c52b"),
            {{"USB\\VID_046D&PID_C52B"}, {}}},
        {"USB desde su id", util::idsDesdeId("USB\\VID_046D&PID_C52B&REV_1201"),
            {{"USB\\VID_046D&PID_C52B&REV_1201", "USB\\VID_046D&PID_C52B"}, {}}},
        {"interfaz USB desde su id", util::idsDesdeId("USB\\VID_8087&PID_0A2B&REV_0001&MI_01"),
            {{"USB\\VID_8087&PID_0A2B&REV_0001&MI_01", "USB\\VID_8087&PID_0A2B&MI_01"}, {}}},
        {"USB con su clase", util::idsUsb({"046d", "c52b", "1201", {}, "03", "01", "02"}),
            {{"USB\\VID_046D&PID_C52B&REV_1201", "USB\\VID_046D&PID_C52B"},
                {"USB\\CLASS_03&SUBCLASS_01&PROT_02", "USB\\CLASS_03&SUBCLASS_01",
                    "USB\\CLASS_03"}}},
        {"interfaz USB con su clase",
            util::idsUsb({"8087", "0a2b", "0001", "01", "e0", "01", "01"}),
            {{"USB\\VID_8087&PID_0A2B&REV_0001&MI_01", "USB\\VID_8087&PID_0A2B&MI_01"},
                {"USB\\CLASS_E0&SUBCLASS_01&PROT_01", "USB\\CLASS_E0&SUBCLASS_01",
                    "USB\\CLASS_E0"}}},
        {"USB compuesto", util::idsUsb({"8087", "0a2b", "0001", {}, {}, {}, {}, true}),
            {{"USB\\VID_8087&PID_0A2B&REV_0001", "USB\\VID_8087&PID_0A2B"}, {"USB\\COMPOSITE"}}},
        {"forma desconocida", util::idsDesdeId("acpi\\pnp0a08"), {{"ACPI\\PNP0A08"}, {}}},
        {"USB con algo más", util::idsDesdeId("USB\\VID_046D&PID_C52B&XX"),
            {{"USB\\VID_046D&PID_C52B&XX"}, {}}},
        {"PCI con algo más", util::idsDesdeId("PCI\\VEN_8086&DEV_1502&XX"),
            {{"PCI\\VEN_8086&DEV_1502&XX"}, {}}},
    };
    // For USB, the interface number stays in both hardware IDs and the class gives three
    // compatible IDs, from most to least specific, or USB\COMPOSITE alone for a composite device.
    // Text with an unknown form or an extra part such as &XX is kept whole as the only hardware
    // ID, with nothing derived from it.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(caso.obtenido.hardware, caso.esperado.hardware);
        EXPECT_EQ(caso.obtenido.compatibles, caso.esperado.compatibles);
    }
}

// The quick test on a file's bytes says yes exactly where one of many devices' IDs stands as
// a whole token, whichever bus and however many IDs share a prefix.
TEST(PrefiltroIds, ComoContieneIdConMuchosIds)
{
    // Repeated IDs are kept: the forty PCI devices below share their class, so PCI\CC_0200 enters
    // the list once for each of them.
    std::vector<std::string> ids;
    const auto anadir = [&](const IdsDispositivo &d) {
        ids.insert(ids.end(), d.hardware.begin(), d.hardware.end());
        ids.insert(ids.end(), d.compatibles.begin(), d.compatibles.end());
    };
    // Vendors go up in steps of 7 from 0x1000 to 0x1111, so they share long prefixes while leaving
    // gaps. The texts below use 1007, 100E and 1015, which are in the list, and 1008, which is
    // not.
    for (int v = 0; v < 40; ++v) {
        char ven[8];
        std::snprintf(ven, sizeof ven, "%04X", 0x1000 + v * 7);
        anadir(util::idsPci({ven, "15B8", "86721043", "03", "020000"}));
    }
    anadir(util::idsPci({"8086", "1502", {}, {}, {}}));
    anadir(util::idsDesdeId("HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002"));
    anadir(util::idsUsb({"046d", "c52b", "1201", {}, "03", "01", "02"}));
    anadir(util::idsDesdeId("ACPI\\PNP0A08"));
    const util::PrefiltroIds prefiltro(ids);
    // The slow answer that the quick one is measured against: it tries the IDs one by one with
    // `contieneId` and stops at the first that is found.
    const auto referencia = [&](const std::string &t) {
        for (const std::string &id : ids)
            if (util::contieneId(t, util::Patron(id)))
                return true;
        return false;
    };
    // No expected answers are written here, since `referencia` works them out. The texts mix whole
    // IDs, bare prefixes, IDs with one character too many or too few, and other letter case.
    const std::string textos[] = {
        "PCI\\VEN_1007&DEV_15B8&SUBSYS_86721043",
        "x = i, pci\\ven_100e&dev_15b8",
        "PCI\\VEN_1008&DEV_15B8",
        "PCI\\VEN_8086&DEV_15021",
        "PCI\\VEN_8086&DEV_1502",
        "%D%=I,PCI\\VEN_8086",
        "PCI\\VEN_80861",
        "PCI\\VEN_",
        "PCI\\VEN_10",
        "APCI\\VEN_8086",
        "PCI\\CC_0200",
        "PCI\\CC_02001",
        "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002&REV_1000",
        "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892",
        "USB\\Class_03&SubClass_01",
        "USB\\VID_046D&PID_C52B&MI_00",
        "USB\\VID_046D&PID_C52C",
        "acpi\\pnp0a08",
        "ACPI\\PNP0A09",
        "; PCI\\VEN_1015&CC_0200 PCI\\VEN_9999",
    };
    // Nothing of any ID: the quick test says no, in either form.
    for (const std::string t : {"PCI\\VEN_9999&DEV_0001", "USB\\VID_0001", "HDAUDIO\\FUNC_02"}) {
        SCOPED_TRACE(t);
        std::string le;
        // Following each character with a zero byte gives little-endian UTF-16, which holds
        // because these texts are plain ASCII.
        for (const char c : t) {
            le += c;
            le += '\0';
        }
        EXPECT_FALSE(prefiltro.tieneToken(t, true, true));
        EXPECT_FALSE(prefiltro.puedeContener(le, true));
    }
    for (const std::string &t : textos) {
        SCOPED_TRACE(t);
        // The same text is tried alone, on a line of its own between CRLF breaks, and between
        // blanks and a semicolon, so that a token is also met at the very start and end of the
        // data.
        for (const std::string &entorno : {t, "a=b\r\n" + t + "\r\n", "  " + t + ";x"}) {
            // Here the two must agree both ways: a yes without an ID is as wrong as a missed one.
            EXPECT_EQ(prefiltro.tieneToken(entorno, true, true), referencia(entorno));
            // In UTF-16, either order: never no where the ID is.
            std::string le, be;
            for (const char c : entorno) {
                le += c;
                le += '\0';
                be += '\0';
                be += c;
            }
            // `puedeContener` is held to less than `tieneToken`: it may say yes where there is no
            // ID, so for these texts it is checked only where the reference finds one.
            if (referencia(entorno)) {
                EXPECT_TRUE(prefiltro.puedeContener(le, true));
                EXPECT_TRUE(prefiltro.puedeContener(be, true));
            }
        }
    }
}

// The architecture must be in lower case and one of the known names. The version is optional, but
// once the colon is there it needs two or three numbers.
TEST(Rango, LeerObjetivo)
{
    struct Caso
    {
        const char *texto;
        std::optional<std::string> leido;
    };
    // A bare architecture takes version 10.0.26100, and a version without a build gets build 0, so
    // x86:6.1 becomes x86:6.1.0. One number, four numbers, a letter or nothing after the colon are
    // all refused.
    const Caso casos[] = {
        {"amd64", "amd64:10.0.26100"},
        {"x86:6.1", "x86:6.1.0"},
        {"arm64:10.0.22631", "arm64:10.0.22631"},
        {"AMD64", std::nullopt},
        {"ia64", std::nullopt},
        {"amd64:", std::nullopt},
        {"amd64:10", std::nullopt},
        {"amd64:10.0.1.2", std::nullopt},
        {"amd64:10.x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto);
        const auto o = util::leerObjetivo(caso.texto);
        // The target is turned back into text, so one comparison covers architecture, version and
        // the filled-in defaults. A refused text stays an empty optional and matches the nullopt
        // of the table.
        EXPECT_EQ(o ? std::optional(util::textoObjetivo(*o)) : std::nullopt, caso.leido);
    }
}

} // namespace
