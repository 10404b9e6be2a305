// SPDX-License-Identifier: MIT
#pragma once

// The I/O floor: the least any search of a tree must do.

#include <cstdint>
#include <string>

namespace bench {

struct Piso
{
    std::uint64_t archivos = 0; // setup files opened
    std::uint64_t bytes = 0; // bytes read from them
};

// Walks `raiz` (links not followed), opens every file whose extension is "inf" in any case
// and reads all of its bytes into a 64 KiB buffer, and does nothing else. Throws
// std::runtime_error when a folder or file cannot be read.
Piso recorrerPiso(const std::string &raiz);

} // namespace bench
