// SPDX-License-Identifier: MIT
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/estado.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sample folder that the README tells users to try; these are the results it names.
const std::string ejemplos = std::string(QUELVAR_FUENTES) + "/examples/drivers";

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
    const Caso casos[] = {
        {"red sin subsistema", "QV01", "0100", "",
            "rf100.inf: %RF100.Desc%=Instalar, PCI\\VEN_QV01&DEV_0100&SUBSYS_00011111\r\n"
            "rf100w7.INF: %RF100.Desc%=Instalar, PCI\\VEN_QV01&DEV_0100\r\n",
            ejemplos + "/RedesFicticias/RF-100/rf100.inf\r\n" + ejemplos
                + "/RedesFicticias/RF-100/win7/rf100w7.INF"},
        {"red con subsistema", "QV01", "0100", "00022222",
            "rf100.inf: %RF100B.Desc%=Instalar, PCI\\VEN_QV01&DEV_0100&SUBSYS_00022222",
            ejemplos + "/RedesFicticias/RF-100/rf100.inf"},
        {"escrito en minusculas", "qv01", "0200", "00011111",
            "rf200.Inf: %RF200.Desc%=Instalar, PCI\\VEN_QV01&DEV_0200&SUBSYS_00011111",
            ejemplos + "/RedesFicticias/RF-200/rf200.Inf"},
        {"audio en utf16", "QV02", "0005", "",
            "ai5.inf: %AI5.Desc%=Instalar, HDAUDIO\\FUNC_01&VEN_QV02&DEV_0005&SUBSYS_5555AAAA",
            ejemplos + "/AudioInventado/AI-5/ai5.inf"},
        {"discos en minusculas, uno por carpeta", "QV03", "00D1", "",
            "dp1.inf: %DP1.Desc%=Instalar, pci\\ven_qv03&dev_00d1",
            ejemplos + "/DiscosDePrueba/DP-1/dp1.inf"},
        {"nada", "QV09", "0000", "", "", ""},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        prueba::reiniciarEstado();
        prueba::VentanaPrueba ventana;
        prueba::PresentadorGrabador mensajes;
        auto vista = ventana.vista();

        util::buscarEnDirectorio(vista, caso.ven, caso.dev, caso.subsys, ejemplos, util::verdadero,
            ventana.configuracion);

        EXPECT_EQ(ventana.txtResultados.Text(), caso.resultados);
        EXPECT_EQ(ventana.txtArchivos.Text(), caso.archivos);
        EXPECT_TRUE(mensajes.mensajes.empty());
    }
}

} // namespace
