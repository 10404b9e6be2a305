// SPDX-License-Identifier: MIT
#include "frmBusqueda.h"

#include "util/estado.h"

#include "plataforma/controles_qt.h"

#include <QCloseEvent>
#include <QTimer>

namespace {

// Takes the place of the message box once the window is gone: nothing is shown.
class SinMensajes final : public plataforma::PresentadorMensajes
{
public:
    void presentar(const plataforma::Mensaje &) override { }
};

} // namespace

void FrmBusqueda::cmdDetenerClick()
{
    util::detenerBusqueda = util::verdadero;
    cmdBuscar->setEnabled(false);
    cmdDetener->setEnabled(false);
    // Enabling a running timer leaves its beat as it is.
    if (!controlBoton->isActive())
        controlBoton->start();
}

void FrmBusqueda::controlBotonTimer()
{
    if (util::enBusqueda != util::falso)
        return;
    cmdBuscar->setEnabled(true);
    controlBoton->stop();
    util::detenerBusqueda = util::falso;
}

void FrmBusqueda::closeEvent(QCloseEvent *evento)
{
    if (util::enBusqueda != util::falso) {
        // The user wants the program gone: the walk is asked to stop as Stop does, and the
        // program ends once it has unwound (the event loop quits when the click returns).
        util::detenerBusqueda = util::verdadero;
        controlBoton->stop();
        if (!sinMensajes_) {
            silencio_ = std::make_unique<SinMensajes>();
            sinMensajes_ = std::make_unique<plataforma::SustitucionPresentador>(*silencio_);
        }
    }
    evento->accept();
}
