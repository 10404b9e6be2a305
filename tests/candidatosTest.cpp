// SPDX-License-Identifier: MIT
// The walk for candidates over a real folder tree: the search's order, -s, which files are
// read as setup files, the quick test on their bytes, pieces of a long file, and warnings
// told with the file's path in walk order.

#include "soporte/arbol.h"
#include "soporte/infPrueba.h"

#include "util/candidatos.h"

#include "plataforma/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const util::IdsDispositivo dispositivo = util::idsPci({"8086", "1502", "00011043", {}, {}});

std::string inf(const std::string &id, const std::string &fecha = "01/01/2020")
{
    return "[Version]\nDriverVer=" + fecha
        + ",1.0\n[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\nD=Inst, " + id + "\n[Inst]\n";
}

struct Recogido
{
    std::vector<std::vector<util::Candidato>> candidatos;
    std::vector<std::pair<std::string, std::string>> avisos;
};

Recogido buscar(const std::string &carpeta, bool subcarpetas,
    const std::vector<util::IdsDispositivo> &dispositivos, unsigned hilos = 4)
{
    Recogido r;
    r.candidatos = util::buscarCandidatos(carpeta, subcarpetas, dispositivos, {}, hilos,
        [&](const std::string &ruta, const std::string &texto) {
            r.avisos.emplace_back(ruta, texto);
        });
    return r;
}

std::vector<std::string> rutas(const std::vector<util::Candidato> &cs)
{
    std::vector<std::string> r;
    for (const auto &c : cs)
        r.push_back(c.ruta + ":" + std::to_string(c.linea));
    return r;
}

