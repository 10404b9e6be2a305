#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "frmBusqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class ComandoBuscar : public ::testing::Test
{
protected:
    void SetUp() override { prueba::reiniciarEstado(); }

    void escribir(plataforma::CajaTextoQt *caja, const std::string &texto) { caja->setText(texto); }

    prueba::Arbol arbol;
    prueba::PresentadorGrabador mensajes;
    FrmBusqueda frm;
};

TEST_F(ComandoBuscar, BuscaDeExtremoAExtremoYMuestraLaCuenta)
{
    arbol.archivo("a/x.inf", "[Models]\r\n%d% = i, PCI\\VEN_8086&DEV_1234&SUBSYS_00011028\r\n");
    arbol.archivo("b/y.inf", "PCI\\VEN_8086&DEV_1234\r\n");
    escribir(frm.txtDir, arbol.ruta());
    escribir(frm.txtVen, "8086");
    escribir(frm.txtDev, "1234");
    escribir(frm.txtsubsys, "00011028");

    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);

    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.lblEstado->Caption(), "Busqueda finalizada.\r\n1 coincidencias encontradas");
    EXPECT_EQ(frm.lblEstado->BackColor(), 0x808000u);
    EXPECT_EQ(frm.txtResultados->Text(), "x.inf: %d% = i, PCI\\VEN_8086&DEV_1234&SUBSYS_00011028");
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("a/x.inf"));
    EXPECT_TRUE(frm.cmdBuscar->isEnabled());
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
}

} // namespace
