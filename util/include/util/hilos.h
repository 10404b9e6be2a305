// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace util {

// Most worker threads a search runs ahead of the window.
constexpr unsigned maxHilos = 64;

// Workers a search uses when nothing says otherwise: the machine's hardware threads, at
// most `hilosPorDefectoMax` (more measured no faster), at least 1.
constexpr unsigned hilosPorDefectoMax = 16;
unsigned hilosPorDefecto() noexcept;

// The number of workers that the text of QUELVAR_HILOS asks for: a whole decimal number
// from 1 up (above maxHilos counts as maxHilos); none for an absent or empty text, 0, or
// anything that is not such a number.
std::optional<unsigned> hilosPedidos(const char *texto) noexcept;

// How far ahead of the window the workers of the searches started from now on may go, in
// items (a folder's listing, a setup file's scan) taken before the one the window waits
// for; none: the engine's own bound. With 0 every item is read only once the walk reaches
// it, as tests that change the tree during a search need.
void fijarAdelanto(std::optional<std::size_t> items) noexcept;
std::optional<std::size_t> adelantoFijado() noexcept;

// The workers of the next search: QUELVAR_HILOS when it asks for a number, else the default.
unsigned hilosDeBusqueda() noexcept;

} // namespace util
