// SPDX-License-Identifier: MIT
#pragma once

// Reading what the program writes, as far as the tests need.

#include <string>
#include <vector>

namespace prueba {

// The lines of `texto` that end in a line feed, without it; a last line without one is
// left out.
std::vector<std::string> lineasCompletas(const std::string &texto);

// The text of the value of `clave` in a JSON object written by the program: a string's
// contents, unescaped as far as these tests need, or an object, array, number or literal
// as written; "(falta)" when the key is not there.
std::string valorJson(const std::string &objeto, const std::string &clave);

} // namespace prueba
