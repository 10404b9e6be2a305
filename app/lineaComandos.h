// SPDX-License-Identifier: MIT
#pragma once

#include "busquedaConsola.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the command line asks for.
enum class Accion {
    buscar, // a search: CARPETA and the device in one of its forms
    ayuda, // -h, --help
    version, // -V, --version
    dispositivos, // --dispositivos: this computer's devices
    uso, // a wrong command line: `motivo` says why
};

struct OrdenLinea
{
    Accion accion = Accion::buscar;
    // For Accion::buscar: the folder, the ID's parts as the pattern takes them, the options.
    BusquedaConsola busqueda;
    // For Accion::uso: what is wrong, as one line without "quelvar: ".
    std::string motivo;
};

// Reads the arguments after the program's name, as GNU's getopt_long does without
// POSIXLY_CORRECT: options may come anywhere before "--", which ends them; "-" alone is an
// operand; short options bundle ("-sV"); a long option may be cut to any prefix that names
// it alone ("--jso"), and takes no "=value". -h wins over -V, and both over the operands and
// --dispositivos. The device comes in one of three forms, told apart by their shape:
// VEN DEV [SUBSYS] (1 to 4, 1 to 4 and 1 to 8 hex digits); VVVV:DDDD [SSSS:SSSS] as lspci
// writes them (the subsystem vendor:device becomes SUBSYS_<device><vendor>); or one whole
// hardware ID as pasting into the window takes it (its REV left out). An empty CARPETA, VEN
// or DEV is missing; an empty SUBSYS is none. Anything else gives Accion::uso.
OrdenLinea leerArgumentos(const std::vector<std::string> &argumentos);

// The long options among `largas` that `escrita` names: the one equal to it alone, else
// every one that begins with it. One is that option; none, an unknown one; more, an
// ambiguous prefix.
std::vector<std::size_t> opcionesLargasPara(
    std::span<const std::string_view> largas, std::string_view escrita);

// The text of --help, in Spanish, no line wider than 80 columns, under the program's name.
std::string textoAyuda();

// The line after a usage error: "Pruebe «quelvar --help» para más información.", under the
// program's name.
std::string textoPruebeAyuda();

// Runs the command line: prints on standard output and error and returns the exit status
// (0 a match listed, 1 none, 2 bad input or an error shown, 130 interrupted). Needs no
// display and makes no QApplication.
int ejecutarLineaComandos(int argc, char **argv);
