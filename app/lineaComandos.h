// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
enum class Accion {
    buscar, // a search of operandos: CARPETA VEN DEV [SUBSYS]
    ayuda, // -h, --help
    version, // -V, --version
    dispositivos, // --dispositivos: this computer's devices
    uso, // a wrong command line: `motivo` says why
};

struct OrdenLinea
{
    Accion accion = Accion::buscar;
    bool incluirSubdirs = true;
    bool json = false;
    std::vector<std::string> operandos;
    std::string motivo;
};

// Reads the arguments after the program's name. Options may come anywhere before "--",
// which ends them; "-" alone is an operand. An unknown option, a search without three or
// four operands, or --dispositivos with anything but itself, gives Accion::uso; -h and -V
// win over the operands.
OrdenLinea leerArgumentos(const std::vector<std::string> &argumentos);

// The text of --help, in Spanish.
std::string textoAyuda();

// The one-line usage shown on a wrong command line.
std::string usoBreve();

// Runs the command line: prints on standard output and error and returns the exit status
// (0 a match listed, 1 none, 2 bad input or an error shown, 130 interrupted). Needs no
// display and makes no QApplication.
int ejecutarLineaComandos(int argc, char **argv);
