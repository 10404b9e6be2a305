// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Plain reference implementations of the reader's, the matcher's and the scan's rules,
// written for clarity, not speed; shared by the unit tests and the fuzz target.
namespace referencia {

// The read buffer's size that the scan's extra pumps are counted in.
constexpr std::size_t tamBuffer = 64 * 1024;

// How the file's bytes are taken, by its first bytes.
enum class Marca { ninguna, utf8, utf16le, utf16be };
Marca marcaDe(std::string_view datos);

// One line: its text (UTF-8 for UTF-16) and the bytes of the file its text took, its
// terminator not counted.
struct Linea
{
    std::string texto;
    std::size_t almacenados = 0;
};
std::vector<Linea> lineasConTamano(std::string_view datos);

// The lines of a file's bytes, by the reader's rules spelled out one character at a time:
// a UTF-8 mark is dropped and the rest is bytes; a UTF-16 mark (either order) makes 16-bit
// units, pairs joined, a lone surrogate or odd last byte U+FFFD, each line given as UTF-8;
// no mark means bytes. Lines end at CR LF, LF or a lone CR; a non-empty rest is a line.
std::vector<std::string> lineasDe(std::string_view datos);

// Whether some window of `linea` (every start position, the pattern's length) equals
// `patron` once both are upper-cased, ASCII letters only.
bool hayCoincidencia(std::string_view linea, std::string_view patron);

// The line as the results box lists it: at most 4096 bytes of UTF-8, not cut inside a
// character, "…" after a cut. Without a mark, the line is UTF-8 when what is kept of it is
// valid UTF-8, else code page 1252 (0x81, 0x8D, 0x8F, 0x90 and 0x9D as C1 controls).
std::string listada(const std::string &linea, Marca marca);

// What the scan of a whole file gives: the first matching line as listed (when `buscar`),
// the lines and the pump calls (one per line, one more per whole 64 KiB of a line's bytes).
struct Escaneo
{
    std::optional<std::string> linea;
    std::uint64_t lineas = 0;
    std::uint64_t bombeos = 0;
};
Escaneo escanear(std::string_view datos, std::string_view patron, bool buscar);

} // namespace referencia
