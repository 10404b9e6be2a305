// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/fuenteBytes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace util {

namespace detalle {
class Presupuesto;
}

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

// The MiB that the text of QUELVAR_MEMORIA_PAQUETES asks for: a whole decimal number from 1
// to 2^20; none for anything else.
std::optional<std::uint64_t> memoriaPedida(const char *texto) noexcept;

// How a search runs, handed in by whoever starts it: the program reads it from its
// environment once (configuracionDelEntorno), tests build their own.
struct ConfiguracionBusqueda
{
    // Workers that read ahead of the walk.
    unsigned hilos = hilosPorDefecto();
    // How far ahead of the window they may go, in items (a folder's listing, a setup file's
    // scan) taken before the one the window waits for; none: the engine's own bound. With 0
    // every item is read only once the walk reaches it, as tests that change the tree
    // during a search need.
    std::optional<std::size_t> adelanto;
    // Whether compressed packs (.zip, .7z, .cab, …) are searched as folders of the walk,
    // and down to how many levels of packs inside packs (1: only those in folders).
    bool comprimidos = false;
    unsigned profundidad = 3;
    // What the packs' decoders may hold at once, in bytes.
    std::uint64_t memoriaPaquetes = std::uint64_t {1} << 30;
    // How long reading a pack may go without reading any of its bytes or decoding any
    // (waits for room in the budget not counted) before it is given up: its worker is left
    // to end on its own, and the search goes on without it.
    std::chrono::milliseconds paqueteSinAvance = std::chrono::seconds(30);
    // Where the packs' bytes are read from, by path: each pack's own file when empty. Run
    // on the workers' threads.
    std::function<std::shared_ptr<plataforma::FuenteBytes>(const std::string &)> fuentePaquete;
    // A zip of at least twice this many bytes is read by several workers at once, about
    // this many bytes of it each (as many parts as there are workers at most, and 8).
    std::uint64_t bytesPorParteZip = std::uint64_t {16} << 20;
    // The budget the packs' decoders share; when none, the search makes its own of
    // memoriaPaquetes bytes.
    std::shared_ptr<detalle::Presupuesto> presupuestoPaquetes;
};

// The configuration QUELVAR_HILOS asks for: its workers when it asks for a number, else the
// default; the engine's own look-ahead; and QUELVAR_MEMORIA_PAQUETES, the packs' budget in
// MiB when it is a number from 1 on, else 1 GiB; and QUELVAR_KIB_POR_PARTE, the KiB of a
// zip each of its parts reads, the same way, else 16 MiB.
ConfiguracionBusqueda configuracionDelEntorno() noexcept;

} // namespace util
