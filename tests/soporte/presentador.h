// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/mensajes.h"

#include <functional>
#include <string>
#include <vector>

namespace prueba {

// Stands in for the message box while it lives: records every message instead of showing
// it, and runs `alPresentar` (if set) as the box would stay open.
class PresentadorGrabador final : public plataforma::PresentadorMensajes
{
public:
    PresentadorGrabador();

    void presentar(const plataforma::Mensaje &mensaje) override;

    std::vector<plataforma::Mensaje> mensajes;
    std::function<void(const plataforma::Mensaje &)> alPresentar;

private:
    plataforma::SustitucionPresentador sustitucion_;
};

// "titulo|estilo|texto" of each message, for comparing whole lists.
std::vector<std::string> resumen(const std::vector<plataforma::Mensaje> &mensajes);

} // namespace prueba
