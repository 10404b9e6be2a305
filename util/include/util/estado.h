// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/fso.h"

#include <cstdint>
#include <memory>

namespace util {

// Flags hold only these two values.
constexpr std::int16_t verdadero = -1;
constexpr std::int16_t falso = 0;

// Matches recorded in the current search. Going past its maximum is error 6.
extern std::int32_t numCoincidencias;
// Raised while a walk is under way, from the start of its outermost call until it returns.
extern std::int16_t enBusqueda;
// The user's request to stop the running search.
extern std::int16_t detenerBusqueda;

// The program's one file-system object; created by its first user, kept until the end.
extern std::unique_ptr<plataforma::FileSystemObject> fso;

// `fso`, created first if it does not exist yet.
plataforma::FileSystemObject &crearFso();

} // namespace util
