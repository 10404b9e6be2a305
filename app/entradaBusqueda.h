// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The search command's checks of what it was given, in the window's words (the command
// line has its own): the folder, VEN and DEV are not empty, and the folder exists. On the
// first that fails it shows its message box and answers false.
bool entradaBusquedaValida(const std::string &ruta, const std::string &ven, const std::string &dev);

// The same checks for the folder alone, with the same messages: not empty, and it exists.
bool carpetaBusquedaValida(const std::string &ruta);
