// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/bomba.h"
#include "plataforma/controles.h"

#include <string>
#include <string_view>

namespace util {

// Told of every match the engine records, once both boxes have it: the file's path as the
// bytes it was opened by, and the line exactly as the results box shows it. For callers
// that need the match itself rather than the boxes' text (the command line, and a window
// that opens a listed file's folder).
class OyenteCoincidencias
{
public:
    virtual ~OyenteCoincidencias() = default;
    virtual void coincidencia(const std::string &ruta, std::string_view linea) = 0;
};

// What the engine needs of the main window: the three controls it writes and the event
// pump it runs between steps. The real window hands its own; tests hand recording ones.
struct VentanaBusqueda
{
    plataforma::Etiqueta &lblEstado;
    plataforma::CajaSalida &txtResultados;
    plataforma::CajaSalida &txtArchivos;
    plataforma::BombaEventos &bomba;
    // Optional; nobody is told when it is null.
    OyenteCoincidencias *oyente = nullptr;
};

} // namespace util
