// SPDX-License-Identifier: MIT
#pragma once

// The scan of one folder's setup files, whoever read them: the window's thread here and
// now, or workers ahead of it. The order of what it shows, and its errors, are the same.

#include "util/escaneo.h"
#include "util/ventana.h"

#include "plataforma/error.h"
#include "plataforma/fso.h"

#include <cstddef>
#include <optional>

namespace util::detalle {

// One setup file, scanned: the error that kept it from opening, or what its scan gave.
struct ArchivoEscaneado
{
    std::optional<plataforma::ErrorEjecucion> errorApertura;
    ResultadoEscaneo escaneo;
};

// Where the scan of one folder takes its files from; used on the window's thread only.
class OrigenArchivos
{
public:
    virtual ~OrigenArchivos() = default;

    // The folder's own files, from the scan's own lookup of it. Throws as that does.
    virtual const plataforma::Archivos &archivos() = 0;

    // Whether the i-th file is a setup file; asked once for each file, in order.
    virtual bool esSetup(std::size_t i) = 0;

    // The i-th file, the k-th setup file, scanned, its pump calls made on this thread as
    // they come (`buscar` false: the folder's match is recorded already). None when it was
    // given up after a stop without an answer (a read that does not return).
    virtual std::optional<ArchivoEscaneado> escanear(std::size_t i, std::size_t k, bool buscar) = 0;

    // The scan ends before its last file: the rest is not wanted.
    virtual void terminar() { }
};

// Goes through the folder's files in order, testing detenerBusqueda before each; records
// the first match (numCoincidencias, both boxes, the listener) and shows every error but
// refused access, as the scan's one handler does. Nothing reaches the caller; false when
// the folder's files could not be listed.
bool escanearCarpeta(VentanaBusqueda &frmBusqueda, OrigenArchivos &origen);

} // namespace util::detalle
