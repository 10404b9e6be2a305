#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace referencia {

// The lines of a file's bytes, by the reader's rules spelled out one character at a time:
// a UTF-8 mark is dropped and the rest is bytes; a UTF-16 mark (either order) makes 16-bit
// units, pairs joined, a lone surrogate or odd last byte U+FFFD, each line given as UTF-8;
// no mark means bytes. Lines end at CR LF, LF or a lone CR; a non-empty rest is a line.
std::vector<std::string> lineasDe(std::string_view datos);

// Whether some window of `linea` (every start position, the pattern's length) equals
// `patron` once both are upper-cased, ASCII letters only.
bool hayCoincidencia(std::string_view linea, std::string_view patron);

} // namespace referencia
