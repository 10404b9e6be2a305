// SPDX-License-Identifier: MIT
#include "soporte/ventanaReal.h"

#include "soporte/ventanaPrueba.h"

#include "plataforma/controles_qt.h"
#include "plataforma/puntero.h"

#include <QTest>

namespace prueba {

// Drives the real form as a user would: the search state is reset, the boxes are filled in and
// Search is clicked.
std::string rotuloFinal(long cuenta)
{
    return "Busqueda finalizada.\r\n" + std::to_string(cuenta) + " coincidencias encontradas";
}

VentanaReal::VentanaReal(const plataforma::BombaEventos::Ajustes &ajustes)
    : frm({}, ajustes)
{
    // Runs after `frm` is built, since members come before the body.
    reiniciarEstado();
}

VentanaReal::~VentanaReal()
{
    plataforma::fijarPunteroRaton(plataforma::vbDefault);
}

void VentanaReal::parametros(const std::string &dir, const std::string &ven, const std::string &dev,
    const std::string &subsys)
{
    frm.txtDir->setText(dir);
    frm.txtVen->setText(ven);
    frm.txtDev->setText(dev);
    frm.txtsubsys->setText(subsys);
}

void VentanaReal::buscar(const std::string &dir, const std::string &ven, const std::string &dev,
    const std::string &subsys)
{
    parametros(dir, ven, dev, subsys);
    // The click is delivered synchronously, so buscar() returns after the button's handler has.
    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
}

} // namespace prueba
