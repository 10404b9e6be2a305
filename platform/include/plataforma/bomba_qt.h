// SPDX-License-Identifier: MIT
#pragma once

// The window's pump, over Qt's event loop.

#include "plataforma/bomba.h"

namespace plataforma {

// Hands over to Qt: every pending event of the program is handled.
class BombaQt : public BombaEventos
{
public:
    BombaQt() = default;
    explicit BombaQt(const Ajustes &ajustes)
        : BombaEventos(ajustes)
    { }

protected:
    void entregar() override;
};

} // namespace plataforma
