#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/estado.h"

#include <gtest/gtest.h>

using prueba::Arbol;

namespace {

class Motor : public ::testing::Test
{
protected:
    void SetUp() override { prueba::reiniciarEstado(); }

    void buscar(const std::string &ruta, const std::string &ven, const std::string &dev,
        const std::string &subsys = {}, std::int16_t subdirs = util::verdadero)
    {
        auto vista = ventana.vista();
        util::buscarEnDirectorio(vista, ven, dev, subsys, ruta, subdirs);
    }

    Arbol arbol;
    prueba::VentanaPrueba ventana;
    prueba::PresentadorGrabador mensajes;
};

TEST_F(Motor, RecorreEnProfundidadYAnunciaSoloSubcarpetas)
{
    arbol.archivo("x.inf", "PCI\\VEN_ABCD&DEV_12EF\r\n");
    arbol.archivo("A/a.inf", "otra\r\n  pci\\ven_abcd&dev_12ef&subsys_1\r\n");
    arbol.archivo("A/C/c.INF", "VEN_ABCD&DEV_12EF\n");
    arbol.archivo("B/b.Inf", "nada\rVEN_ABCD&DEV_12EF\r");
    ventana.lblEstado.setCaption("antes");
    ventana.lblEstado.historial.clear();

    buscar(arbol.ruta(), "ABCD", "12EF");

    EXPECT_EQ(util::numCoincidencias, 4);
    EXPECT_EQ(util::enBusqueda, util::falso);
    EXPECT_EQ(ventana.lblEstado.historial,
        (std::vector<std::string> {"Buscando en " + arbol.ruta("A"),
            "Buscando en " + arbol.ruta("A/C"), "Buscando en " + arbol.ruta("B")}));
    EXPECT_EQ(ventana.txtResultados.Text(),
        "x.inf: PCI\\VEN_ABCD&DEV_12EF\r\n"
        "a.inf:   pci\\ven_abcd&dev_12ef&subsys_1\r\n\r\n"
        "c.INF: VEN_ABCD&DEV_12EF\r\n\r\n"
        "b.Inf: VEN_ABCD&DEV_12EF\r\n");
    EXPECT_EQ(ventana.txtArchivos.Text(),
        arbol.ruta("x.inf") + "\r\n" + arbol.ruta("A/a.inf") + "\r\n" + arbol.ruta("A/C/c.INF")
            + "\r\n" + arbol.ruta("B/b.Inf"));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

} // namespace
