// SPDX-License-Identifier: MIT
#pragma once

#include "version.h"

#include <QIcon>

class QApplication;
class FrmBusqueda;

// The program's name, as the desktop and the version information know it.
inline constexpr const char *nombrePrograma = "quelvar";

// Spanish (es_ES) as the program's language, with Qt's own Spanish texts for what the
// platform shows (message box buttons, the folder dialog); the program's name, version
// and icon. False when Qt's Spanish translations could not be loaded (they stay English).
bool prepararAplicacion(QApplication &aplicacion);

// The program's icon: 48, 32 and 16 pixels, each at 16, 256 and true colours.
QIcon iconoPrograma();

// Shows the window centred on its screen, in its normal state, with the focus in txtDir.
void mostrarVentana(FrmBusqueda &ventana);
