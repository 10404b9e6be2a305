// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The program the command line runs as, by the name --version gives: "quelvar" unless the
// program says otherwise before the command line runs.
const std::string &nombreOrden();

// Names the program for --version; called once, before the command line runs.
void fijarNombreOrden(std::string nombre);
