// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A search asked for on the command line: the ID's parts go into the pattern as they are.
struct BusquedaConsola
{
    std::string carpeta, ven, dev, subsys;
    bool incluirSubdirs = true;
    bool json = false;
    // Packs (.zip, .7z, …) searched as folders; `carpeta` may then be one. Packs inside
    // packs down to `profundidad` levels; whether it was given on the command line.
    bool comprimidos = false;
    unsigned profundidad = 3;
    bool profundidadDada = false;
};

// Checks that the folder can be searched, runs the window's engine on it and writes each
// match on standard output as it is found; the progress line (see Consola), every error
// met ("quelvar: RUTA: descripción (error N)", the walk going on) and the closing count go
// to standard error. A match that cannot be written stops the search: then no closing count.
// Ctrl-C stops the search as the Stop button does. Returns the exit status: 0 a match
// listed, 1 none, 2 a folder that cannot be searched, an error shown or output lost, 130
// interrupted. Touches no widget and needs no QApplication.
int buscarDesdeConsola(const BusquedaConsola &busqueda);

// Flushes standard output and tells whether everything written to it, through stdio or
// std::cout, reached it. A listing that could not be written (a full disk) is not a
// result.
bool salidaEscrita();

// What standard error says when salidaEscrita() is false: "quelvar: no se pudo escribir la
// salida", under the program's name.
std::string textoSalidaNoEscrita();
