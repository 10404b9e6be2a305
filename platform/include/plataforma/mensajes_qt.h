// SPDX-License-Identifier: MIT
#pragma once

// The message box over Qt Widgets.

namespace plataforma {

// From now on MsgBox shows Qt's modal message box over the active window, unless a
// presenter is put in its place (see SustitucionPresentador). Needs a QApplication by the
// time a box is shown.
void usarMensajesQt();

} // namespace plataforma
