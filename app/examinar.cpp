// SPDX-License-Identifier: MIT
#include "frmBusqueda.h"

#include "util/carpetas.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/mensajes.h"

#include <string>

void FrmBusqueda::cmdExaminarClick()
{
    // The dialog always opens at the root of the system folder's drive, never at txtDir.
    const std::string rutaInicial = util::crearFso().GetSpecialFolder(1).Path().substr(0, 3);
    const std::string carpeta = util::seleccionarCarpeta("Seleccionar carpeta", rutaInicial);
    if (carpeta.empty()) {
        plataforma::MsgBox("Selecciona directorio", plataforma::vbExclamation, "Error");
        txtDir->setText(std::string());
        return;
    }
    txtDir->setText(carpeta);
}
