// SPDX-License-Identifier: MIT
// --explicar and -f through the real program in a child process: the blocks and the JSON
// objects, every reason a line applies or not, the exit statuses, the messages that name
// a wrong argument, and lists of IDs from a file and from standard input.

#include "nombreOrden.h"

#include "soporte/arbol.h"
#include "soporte/conEntrada.h"
#include "soporte/programa.h"
#include "soporte/salidaJson.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using prueba::correrQuelvar;

// Second line of the usage errors that ArgumentosNoValidos checks. It carries nombreOrden(), so
// the expected text follows the command's name.
std::string pruebe()
{
    return "Pruebe «" + nombreOrden() + " --help» para más información.\n";
}

// Puts a carriage return before each line feed and leaves the rest alone. Give it text with bare
// line feeds: an existing \r\n would become \r\r\n. The number of lines stays the same, so the
// line numbers expected below hold for both forms.
std::string crlf(const std::string &texto)
{
    std::string r;
    for (const char c : texto) {
        if (c == '\n')
            r += '\r';
        r += c;
    }
    return r;
}

using prueba::lineasCompletas;
using prueba::valorJson;

const std::string version = "[Version]\nClass=Net\nProvider=%P%\nDriverVer=03/04/2021,1.2.3.4\n"
                            "CatalogFile=e1d.cat\n";
// Also five lines, but with the provider written out, so files built on it need no [Strings]
// section.
const std::string versionSimple
    = "[Version]\nClass=Net\nProvider=Intel\nDriverVer=03/04/2021,1.2.3.4\nCatalogFile=e1d.cat\n";
// Values for the tokens %P%, %F% and %D%. SetUp places this section last, which is why the comment
// line after it is reported under section Strings.
const std::string cadenas = "[Strings]\nP=\"Intel\"\nF=\"Intel Corporation\"\n"
                            "D=\"Intel(R) Ethernet I217\"\n";

// One file with a line of each kind, for amd64:10.0.19045, and two more files for the
// reasons one file cannot give together.
class Explicar : public ::testing::Test
{
protected:
    // The expectations quote line numbers from these files, so adding or removing a line here
    // means recounting them in the tests.
    void SetUp() override
    {
        arbol.archivo("a/todas.inf",
            crlf(version
                + "[Manufacturer]\n%F%=M,NTamd64,NTamd64.10.0,NTamd64.10.0...22000,NTx86\n"
                  "[M]\n%D%=Inst, PCI\\VEN_8086&DEV_1502\n"
                  "[M.NTamd64]\n%D%=Inst, PCI\\VEN_8086&DEV_1502\n"
                  "[M.NTamd64.10.0]\n%D%=Inst, PCI\\VEN_8086&DEV_1502\n"
                  "[M.NTamd64.10.0...22000]\n%D%=Inst, PCI\\VEN_8086&DEV_1502\n"
                  "[M.NTx86]\n%D%=Inst, PCI\\VEN_8086&DEV_1502\n"
                  "[Inst.NTamd64]\nCopyFiles=x\n"
                + cadenas + "; PCI\\VEN_8086&DEV_1502 en un comentario\n"));
        arbol.archivo("b/vacia.inf",
            versionSimple
                + "[Manufacturer]\nF=M,NTamd64,NTamd64.10.0\n[M.NTamd64]\nD=Inst, "
                  "PCI\\VEN_8086&DEV_1502\n[M.NTamd64.10.0]\n[Inst]\n");
        arbol.archivo("c/extension.inf",
            "[Version]\nClass=Extension\nExtensionId={11111111-2222-3333-4444-555555555555}\n"
            "[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\nD=Inst, PCI\\VEN_8086&DEV_1502\n[Inst]\n");
        // DEV_15021 begins with DEV_1502 but is another ID. A search by plain prefix would list
        // this file, and both CadaMotivoEnJson and EstadosDeSalida would notice.
        arbol.archivo("d/otro.inf",
            versionSimple
                + "[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\nD=Inst, "
                  "PCI\\VEN_8086&DEV_15021\n");
    }

