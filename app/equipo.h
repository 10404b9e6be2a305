// SPDX-License-Identifier: MIT
#pragma once

// The command line's --dispositivos: this computer's devices, listed, or each against a
// driver collection in one walk (the best candidate Windows would choose for each).

#include "plataforma/dispositivos.h"

#include <optional>
#include <string>
#include <vector>

// What --dispositivos asks for, once its arguments are read.
struct OrdenEquipo
{
    bool incluirSubdirs = true;
    bool json = false;
    bool csv = false;
    std::optional<std::string> objetivo;
    std::optional<std::string> carpeta;
    std::string error; // not empty: the command line is wrong, and this says why
};

// Whether the arguments (argv[1] on) ask for --dispositivos, by its name or a prefix of it,
// before any "--"; help and version requests are left to the search's reading.
bool pideEquipo(const std::vector<std::string> &argumentos);

// Reads the arguments of --dispositivos: [-s] [--json | --csv] [--objetivo OBJ] [CARPETA].
// -s, --csv and --objetivo only go with CARPETA.
OrdenEquipo leerArgumentosEquipo(const std::vector<std::string> &argumentos);

// Where the device list is read from: /sys and /proc, or what QUELVAR_SYSFS and
// QUELVAR_PROCFS name (when set and not empty).
plataforma::OrigenesDispositivos origenesDelEntorno();

// Runs --dispositivos. Without CARPETA: the list (one line, or with --json one object, per
// device). With CARPETA: one line (object, CSV row) per device with its status and best
// candidate, then on standard error "N dispositivos, M con candidato, K sin candidato".
// Returns 0 when it ran, 1 when there is no device, 2 on a wrong command line or an error.
int ejecutarEquipo(const std::vector<std::string> &argumentos);

// The lines of --help about --dispositivos CARPETA.
std::string textoAyudaEquipo();
