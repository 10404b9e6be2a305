// SPDX-License-Identifier: MIT
#include "soporte/infPrueba.h"

#include <cstdint>

namespace prueba {

// Gives each stored form its name and turns a test's text into that form's bytes: line ends are
// converted first, then the mark is added or the text recoded.
const char *nombre(FormaInf forma)
{
    switch (forma) {
    case FormaInf::ochoBits:
        return "ochoBits";
    case FormaInf::utf8Marca:
        return "utf8Marca";
    case FormaInf::utf16le:
        return "utf16le";
    case FormaInf::soloLF:
        return "soloLF";
    }
    return "?";
}

std::string bytesInf(const std::string &texto, FormaInf forma)
{
    if (forma == FormaInf::soloLF)
        return texto;
    std::string crlf;
    for (const char c : texto) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    if (forma == FormaInf::ochoBits)
        return crlf;
    if (forma == FormaInf::utf8Marca)
        return "\xEF\xBB\xBF" + crlf;
    std::string s = "\xFF\xFE";
    for (std::size_t i = 0; i < crlf.size();) {
        // Decodes one UTF-8 character of one to three bytes and writes it low byte first: "é", C3
        // A9, becomes 0xE9 and is stored as E9 00. The text must be whole UTF-8, as the following
        // bytes are taken without a check.
        const auto b = static_cast<unsigned char>(crlf[i]);
        std::uint32_t cp = b;
        std::size_t n = 1;
        if (b >= 0xE0) {
            cp = ((b & 0x0F) << 12) | ((crlf[i + 1] & 0x3F) << 6) | (crlf[i + 2] & 0x3F);
            n = 3;
        } else if (b >= 0xC0) {
            cp = ((b & 0x1F) << 6) | (crlf[i + 1] & 0x3F);
            n = 2;
        }
        s += static_cast<char>(cp & 0xFF);
        s += static_cast<char>(cp >> 8);
        i += n;
    }
    return s;
}

} // namespace prueba