    // With an empty argument it gives the root of the tree with no separator at its end.
    // CadaMotivoEnJson relies on that when it cuts the root off and expects "/a/todas.inf".
    std::string r(const std::string &relativa) const { return arbol.ruta(relativa); }

    prueba::Arbol arbol;
};

TEST_F(Explicar, CadaMotivoEnJson)
{
    // The target is fixed because the reasons depend on it: build 19045 is below 22000, so the
    // section decorated for 22000 counts as meant for a later Windows.
    const auto res = correrQuelvar(
        {"--explicar", "--json", "--objetivo", "amd64:10.0.19045", r(""), "8086", "1502"});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.error, "");
    const auto objetos = lineasCompletas(res.salida);
    std::vector<std::string> vistos;
    // Joins the fields under test into one line and drops the root of the tree, whose path is not
    // a constant the expected text could hold.
    for (const std::string &o : objetos)
        vistos.push_back(valorJson(o, "archivo").substr(r("").size()) + ":" + valorJson(o, "linea")
            + " " + valorJson(o, "aplica") + " " + valorJson(o, "motivo") + " "
            + valorJson(o, "elegido"));
    // The order is part of the check: the chosen line first, then the models that do not apply by
    // path and line, and the mention last, although its file sorts first. d/otro.inf must not
    // appear at all.
    EXPECT_EQ(vistos,
        (std::vector<std::string> {
            "/a/todas.inf:13 true sección M.NTamd64.10.0 elegida para amd64:10.0.19045 true",
            "/a/todas.inf:9 false solo x86: sección sin decoración false",
            "/a/todas.inf:11 false sección M.NTamd64 no elegida: M.NTamd64.10.0 se ajusta mejor "
            "a amd64:10.0.19045 false",
            "/a/todas.inf:15 false sección M.NTamd64.10.0...22000 para una versión posterior de "
            "Windows false",
            "/a/todas.inf:17 false otra arquitectura (M.NTx86) false",
            "/b/vacia.inf:9 false excluida por la sección vacía M.NTamd64.10.0 false",
            "/c/extension.inf:7 false extensión: no compite con los controladores false",
            "/a/todas.inf:24 false mención, no modelo false",
        }));
    // The whole object of the chosen line, keys in their order.
    ASSERT_FALSE(objetos.empty());
    EXPECT_EQ(objetos[0],
        "{\"archivo\":\"" + r("a/todas.inf")
            + "\",\"linea\":13,\"descripcion\":\"Intel(R) Ethernet I217\",\"fabricante\":\"Intel "
              "Corporation\",\"seccion\":\"M.NTamd64.10.0\",\"instalacion\":\"Inst.NTamd64\","
              "\"aplica\":true,\"motivo\":\"sección M.NTamd64.10.0 elegida para "
              "amd64:10.0.19045\",\"tipo\":\"hw=hw\",\"id_dispositivo\":"
              "\"PCI\\\\VEN_8086&DEV_1502\",\"id_inf\":\"PCI\\\\VEN_8086&DEV_1502\","
              "\"identificador\":0,\"caracteristica\":255,\"fecha\":\"2021-03-04\",\"version\":"
              "\"1.2.3.4\",\"proveedor\":\"Intel\",\"clase\":\"Net\",\"catalogo\":true,"
              "\"extension\":false,\"elegido\":true}");
    // A mention: no score, section of the line, no description.
    EXPECT_EQ(valorJson(objetos.back(), "tipo"), "mencion");
    // valorJson gives a JSON null back as the text "null", so here it means that the key is
    // present without a value.
    EXPECT_EQ(valorJson(objetos.back(), "identificador"), "null");
    EXPECT_EQ(valorJson(objetos.back(), "descripcion"), "null");
    EXPECT_EQ(valorJson(objetos.back(), "seccion"), "Strings");
}

