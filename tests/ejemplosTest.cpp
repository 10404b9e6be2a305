// SPDX-License-Identifier: MIT
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/estado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The sample folder that the README tells users to try; these are the results it names.
const std::string ejemplos = std::string(QUELVAR_FUENTES) + "/examples/drivers";

// Searches the sample folder twice for each case, through the window's util::buscarEnDirectorio
// and through the quelvar command, and holds both to one table of expected texts. The window's
// boxes are compared directly; the command's output is first cut up and put into the form those
// boxes use. A second test reads the system's PCI ID list to make sure that the sample vendors are
// not in it.
TEST(Ejemplos, LaCarpetaDeMuestraDaLoQueDiceElLeeme)
{
    struct Caso
    {
        const char *nombre;
        const char *ven;
        const char *dev;
        const char *subsys;
        std::string resultados;
        std::string archivos;
    };
    // Subsystem 00022222 narrows device 0100 to one line, while leaving it empty gives both files.
    // The IDs may be typed in either case, and the results keep the spelling of each file.
    const Caso casos[] = {
        {"red sin subsistema", "0E01", "0100", "",
            "rf100.inf: %RF100.Desc%=Instalar, PCI\\VEN_0E01&DEV_0100&SUBSYS_00011111\r\n"
            "rf100w7.INF: %RF100.Desc%=Instalar, PCI\\VEN_0E01&DEV_0100\r\n",
            ejemplos + "/RedesFicticias/RF-100/rf100.inf\r\n" + ejemplos
                + "/RedesFicticias/RF-100/win7/rf100w7.INF"},
        {"red con subsistema", "0E01", "0100", "00022222",
            "rf100.inf: %RF100B.Desc%=Instalar, PCI\\VEN_0E01&DEV_0100&SUBSYS_00022222",
            ejemplos + "/RedesFicticias/RF-100/rf100.inf"},
        {"escrito en minusculas", "0e01", "0200", "00011111",
            "rf200.Inf: %RF200.Desc%=Instalar, PCI\\VEN_0E01&DEV_0200&SUBSYS_00011111",
            ejemplos + "/RedesFicticias/RF-200/rf200.Inf"},
        {"audio en utf16", "0E02", "0005", "",
            "ai5.inf: %AI5.Desc%=Instalar, HDAUDIO\\FUNC_01&VEN_0E02&DEV_0005&SUBSYS_5555AAAA",
            ejemplos + "/AudioInventado/AI-5/ai5.inf"},
        {"discos en minusculas, uno por carpeta", "0E03", "00D1", "",
            "dp1.inf: %DP1.Desc%=Instalar, pci\\ven_0e03&dev_00d1",
            ejemplos + "/DiscosDePrueba/DP-1/dp1.inf"},
        {"nada", "0E09", "0000", "", "", ""},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Comes before the window is built, so each case starts from a reset state.
        prueba::reiniciarEstado();
        prueba::VentanaPrueba ventana;
        prueba::PresentadorGrabador mensajes;
        auto vista = ventana.vista();

        util::buscarEnDirectorio(vista, caso.ven, caso.dev, caso.subsys, ejemplos, util::verdadero,
            ventana.configuracion);

        EXPECT_EQ(ventana.txtResultados.Text(), caso.resultados);
        EXPECT_EQ(ventana.txtArchivos.Text(), caso.archivos);
        // A search that finds nothing must not raise a message either; the last case covers that.
        EXPECT_TRUE(mensajes.mensajes.empty());

        // The command line takes the same IDs and lists the same files.
        std::vector<std::string> argumentos {ejemplos, caso.ven, caso.dev};
        // An empty subsystem is left out of the command line instead of being passed as an empty
        // argument.
        if (*caso.subsys)
            argumentos.emplace_back(caso.subsys);
        const auto res = prueba::correrQuelvar(argumentos);
        // Finding nothing gives status 1, which is not the same as an error.
        EXPECT_EQ(res.estado, caso.archivos.empty() ? 1 : 0) << res.error;
        // Each line is a listed path, ':' and the line the results box shows after the
        // file's name and ": ".
        std::string archivos;
        std::vector<std::string> resultados, enLaCaja;
        for (std::size_t desde = 0, fin; (fin = res.salida.find('\n', desde)) != std::string::npos;
             desde = fin + 1) {
            const std::string linea = res.salida.substr(desde, fin - desde);
            // The first ':' ends the path, and the last '/' before it starts the file name;
            // slashes in the result text come later and are ignored. This relies on sample paths
            // that contain no ':'.
            const std::size_t barra = linea.rfind('/', linea.find(':'));
            const std::size_t dosPuntos = linea.find(':', barra);
            // The separator goes between paths and not after the last one, as in the box of files.
            archivos += (archivos.empty() ? "" : "\r\n") + linea.substr(0, dosPuntos);
            // Rebuilds the box's line: ".../rf100.inf:%RF100.Desc%=Instalar, ..." becomes
            // "rf100.inf: %RF100.Desc%=Instalar, ...".
            resultados.push_back(linea.substr(barra + 1, dosPuntos - barra - 1) + ": "
                + linea.substr(dosPuntos + 1));
        }
        for (std::size_t desde = 0; desde < caso.resultados.size();) {
            // The last line may lack its "\r\n"; min then turns npos into the end of the text, and
            // the step of 2 below ends the loop.
            const std::size_t fin
                = std::min(caso.resultados.find("\r\n", desde), caso.resultados.size());
            // Empty pieces are dropped, so blank lines in the box do not count as results.
            if (fin > desde)
                enLaCaja.push_back(caso.resultados.substr(desde, fin - desde));
            desde = fin + 2;
        }
        EXPECT_EQ(archivos, caso.archivos);
        EXPECT_EQ(resultados, enLaCaja);
    }
}

// The sample vendors are hexadecimal, as the command line wants, and no real vendor's:
// Debian's list of PCI IDs names none of them.
TEST(Ejemplos, LosFabricantesDeMuestraNoExisten)
{
    std::ifstream lista("/usr/share/misc/pci.ids");
    ASSERT_TRUE(lista) << "pci.ids, which the set-up script installs, is missing";
    std::size_t fabricantes = 0;
    for (std::string linea; std::getline(lista, linea);) {
        // The length is tested first so that index 4 exists. "8086  Intel" passes because its
        // fifth character is a blank; comments and the indented device lines do not.
        if (linea.size() < 6 || linea[0] == '#' || linea[0] == '\t' || linea[4] != ' ')
            continue;
        ++fabricantes;
        // Written in lower case because the comparison is exact and the list writes its
        // hexadecimal digits that way.
        for (const char *muestra : {"0e01", "0e02", "0e03"})
            EXPECT_NE(linea.substr(0, 4), muestra) << linea;
    }
    // The list was read: it names thousands of vendors.
    EXPECT_GT(fabricantes, 1000u);
}

} // namespace
