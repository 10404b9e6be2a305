// SPDX-License-Identifier: MIT
#pragma once

// The folder picker's procedures: the folder dialog with a start folder, and the small
// path rules around it.

#include "plataforma/dialogoCarpetas.h"

#include <cstdint>
#include <string>

namespace util {

// Shows the folder dialog with the instruction `titulo`, modal to the active window, with
// `rutaInicial` (normalised) selected when it exists. Returns the chosen folder's path, or
// an empty string when the user cancelled or the choice has no path that fits MAX_PATH.
std::string seleccionarCarpeta(std::string titulo, std::string rutaInicial);

// `ruta` with exactly one trailing separator added or removed, by its length in
// characters: two characters gain one; one to three that end in one keep it; four or more
// that end in one lose it. Anything else comes back unchanged.
std::string normalizarRuta(std::string ruta);

// -1 when a file or folder `ruta` exists (links followed), 0 otherwise; 0 for the empty
// text without asking the system.
std::int16_t existeRuta(std::string ruta);

// The dialog's callback: on BFFM_INITIALIZED it selects the start path that `lpData`
// points to (a std::string); every other message is ignored. Always answers 0.
std::int32_t callbackCarpeta(plataforma::HWND hwnd, std::uint32_t uMsg, plataforma::LPARAM lParam,
    plataforma::LPARAM lpData);

} // namespace util
