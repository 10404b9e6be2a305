// SPDX-License-Identifier: MIT
#include "plataforma/mensajes.h"

#include <cstdio>

namespace plataforma {

namespace {

// Without a toolkit: the text on standard error, each CR LF as a line break.
class PresentadorTexto final : public PresentadorMensajes
{
public:
    void presentar(const Mensaje &mensaje) override
    {
        std::string texto;
        for (std::size_t i = 0; i < mensaje.texto.size(); ++i) {
            if (mensaje.texto.compare(i, 2, "\r\n") == 0)
                ++i;
            texto += mensaje.texto[i] == '\r' ? '\n' : mensaje.texto[i];
        }
        texto += '\n';
        std::fwrite(texto.data(), 1, texto.size(), stderr);
        std::fflush(stderr);
    }
};

PresentadorTexto presentadorTexto;
// The one under every substitution: the text one until a toolkit puts its own there.
PresentadorMensajes *presentadorBase = &presentadorTexto;
// The substitution in place; nullptr when none is.
PresentadorMensajes *presentadorActual = nullptr;

} // namespace

void MsgBox(const std::string &texto, int estilo, const std::string &titulo)
{
    (presentadorActual ? presentadorActual : presentadorBase)->presentar({texto, estilo, titulo});
}

void fijarPresentadorBase(PresentadorMensajes &presentador)
{
    presentadorBase = &presentador;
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
