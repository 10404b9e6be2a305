// SPDX-License-Identifier: MIT
#pragma once

// How a matching line becomes the text the results box lists.

#include "plataforma/entrada.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// A matching line longer than this is listed cut to this many bytes, followed by "…".
constexpr std::size_t maxLineaMostrada = 4096;

// How many of a line's first bytes, as read, are enough to list it: the cut, the
// character it may fall in, and one byte more to tell that there is more.
constexpr std::size_t bytesGuardados = maxLineaMostrada + 4;

// The line whose first bytes as read are `inicio` (all of it when it is shorter than
// bytesGuardados), as the results box lists it: at most maxLineaMostrada bytes of UTF-8,
// never cut inside a character, then "…" when something was left out. A line of a UTF-16
// file, or of one with a UTF-8 mark, is UTF-8 already. A line of a file without a mark is
// shown as UTF-8 when what is kept of it is valid UTF-8, and as Windows' code page 1252
// otherwise (its five unassigned bytes give the C1 controls of the same number).
std::string lineaMostrada(
    std::string_view inicio, plataforma::ArchivoTexto::Codificacion codificacion);

// `bytes` read as Windows' code page 1252, in UTF-8, whole (the same table as lineaMostrada).
std::string utf8Desde1252(std::string_view bytes);

} // namespace util
