// SPDX-License-Identifier: MIT
#pragma once

#include "util/escaneo.h"
#include "util/hilos.h"
#include "util/ventana.h"

#include "plataforma/controles.h"
#include "plataforma/fso.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace util {

// Walks `ruta` depth first, scanning every folder's setup-information files ("inf", any
// case) for the pattern built from `ven`, `dev` and `subsys`, and, when incluirSubdirs is
// -1, every folder below it, announcing each subfolder in frmBusqueda.lblEstado just
// before entering it. Raises enBusqueda while it runs; returns at once when
// detenerBusqueda is raised at entry. Every error is dealt with inside (a message box, or
// nothing for refused access; frmBusqueda.oyenteErrores told instead when there is one);
// nothing reaches the caller. `configuracion` says how many
// workers read ahead of the walk, and how far.
void buscarEnDirectorio(VentanaBusqueda &frmBusqueda, const std::string &ven,
    const std::string &dev, const std::string &subsys, const std::string &ruta,
    std::int16_t incluirSubdirs, const ConfiguracionBusqueda &configuracion);

// Writes `texto` into the label unless its caption already equals it but for case.
void actualizarEstado(plataforma::Etiqueta &etiqueta, const std::string &texto);

// Appends an entry to the results box: the first one is the whole text; every later one
// adds CR LF, the entry and CR LF.
void agregarResultado(plataforma::CajaSalida &caja, const std::string &texto);

// Appends an entry to the box of file paths: entries joined by CR LF, none after the last.
void agregarArchivo(plataforma::CajaSalida &caja, const std::string &valor);

// Every search starts here, in the window and on the command line: no match counted, no
// stop asked for, and both boxes empty.
void reiniciarBusqueda(plataforma::CajaSalida &txtResultados, plataforma::CajaSalida &txtArchivos);

} // namespace util
