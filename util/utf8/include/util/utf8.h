// SPDX-License-Identifier: MIT
#pragma once

// UTF-8, written and checked: the one place that knows its byte patterns. It needs nothing
// but the standard library, so the reader (which turns UTF-16 into UTF-8) uses it as the
// engine does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace util {

// The replacement character, for what cannot be decoded.
constexpr char32_t reemplazoUnicode = 0xFFFD;

// The UTF-8 of code point `cp` (at most U+10FFFF) into `destino`, which has room for four
// bytes; how many it took.
constexpr std::size_t escribirUtf8(char32_t cp, char *destino) noexcept
{
    if (cp < 0x80) {
        destino[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        destino[0] = static_cast<char>(0xC0 | (cp >> 6));
        destino[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        destino[0] = static_cast<char>(0xE0 | (cp >> 12));
        destino[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    destino[0] = static_cast<char>(0xF0 | (cp >> 18));
    destino[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    destino[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    destino[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// The UTF-8 of code point `cp` (at most U+10FFFF) appended to `texto`.
inline void agregarUtf8(std::string &texto, char32_t cp)
{
    char bytes[4];
    texto.append(bytes, escribirUtf8(cp, bytes));
}

// Whether `b` continues a character rather than starting one.
constexpr bool esContinuacionUtf8(char b) noexcept
{
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

// Whether `texto` is valid UTF-8: no stray or missing continuation byte, no overlong form,
// no surrogate, nothing past U+10FFFF.
constexpr bool esUtf8(std::string_view texto) noexcept
{
    const std::size_t n = texto.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t largo = 0;
        std::uint32_t cp = 0;
        std::uint32_t minimo = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            largo = 2, cp = c & 0x1F, minimo = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            largo = 3, cp = c & 0x0F, minimo = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            largo = 4, cp = c & 0x07, minimo = 0x10000;
        } else {
            return false;
        }
        if (n - i < largo)
            return false;
        for (std::size_t k = 1; k < largo; ++k) {
            if (!esContinuacionUtf8(texto[i + k]))
                return false;
            cp = (cp << 6) | (static_cast<unsigned char>(texto[i + k]) & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += largo;
    }
    return true;
}

} // namespace util

namespace util {

// What to do with a byte-order mark (EF BB BF) at the very start of the bytes.
enum class MarcaInicial {
    conservar, // a U+FEFF like any other character
    quitar, // dropped, as a byte-order mark
};

// Bytes (UTF-8 by convention) as valid UTF-8 text: each valid character is kept as it is,
// and each byte that does not begin one becomes U+FFFD on its own (a cut-off character or
// an overlong form gives one U+FFFD per byte, and the next byte is looked at afresh). The
// same text as Qt 6's UTF-8 decoder gives, without Qt.
inline std::string utf8Reparado(
    std::string_view bytes, MarcaInicial marca = MarcaInicial::conservar)
{
    if (marca == MarcaInicial::quitar && bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::string texto;
    texto.reserve(bytes.size());
    const std::size_t n = bytes.size();
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto entre = [](unsigned char b, unsigned char desde, unsigned char hasta) {
        return b >= desde && b <= hasta;
    };
    std::size_t tramo = 0; // the start of the valid bytes not yet copied
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = byte(i);
        std::size_t largo = 0;
        if (c < 0x80) {
            largo = 1;
        } else if (entre(c, 0xC2, 0xDF)) {
            largo = n - i >= 2 && esContinuacionUtf8(bytes[i + 1]) ? 2 : 0;
        } else if (entre(c, 0xE0, 0xEF)) {
            // The second byte's range rules out the overlong forms (E0) and the surrogates (ED).
            const unsigned char desde = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hasta = c == 0xED ? 0x9F : 0xBF;
            largo
                = n - i >= 3 && entre(byte(i + 1), desde, hasta) && esContinuacionUtf8(bytes[i + 2])
                ? 3
                : 0;
        } else if (entre(c, 0xF0, 0xF4)) {
            // Likewise the overlong forms (F0) and what lies past U+10FFFF (F4).
            const unsigned char desde = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hasta = c == 0xF4 ? 0x8F : 0xBF;
            largo = n - i >= 4 && entre(byte(i + 1), desde, hasta)
                    && esContinuacionUtf8(bytes[i + 2]) && esContinuacionUtf8(bytes[i + 3])
                ? 4
                : 0;
        }
        if (largo > 0) {
            i += largo;
            continue;
        }
        texto.append(bytes, tramo, i - tramo);
        agregarUtf8(texto, reemplazoUnicode);
        tramo = ++i;
    }
    texto.append(bytes, tramo, n - tramo);
    return texto;
}

} // namespace util
