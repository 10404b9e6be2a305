#pragma once

#include "plataforma/bomba.h"
#include "plataforma/controles.h"

namespace util {

// What the engine needs of the main window: the three controls it writes and the event
// pump it runs between steps. The real window hands its own; tests hand recording ones.
struct VentanaBusqueda
{
    plataforma::Etiqueta &lblEstado;
    plataforma::CajaTexto &txtResultados;
    plataforma::CajaTexto &txtArchivos;
    plataforma::BombaEventos &bomba;
};

} // namespace util
