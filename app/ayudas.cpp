// SPDX-License-Identifier: MIT
#include "frmBusqueda.h"

#include "dlgDispositivos.h"

#include "util/dispositivos.h"
#include "util/idHardware.h"

#include "plataforma/controles_qt.h"

void FrmBusqueda::dispositivosClick()
{
    OpcionesRecorrido opciones;
    opciones.carpeta = txtDir->Text();
    opciones.incluirSubdirs = chkSubdirs->Value() != 0;
    // The window's search is under way while its button is off.
    opciones.ventanaBuscando = !cmdBuscar->isEnabled();
    opciones.hilos = configuracion_.hilos;
    DlgDispositivos dialogo(this, util::dispositivosDelEquipo(origenesDispositivos_), opciones);
    if (dialogo.ejecutar() != QDialog::Accepted)
        return;
    const auto partes = util::partesIdHardware(dialogo.elegido());
    if (!partes)
        return;
    txtVen->setText(partes->ven);
    txtDev->setText(partes->dev);
    // Setup files without SUBSYS still match when the box is left empty.
    const std::string subsys = partes->subsys.value_or(std::string());
    txtsubsys->setText(subsys.find_first_not_of('0') == std::string::npos ? std::string() : subsys);
}

bool FrmBusqueda::pegarIdHardware(const QString &texto)
{
    const auto partes = util::partesIdHardware(texto.toStdString());
    if (!partes)
        return false;
    txtVen->setText(partes->ven);
    txtDev->setText(partes->dev);
    txtsubsys->setText(partes->subsys.value_or(std::string()));
    return true;
}
