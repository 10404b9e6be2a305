// SPDX-License-Identifier: MIT
// Cabinets that libarchive gives up on, read again through libmspack: a folder damaged
// among healthy ones, through the command line and the window.
#include "soporte/arbol.h"
#include "soporte/cabLzx.h"
#include "soporte/paquetesPrueba.h"
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/ventanaReal.h"

#include "frmBusqueda.h"
#include "nombreOrden.h"

#include "plataforma/controles_qt.h"

#include <QAction>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string lineaId = "PCI\\VEN_8086&DEV_1533";

// A collection of cabinets: MSZIP by gcab, LZX by the tests' own writer, one of them
// with its middle folder damaged, and one cut short.
struct Cabinas
{
    prueba::Arbol arbol;
    std::string col;
    std::string salida;
    std::vector<std::string> fallos;

    Cabinas()
    {
        arbol.archivo("fuente/LAN/e1d.inf", lineaId + " en a\r\n");
        col = arbol.carpeta("col");
        EXPECT_EQ(prueba::shell("cd " + prueba::citar(arbol.ruta("fuente"))
                      + " && gcab -c -z ../col/a_sano.cab LAN/e1d.inf >/dev/null 2>&1"),
            0);
        const auto carpetas = [](bool danada) {
            return std::vector<prueba::CarpetaCab> {
                {{{"LAN\\e1d.inf", "[Version]\r\n" + lineaId + " en LAN\r\n"}}},
                {{{"WLAN\\w.inf", lineaId + " en WLAN\r\n"}, {"WLAN\\leeme.txt", "hola"}}, danada},
                {{{"Audio\\a.inf", lineaId + " en Audio\r\n"}}}};
        };
        std::ofstream(col + "/b_danado.cab", std::ios::binary) << prueba::cabLzx(carpetas(true));
        std::ofstream(col + "/c_lzx.cab", std::ios::binary) << prueba::cabLzx(carpetas(false));
        const std::string truncado = prueba::cabLzx(carpetas(false));
        std::ofstream(col + "/d_truncado.cab", std::ios::binary)
            << truncado.substr(0, truncado.size() - 20);

        for (const char *hit :
            {"a_sano.cab//LAN/e1d.inf:# en a", "b_danado.cab//Audio/a.inf:# en Audio",
                "b_danado.cab//LAN/e1d.inf:# en LAN", "c_lzx.cab//Audio/a.inf:# en Audio",
                "c_lzx.cab//LAN/e1d.inf:# en LAN", "c_lzx.cab//WLAN/w.inf:# en WLAN",
                "d_truncado.cab//LAN/e1d.inf:# en LAN", "d_truncado.cab//WLAN/w.inf:# en WLAN"}) {
            std::string linea = col + "/" + hit;
            linea.replace(linea.find('#'), 1, lineaId);
            salida += linea + "\n";
        }
        fallos = {"No se pudo leer " + col + "/b_danado.cab: datos dañados en WLAN/w.inf",
            "No se pudo leer " + col + "/d_truncado.cab: el archivo está truncado"};
    }
};

} // namespace

// The folders after a damaged one are still read, and so is what comes before the cut of
// a cabinet cut short; one message for each, the exit status 2.
TEST(Cabinas, TrasUnaCarpetaDanadaSigueLaSiguiente)
{
    Cabinas c;
    const auto r = prueba::correrQuelvar({"-z", c.col, "8086", "1533"});
    EXPECT_EQ(r.estado, 2);
    EXPECT_EQ(r.salida, c.salida);
    EXPECT_EQ(r.error,
        prefijoOrden() + c.fallos[0] + "\n" + prefijoOrden() + c.fallos[1]
            + "\nBusqueda finalizada. 8 coincidencias encontradas\n");
}

class CabinasVentana : public prueba::VentanaReal
{
};

TEST_F(CabinasVentana, LaMismaCajaYLosMismosHallazgos)
{
    Cabinas c;
    frm.accionComprimidos()->setChecked(true);
    buscar(c.col, "8086", "1533");
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        std::vector<std::string> {"Paquetes comprimidos|"
            + std::to_string(plataforma::vbExclamation)
            + "|No se pudieron leer 2 paquetes comprimidos:\r\n" + c.fallos[0] + "\r\n"
            + c.fallos[1]});
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(8));
}