TEST_F(Explicar, BloquesDeTexto)
{
    const auto res = correrQuelvar({"--explicar", "-s", r("b"), "8086", "1502", "00011043"});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.error, "");
    EXPECT_EQ(res.salida,
        "0x??FF2000\n"
        "  coincide:     compatible=hw, PCI\\VEN_8086&DEV_1502\n"
        "  aplica:       no, excluida por la sección vacía M.NTamd64.10.0\n"
        "  descripción:  D\n"
        "  fabricante:   F\n"
        "  sección:      M.NTamd64\n"
        "  instalación:  Inst\n"
        "  proveedor:    Intel\n"
        "  clase:        Net\n"
        "  DriverVer:    2021-03-04, 1.2.3.4\n"
        "  firma:        ?? catálogo presente (no verificado)\n"
        "  " + r("b/vacia.inf")
            + ":9\n");
}

TEST_F(Explicar, ElElegidoSeMarca)
{
    // Only the architecture is given; the version 10.0.26100 expected further down is the one the
    // program fills in.
    const auto res = correrQuelvar({"--explicar", "--objetivo=x86", r("a"), "8086", "1502"});
    EXPECT_EQ(res.estado, 0);
    // The first line of the first block, which is where the mark for the chosen driver stands.
    const std::string primero = res.salida.substr(0, res.salida.find('\n'));
    EXPECT_EQ(primero, "0x??FF0000  Windows elegiría este");
    EXPECT_NE(res.salida.find("sección M.NTx86 elegida para x86:10.0.26100"), std::string::npos);
    // The search starts at the end of the first line, so it proves that no later block carries the
    // mark. The reason's word "elegida" does not match "elegiría".
    EXPECT_EQ(res.salida.find("elegiría", res.salida.find('\n')), std::string::npos);
}

TEST_F(Explicar, EstadosDeSalida)
{
    // The exit status tells whether some model line names the ID, not whether it applies: 0 if one
    // does, 1 if none does.
    struct Caso
    {
        const char *nombre;
        std::vector<std::string> argumentos;
        int estado;
    };
    // Folder b holds just the excluded model and still gives 0. Folder d holds just the longer
    // DEV_15021 and gives 1, the same as an ID found nowhere.
    const Caso casos[] = {
        {"un modelo que no aplica basta", {"--explicar", r("b"), "8086", "1502"}, 0},
        {"--id", {"--explicar", "--id", "PCI\\VEN_8086&DEV_1502", r("a")}, 0},
        {"nada", {"--explicar", r(""), "1234", "5678"}, 1},
        {"un casi igual no es nada", {"--explicar", r("d"), "8086", "1502"}, 1},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto res = correrQuelvar(caso.argumentos);
        EXPECT_EQ(res.estado, caso.estado);
        // Finding nothing is a result and not an error, so the error output stays empty for status
        // 1 as well.
        EXPECT_EQ(res.error, "");
    }
    // Mentions only: listed, yet exit 1.
    prueba::Arbol solo;
    // A tree of its own, because the fixture's files contain real models for this ID and would
    // turn the status into 0.
    solo.archivo("x.inf", "; PCI\\VEN_8086&DEV_1502\n");
    const auto res = correrQuelvar({"--explicar", "--json", solo.ruta(), "8086", "1502"});
    EXPECT_EQ(res.estado, 1);
    EXPECT_EQ(lineasCompletas(res.salida).size(), 1u);
}

// The device's lists as given: a compatible ID of the line is the device's first
// compatible ID.
TEST_F(Explicar, IdsDados)
{
    // ACME\NADA matches nothing, so the match can come only from --compatible. That ID is typed in
    // lower case to show that case does not count.
    const auto res = correrQuelvar({"--explicar", "--json", "--id", "ACME\\NADA", "--compatible",
        "pci\\ven_8086&dev_1502", r("b")});
    EXPECT_EQ(res.estado, 0);
    const auto objetos = lineasCompletas(res.salida);
    ASSERT_EQ(objetos.size(), 1u);
    EXPECT_EQ(valorJson(objetos[0], "tipo"), "compatible=hw");
    // 8192 is 0x2000, the value for the first compatible ID; it would be 0 for the first hardware
    // ID.
    EXPECT_EQ(valorJson(objetos[0], "identificador"), "8192");
    EXPECT_EQ(valorJson(objetos[0], "id_dispositivo"), "PCI\\VEN_8086&DEV_1502");
}

