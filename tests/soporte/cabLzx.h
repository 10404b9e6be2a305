// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace prueba {

// A cabinet compressed with LZX, written by the tests themselves: Debian has no LZX
// compressor, but LZX has uncompressed blocks, and a stream of them is a valid LZX stream
// that every decoder must read. Each of the cabinet's folders is one LZX stream.
struct ArchivoCab
{
    // Stored as it is: cabinets keep '\' between folders.
    std::string nombre;
    std::string contenido;
};

struct CarpetaCab
{
    std::vector<ArchivoCab> archivos;
    // Its first block's type is written as 7, which no decoder accepts: the folder's data
    // is damaged from its start, the other folders are not.
    bool danada = false;
};

// The bytes of a cabinet holding `carpetas` in this order (files in each in this order).
std::string cabLzx(const std::vector<CarpetaCab> &carpetas);

} // namespace prueba
