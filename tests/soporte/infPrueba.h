// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace prueba {

// The four ways a test's setup file is stored: 8-bit with CR LF, UTF-8 with its mark and
// CR LF, UTF-16LE with its mark and CR LF, and 8-bit with LF alone.
enum class FormaInf { ochoBits, utf8Marca, utf16le, soloLF };
inline constexpr FormaInf formasInf[]
    = {FormaInf::ochoBits, FormaInf::utf8Marca, FormaInf::utf16le, FormaInf::soloLF};
const char *nombre(FormaInf forma);

// `texto` (UTF-8, lines ending in "\n") stored in `forma`. Characters beyond U+FFFF are
// not used by the tests.
std::string bytesInf(const std::string &texto, FormaInf forma);

} // namespace prueba
