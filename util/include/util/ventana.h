// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/bomba.h"
#include "plataforma/controles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plataforma {
class ErrorEjecucion;
}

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

// Told of every error the search meets, refused access included, in place of the message
// box that the window shows (or, for refused access, does not show): for a caller that
// reports errors in its own words. The error keeps its number, its errno and its path.
class OyenteErrores
{
public:
    virtual ~OyenteErrores() = default;
    virtual void error(const plataforma::ErrorEjecucion &error) = 0;
};

// Told of every fault met reading a pack, in the walk's order: the pack's path and the
// whole message ("No se pudo leer RUTA: el archivo está truncado"). A pack may give more
// than one (one for each damaged entry). Told too of each self-extracting program that
// carries no pack it can read, which is no fault.
class OyentePaquetes
{
public:
    virtual ~OyentePaquetes() = default;
    virtual void fallo(const std::string &ruta, const std::string &mensaje) = 0;
    virtual void sinCarga(const std::string &) { }
    // `cuantos` packs inside a pack were deeper than the levels asked for, and not opened.
    virtual void anidadosSinAbrir(std::uint64_t) { }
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
    // Optional; when it is null, errors are shown as the window shows them.
    OyenteErrores *oyenteErrores = nullptr;
    // Optional; when it is null, faults of packs are not told.
    OyentePaquetes *oyentePaquetes = nullptr;
};

} // namespace util
