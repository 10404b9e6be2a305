// SPDX-License-Identifier: MIT
#include "plataforma/mensajes_qt.h"

#include "plataforma/mensajes.h"

#include "texto_qt.h"

#include <QApplication>
#include <QMessageBox>

namespace plataforma {

namespace {

// Shows messages as modal Qt boxes over the active window, once usarMensajesQt has made this the
// base presenter. presentar returns only after the box is closed.
class PresentadorQt final : public PresentadorMensajes
{
public:
    void presentar(const Mensaje &mensaje) override
    {
        const auto icono = mensaje.estilo == vbCritical ? QMessageBox::Critical
            : mensaje.estilo == vbExclamation           ? QMessageBox::Warning
                                                        : QMessageBox::NoIcon;
        QMessageBox caja(icono, aQString(mensaje.titulo), aQString(mensaje.texto), QMessageBox::Ok,
            QApplication::activeWindow());
        // Otherwise Qt guesses the format, and text resembling HTML would be rendered as markup.
        caja.setTextFormat(Qt::PlainText);
        caja.exec();
    }
};

// Static because the base presenter is kept by address and used by later messages.
PresentadorQt presentadorQt;

} // namespace

void usarMensajesQt()
{
    fijarPresentadorBase(presentadorQt);
}

} // namespace plataforma
