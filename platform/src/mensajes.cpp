// SPDX-License-Identifier: MIT
#include "plataforma/mensajes.h"

#include "texto_qt.h"

#include <QApplication>
#include <QMessageBox>

namespace plataforma {

namespace {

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
        caja.setTextFormat(Qt::PlainText);
        caja.exec();
    }
};

PresentadorQt presentadorReal;
PresentadorMensajes *presentadorActual = &presentadorReal;

} // namespace

void MsgBox(const std::string &texto, int estilo, const std::string &titulo)
{
    presentadorActual->presentar({texto, estilo, titulo});
}

SustitucionPresentador::SustitucionPresentador(PresentadorMensajes &presentador)
    : anterior_(presentadorActual)
{
    presentadorActual = &presentador;
}

SustitucionPresentador::~SustitucionPresentador()
{
    presentadorActual = anterior_;
}

} // namespace plataforma
