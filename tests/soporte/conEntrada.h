// SPDX-License-Identifier: MIT
#pragma once

#include "soporte/programa.h"

#include <string>
#include <vector>

namespace prueba {

// Runs the real quelvar with `argumentos` as correrQuelvar does (no display, standard
// output and error read back), its standard input read from the file `entradaDe`. A
// child still running after `segundos` is killed.
ResultadoPrograma correrQuelvarConEntrada(const std::vector<std::string> &argumentos,
    const std::string &entradaDe, unsigned segundos = 60);

} // namespace prueba
