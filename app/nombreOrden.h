// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The program the command line runs as, by the name its messages give: "quelvar" unless the
// program says otherwise before the command line runs.
const std::string &nombreOrden();

// Names the program; called once, before the command line runs (quelvar-cli does).
void fijarNombreOrden(std::string nombre);

// "NOMBRE: ", what each message on standard error starts with.
std::string prefijoOrden();

// The help as the program named runs: each command line shown ("quelvar …" at the start of
// a line, or in «») under the program's name. A program other than quelvar has no window,
// so the line for the window goes.
std::string ayudaConNombre(std::string_view ayuda);
