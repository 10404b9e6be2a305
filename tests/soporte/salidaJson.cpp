// SPDX-License-Identifier: MIT
#include "soporte/salidaJson.h"

namespace prueba {

std::vector<std::string> lineasCompletas(const std::string &texto)
{
    std::vector<std::string> r;
    std::size_t desde = 0;
    // An empty line is kept as an empty text: "a\n\nb" gives "a" and "".
    for (std::size_t fin; (fin = texto.find('\n', desde)) != std::string::npos; desde = fin + 1)
        r.push_back(texto.substr(desde, fin - desde));
    return r;
}

std::string valorJson(const std::string &objeto, const std::string &clave)
{
    // The opening quote keeps `clave` from matching the tail of a longer key; the value must
    // follow the colon with no space.
    const std::string marca = "\"" + clave + "\":";
    const std::size_t p = objeto.find(marca);
    if (p == std::string::npos)
        return "(falta)";
    std::size_t i = p + marca.size();
    if (objeto[i] == '"') {
        std::string r;
        for (++i; i < objeto.size() && objeto[i] != '"'; ++i) {
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the string.
            if (objeto[i] == '\\')
                ++i;
            r += objeto[i];
        }
        return r;
    }
    if (objeto[i] == '{' || objeto[i] == '[') {
        // Braces and brackets share one count: {"a":[1]} goes 1, 2, 1, 0.
        int nivel = 0;
        bool cadena = false;
        const std::size_t desde = i;
        for (; i < objeto.size(); ++i) {
            const char c = objeto[i];
            if (cadena) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    cadena = false;
            } else if (c == '"') {
                // Brackets inside a string must not move the count.
                cadena = true;
            } else if (c == '{' || c == '[') {
                ++nivel;
            } else if ((c == '}' || c == ']') && --nivel == 0) {
                return objeto.substr(desde, i - desde + 1);
            }
        }
        return "(sin cerrar)";
    }
    // In {"n":12,"m":3}, "n" starts at 5 and the comma is at 7, giving "12"; with no delimiter,
    // the rest is taken.
    return objeto.substr(i, objeto.find_first_of(",}", i) - i);
}

} // namespace prueba
