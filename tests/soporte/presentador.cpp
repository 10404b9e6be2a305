// SPDX-License-Identifier: MIT
#include "soporte/presentador.h"

namespace prueba {

// Records messages for later comparison, with sustitucion_ tied to the recorder's own lifetime.
PresentadorGrabador::PresentadorGrabador()
    : sustitucion_(*this)
{ }

void PresentadorGrabador::presentar(const plataforma::Mensaje &mensaje)
{
    // Stored before the callback runs, so alPresentar already finds this message in `mensajes`.
    mensajes.push_back(mensaje);
    if (alPresentar)
        alPresentar(mensaje);
}

std::vector<std::string> resumen(const std::vector<plataforma::Mensaje> &mensajes)
{
    std::vector<std::string> r;
    for (const auto &m : mensajes)
        r.push_back(m.titulo + "|" + std::to_string(m.estilo) + "|" + m.texto);
    return r;
}

} // namespace prueba