TEST(BuscarCandidatos, OrdenDelRecorridoYSubcarpetas)
{
    prueba::Arbol arbol;
    // All equal but for where they are: the walk's order decides. Files before subfolders,
    // names with case folded.
    arbol.archivo("b/uno.inf", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("A/dos.INF", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("raiz.Inf", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("A/hondo/tres.inf", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("A/leeme.txt", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("A/copia.inf.bak", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("b/otro.inf", inf("PCI\\VEN_10EC&DEV_8168"));
    for (const unsigned hilos : {1u, 3u, 16u}) {
        SCOPED_TRACE(hilos);
        const auto r = buscar(arbol.ruta(), true, {dispositivo}, hilos);
        ASSERT_EQ(r.candidatos.size(), 1u);
        EXPECT_EQ(rutas(r.candidatos[0]),
            (std::vector<std::string> {arbol.ruta("raiz.Inf") + ":6",
                arbol.ruta("A/dos.INF") + ":6", arbol.ruta("A/hondo/tres.inf") + ":6",
                arbol.ruta("b/uno.inf") + ":6"}));
        EXPECT_TRUE(r.candidatos[0][0].elegido);
        EXPECT_TRUE(r.avisos.empty());
    }
    const auto s = buscar(arbol.ruta("A"), false, {dispositivo});
    EXPECT_EQ(rutas(s.candidatos[0]), (std::vector<std::string> {arbol.ruta("A/dos.INF") + ":6"}));
}

// Asked before each folder and file in walk order; a "no" ends the walk there with no result,
// and nothing further is asked.
TEST(BuscarCandidatos, SeguirParaElRecorrido)
{
    prueba::Arbol arbol;
    const util::IdsDispositivo dispositivo = util::idsDesdeId("PCI\\VEN_8086&DEV_1502");
    arbol.archivo("a/uno.inf", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("a/dos.inf", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("b/tres.inf", inf("PCI\\VEN_8086&DEV_1502"));
    const std::vector<std::string> todos {arbol.ruta(), arbol.ruta("a"), arbol.ruta("a/dos.inf"),
        arbol.ruta("a/uno.inf"), arbol.ruta("b"), arbol.ruta("b/tres.inf")};
    for (std::size_t parar = 0; parar <= todos.size(); ++parar) {
        SCOPED_TRACE(parar);
        std::vector<std::string> preguntados;
        const auto r = util::buscarCandidatos(
            arbol.ruta(), true, {dispositivo}, {}, 4,
            [](const std::string &, const std::string &) {},
            [&](const std::string &ruta) {
                preguntados.push_back(ruta);
                return preguntados.size() <= parar;
            });
        if (parar == todos.size()) {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(preguntados, todos);
            EXPECT_EQ((*r)[0].size(), 3u);
        } else {
            EXPECT_FALSE(r.has_value());
            EXPECT_EQ(preguntados,
                std::vector<std::string>(
                    todos.begin(), todos.begin() + static_cast<long>(parar) + 1));
        }
    }
}

// More items than the workers may leave done ahead of the collection, nested: the order is
// still the walk's, with any number of workers.
TEST(BuscarCandidatos, MuchosElementosEnOrden)
{
    prueba::Arbol arbol;
    std::vector<std::string> esperado;
    const auto nombre = [](const char *prefijo, int n) {
        char texto[16];
        std::snprintf(texto, sizeof texto, "%s%03d", prefijo, n);
        return std::string(texto);
    };
    for (int d = 0; d < 30; ++d) {
        for (int f = 0; f < 25; ++f) {
            const std::string ruta = nombre("d", d) + "/" + nombre("f", f) + ".inf";
            arbol.archivo(ruta, inf("PCI\\VEN_8086&DEV_1502"));
            esperado.push_back(arbol.ruta(ruta) + ":6");
        }
        const std::string honda = nombre("d", d) + "/sub/x.inf";
        arbol.archivo(honda, inf("PCI\\VEN_8086&DEV_1502"));
        esperado.push_back(arbol.ruta(honda) + ":6");
    }
    for (const unsigned hilos : {1u, 2u, 7u}) {
        SCOPED_TRACE(hilos);
        const auto r = buscar(arbol.ruta(), true, {dispositivo}, hilos);
        EXPECT_EQ(rutas(r.candidatos[0]), esperado);
    }
}

// A file whose bytes hold none of the IDs as a whole token is not read as a setup file: its
// broken lines give no warning. One that holds one only in a comment is, and warns.
TEST(BuscarCandidatos, SoloSeLeenLosQueTienenUnId)
{
    prueba::Arbol arbol;
    const std::string roto = "[Roto\nDriverVer=13/13/2020\n";
    arbol.archivo("a/cerca.inf", roto + "; PCI\\VEN_8086&DEV_15021\n");
    arbol.archivo("b/otro.inf", roto + "; PCI\\VEN_10EC&DEV_8168\n");
    arbol.archivo("c/comentario.inf", roto + "; PCI\\VEN_8086&DEV_1502\n");
    const auto r = buscar(arbol.ruta(), true, {dispositivo});
    EXPECT_EQ(r.avisos,
        (std::vector<std::pair<std::string, std::string>> {
            {arbol.ruta("c/comentario.inf"), "línea 1: «[» sin «]»: sección omitida"}}));
    ASSERT_EQ(r.candidatos[0].size(), 1u);
    EXPECT_EQ(r.candidatos[0][0].tipo, util::TipoCoincidencia::mencion);
}

// Every stored form, and a long file whose ID stands across two pieces of the reading.
TEST(BuscarCandidatos, FormasYArchivosLargos)
{
    prueba::Arbol arbol;
    std::vector<std::string> esperado;
    int n = 0;
    for (const prueba::FormaInf forma : prueba::formasInf) {
        const std::string nombre = std::to_string(n++) + prueba::nombre(forma) + ".inf";
        arbol.archivo(nombre, prueba::bytesInf(inf("pci\\ven_8086&dev_1502"), forma));
        esperado.push_back(arbol.ruta(nombre) + ":6");
    }
    // A line of ';' so that the Models line starts near the first piece's end.
    const std::string cabeza = "[Manufacturer]\nF=M,NTamd64\n[M.NTamd64]\n";
    // The anchor PCI\VEN_8086 after the first piece, and across its end twice.
    for (const std::size_t antes : {std::size_t {5}, std::size_t {12}, std::size_t {16}}) {
        std::string largo = cabeza;
        largo += std::string(util::tamTramoCandidatos - cabeza.size() - antes - 2, ';') + "\n";
        largo += "D=Inst, PCI\\VEN_8086&DEV_1502\n" + std::string(100000, ';') + "\n";
        const std::string nombre = "largo" + std::to_string(antes) + ".inf";
        arbol.archivo(nombre, largo);
        esperado.push_back(arbol.ruta(nombre) + ":5");
        // And as UTF-16, where the piece's end falls elsewhere in the line.
        const std::string nombre16 = "largo" + std::to_string(antes) + "u.inf";
        arbol.archivo(nombre16, prueba::bytesInf(largo, prueba::FormaInf::utf16le));
        esperado.push_back(arbol.ruta(nombre16) + ":5");
    }
    const auto r = buscar(arbol.ruta(), true, {dispositivo});
    std::vector<std::string> obtenido = rutas(r.candidatos[0]);
    std::sort(esperado.begin(), esperado.end());
    std::sort(obtenido.begin(), obtenido.end());
    EXPECT_EQ(obtenido, esperado);
}

// Several devices in one walk: each gets its own candidates.
TEST(BuscarCandidatos, VariosDispositivos)
{
    prueba::Arbol arbol;
    arbol.archivo("intel.inf", inf("PCI\\VEN_8086&DEV_1502"));
    arbol.archivo("realtek.inf", inf("PCI\\VEN_10EC&DEV_8168"));
    const auto r = buscar(arbol.ruta(), true,
        {dispositivo, util::idsDesdeId("PCI\\VEN_10EC&DEV_8168&SUBSYS_00000000"),
            util::idsDesdeId("PCI\\VEN_1234&DEV_0001")});
    ASSERT_EQ(r.candidatos.size(), 3u);
    EXPECT_EQ(rutas(r.candidatos[0]), (std::vector<std::string> {arbol.ruta("intel.inf") + ":6"}));
    EXPECT_EQ(
        rutas(r.candidatos[1]), (std::vector<std::string> {arbol.ruta("realtek.inf") + ":6"}));
    EXPECT_TRUE(r.candidatos[2].empty());
}

TEST(BuscarCandidatos, CarpetaQueNoExiste)
{
    prueba::Arbol arbol;
    EXPECT_THROW(buscar(arbol.ruta("no/existe"), true, {dispositivo}), plataforma::ErrorEjecucion);
}

} // namespace
