// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace util {

// ASCII upper-casing by table: no locale, so the process's language settings never change
// what matches. Bytes outside a-z are left as they are.
inline constexpr std::array<unsigned char, 256> tablaMayusculas = [] {
    std::array<unsigned char, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)]
            = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    return t;
}();

inline unsigned char mayuscula(char c) noexcept
{
    return tablaMayusculas[static_cast<unsigned char>(c)];
}

// `texto` upper-cased, ASCII letters only.
std::string mayusculas(std::string_view texto);

// Whether `a` and `b` are equal once both are upper-cased (ASCII letters only).
bool igualesSinMayusculas(std::string_view a, std::string_view b) noexcept;

} // namespace util