TEST_F(Explicar, AyudaGana)
{
    // The plain --help output is the reference that the other spellings must reproduce exactly.
    const auto ayuda = correrQuelvar({"--help"});
    ASSERT_EQ(ayuda.estado, 0);
    EXPECT_NE(ayuda.salida.find(nombreOrden() + " --explicar"), std::string::npos);
    EXPECT_NE(ayuda.salida.find("0x??GGTHHH"), std::string::npos);
    // Both lists would otherwise fail or need more: the first lacks its folder and IDs, the second
    // would take its list from standard input. Help must win wherever it stands. The first element
    // names its type so that the loop can deduce the type of the braces.
    for (const std::vector<std::string> &argumentos :
        {std::vector<std::string> {"--explicar", "--help"}, {"-f", "-", "-h", r("")}}) {
        const auto res = correrQuelvar(argumentos);
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida, ayuda.salida);
        EXPECT_EQ(res.error, "");
    }
}

TEST_F(Explicar, ArgumentosNoValidos)
{
    struct Caso
    {
        std::vector<std::string> argumentos;
        std::string error; // without the line that points to --help
    };
    // An existing folder, so that the argument named in each message is the only thing wrong with
    // the call.
    const std::string c = r("");
    // The lengths are exact: 80861 has five digits where VEN takes four, and 0001104 has seven
    // where SUBSYS takes eight. A target version needs at least major and minor, so amd64:10 is
    // refused.
    const Caso casos[] = {
        {{"--explicar", c, "80861", "1502"}, "VEN no válido: «80861» (4 dígitos hexadecimales)"},
        {{"--explicar", c, "8086", "15G2"}, "DEV no válido: «15G2» (4 dígitos hexadecimales)"},
        {{"--explicar", c, "8086", "1502", "0001104"},
            "SUBSYS no válido: «0001104» (8 dígitos hexadecimales)"},
        {{"--explicar", c, "8086", "1502", "00011043", "4"},
            "REV no válido: «4» (2 dígitos hexadecimales)"},
        {{"--explicar", c, "8086", "1502", "00011043", "04", "x"}, "sobran argumentos"},
        {{"--explicar", c, "8086"}, "faltan argumentos"},
        {{"--explicar"}, "faltan CARPETA, VEN y DEV"},
        {{"--explicar", "--objetivo", "amd65", c, "8086", "1502"},
            "objetivo no válido: «amd65» (x86, amd64 o arm64, y si acaso "
            ":mayor.menor[.compilación])"},
        {{"--explicar", "--objetivo=amd64:10", c, "8086", "1502"},
            "objetivo no válido: «amd64:10» (x86, amd64 o arm64, y si acaso "
            ":mayor.menor[.compilación])"},
        {{"--explicar", c, "8086", "1502", "--objetivo"}, "falta el valor de «--objetivo»"},
        {{"--explicar", "--clase", "0200", c, "8086", "1502"},
            "--clase no válida: «0200» (CCSSPP, 6 dígitos hexadecimales)"},
        {{"--explicar", "-z", c, "8086", "1502"}, "opción desconocida «-z»"},
        {{"--explicar", "--compatible", "X", c}, "--compatible va con --id"},
        {{"--explicar", "--id", "X", c, "8086"}, "sobran argumentos tras CARPETA"},
        {{"--explicar", "--id", "", c}, "--id vacío"},
        {{"--explicar", "-f", "-", c}, "--explicar y -f no van juntas"},
        {{"-f", "-"}, "falta CARPETA"},
        {{"-f"}, "falta el valor de «-f»"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.error);
        const auto res = correrQuelvar(caso.argumentos);
        // Status 2 keeps wrong usage apart from 1, which means that nothing was found. Standard
        // output stays empty, so a caller reading results gets no stray text.
        EXPECT_EQ(res.estado, 2);
        EXPECT_EQ(res.salida, "");
        EXPECT_EQ(res.error, prefijoOrden() + caso.error + "\n" + pruebe());
    }
    // A folder that does not exist also gives 2. Only the start of the message is checked, the
    // path and the colon, and the reason after it is left open.
    const auto falta = correrQuelvar({"--explicar", r("no/existe"), "8086", "1502"});
    EXPECT_EQ(falta.estado, 2);
    EXPECT_EQ(falta.salida, "");
    EXPECT_TRUE(falta.error.starts_with(prefijoOrden() + r("no/existe") + ": ")) << falta.error;
}

