// SPDX-License-Identifier: MIT
#pragma once

// What the device readers share: reading a whole file of /sys or /proc, listing a folder,
// and the messages for what could not be read. Private to the platform library.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma::sysfs {

// A sysfs attribute is one short line.
constexpr std::size_t limiteAtributo = 4096;

// Reads all of `ruta` into `contenido`; 0, or the errno of the failure (EFBIG past
// `limite`). Files of /sys and /proc tell no size, so it reads to the end.
int leerArchivo(const std::string &ruta, std::size_t limite, std::string &contenido);

// The Spanish description of an errno as the device readers show it.
std::string descripcionErrno(int codigo);

// "No se pudo leer RUTA: descripción".
std::string noSePudoLeer(const std::string &ruta, int codigo);

// The names in a folder that do not start with '.', sorted; `codigo` gets the errno when
// it cannot be listed (0 when it can).
std::vector<std::string> nombresEn(const std::string &carpeta, int &codigo);

// The text shown for what a file held: its first 40 bytes, line breaks as spaces, no
// trailing space.
std::string muestra(std::string_view contenido);

inline bool empiezaCon(std::string_view texto, std::string_view prefijo) noexcept
{
    return texto.substr(0, prefijo.size()) == prefijo;
}

// The value of one hex digit, -1 for anything else.
int valorHex(char c) noexcept;

} // namespace plataforma::sysfs
