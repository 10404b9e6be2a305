// SPDX-License-Identifier: MIT
#pragma once

// Lines of a run of a setup file's bytes as stored, by the reader's rules: CR LF, LF or a
// lone CR end a line; in UTF-16 the units are taken in the file's byte order.

#include "plataforma/entrada.h"

#include <cstddef>
#include <string_view>

namespace util {

using Codificacion = plataforma::ArchivoTexto::Codificacion;

// Where, in `tramo`, the line that holds its byte `en` starts.
std::size_t inicioDeLinea(
    std::string_view tramo, std::size_t en, Codificacion codificacion) noexcept;

// The vector code a line count may use: the best this processor runs, or none beyond the
// build's baseline (SSE2 on x86-64), the path a processor without AVX2 takes.
enum class Vectores { mejores, basicos };

// How many lines end in `tramo`, which must end just after a terminator (one per LF, one
// per CR that no LF follows), for a run of any length. Vector code where the processor has
// it.
std::size_t contarLineas(std::string_view tramo, Codificacion codificacion,
    Vectores vectores = Vectores::mejores) noexcept;

} // namespace util
