// SPDX-License-Identifier: MIT
#include "entradaBusqueda.h"
#include "frmBusqueda.h"

#include "util/busqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/puntero.h"

#include <string>

namespace {
constexpr plataforma::Color verde = 0x00C000;
constexpr plataforma::Color teal = 0x808000;
} // namespace

void FrmBusqueda::cmdBuscarClick()
{
    cmdDetener->setEnabled(true);
    util::reiniciarBusqueda(*txtResultados, *txtArchivos);

    if (!entradaBusquedaValida(txtDir->Text(), txtVen->Text(), txtDev->Text())) {
        cmdDetener->setEnabled(false);
        return;
    }

    cmdBuscar->setEnabled(false);
    plataforma::fijarPunteroRaton(plataforma::vbHourglass);
    lblEstado->setBackColor(verde);

    const std::string ven = txtVen->Text();
    const std::string dev = txtDev->Text();
    const std::string subsys = txtsubsys->Text();
    const std::string ruta = txtDir->Text();
    const std::int16_t incluirSubdirs = chkSubdirs->Value() != 0 ? util::verdadero : util::falso;

    auto frmBusqueda = vistaMotor();
    util::buscarEnDirectorio(frmBusqueda, ven, dev, subsys, ruta, incluirSubdirs, configuracion_);

    lblEstado->setBackColor(teal);
    lblEstado->setCaption("Busqueda finalizada.\r\n" + std::to_string(util::numCoincidencias)
        + " coincidencias encontradas");
    plataforma::fijarPunteroRaton(plataforma::vbDefault);
    cmdDetener->setEnabled(false);
    cmdBuscar->setEnabled(true);
}