// Bad setup files: a warning naming the file, and the walk goes on.
TEST_F(Explicar, AvisosConLaRuta)
{
    arbol.archivo("e/roto.inf",
        "[Manufacturer\n; PCI\\VEN_8086&DEV_1502\n[Version]\nDriverVer=13/01/2020,1.0\n");
    const auto res = correrQuelvar({"--explicar", r(""), "8086", "1502"});
    // The warnings do not change the status: the models in the other files still give 0.
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.error,
        prefijoOrden() + r("e/roto.inf") + ": línea 1: «[» sin «]»: sección omitida\n"
            + prefijoOrden() + r("e/roto.inf")
            + ": línea 4: fecha de DriverVer no válida: «13/01/2020»\n");
}

TEST_F(Explicar, ListaDeIds)
{
    // Covers what a list may hold: text after a tab, which is ignored, an empty line, which is
    // skipped, a CRLF line end and an ID in lower case.
    const std::string lista = arbol.archivo("lista.txt",
        "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04\tIntel\n"
        "\n"
        "USB\\VID_1234&PID_5678\r\n"
        "pci\\ven_8086&dev_1502\n");
    // One line per ID in the order of the list, with the ID as it was typed. The first device has
    // SUBSYS and REV, so the model's ID comes later among its compatible IDs and scores 2001; the
    // last one matches as a hardware ID and scores 0000.
    const std::string texto = "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04\t" + r("a/todas.inf")
        + "\t2021-03-04, 1.2.3.4\t0x??FF2001\n" + "USB\\VID_1234&PID_5678\tsin candidato\n"
        + "pci\\ven_8086&dev_1502\t" + r("a/todas.inf") + "\t2021-03-04, 1.2.3.4\t0x??FF0000\n";
    const auto deArchivo = correrQuelvar({"-f", lista, r("")});
    EXPECT_EQ(deArchivo.estado, 0);
    EXPECT_EQ(deArchivo.salida, texto);
    // Here `lista` is the file fed to standard input, and the result must equal the one read by
    // name.
    const auto deEntrada = prueba::correrQuelvarConEntrada({"-f", "-", r("")}, lista);
    EXPECT_EQ(deEntrada.estado, 0);
    EXPECT_EQ(deEntrada.salida, texto);

    const auto json = correrQuelvar({"--json", "-f", lista, r("")});
    EXPECT_EQ(json.estado, 0);
    const auto objetos = lineasCompletas(json.salida);
    // Four lines in the list but three objects, since the empty line yields none.
    ASSERT_EQ(objetos.size(), 3u);
    EXPECT_TRUE(objetos[0].starts_with(
        "{\"id\":\"PCI\\\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04\",\"mejor\":{\"archivo\":"));
    EXPECT_EQ(valorJson(objetos[0], "elegido"), "true");
    // An ID without a candidate still gets its object, so the output can be paired with the list.
    EXPECT_EQ(objetos[1], "{\"id\":\"USB\\\\VID_1234&PID_5678\",\"mejor\":null}");

    // No ID of this list has a candidate, which gives 1. In the list above one match was enough
    // for 0, even with an ID that had none.
    const std::string ninguno = arbol.archivo("ninguno.txt", "USB\\VID_1234&PID_5678\n");
    const auto vacia = correrQuelvar({"-f", ninguno, r("")});
    EXPECT_EQ(vacia.estado, 1);
    EXPECT_EQ(vacia.salida, "USB\\VID_1234&PID_5678\tsin candidato\n");

    // A list that cannot be opened is an error with status 2, unlike a list without matches.
    const auto sinLista = correrQuelvar({"-f", r("no/hay"), r("")});
    EXPECT_EQ(sinLista.estado, 2);
    EXPECT_TRUE(sinLista.error.starts_with(prefijoOrden() + r("no/hay") + ": ")) << sinLista.error;
}

} // namespace
