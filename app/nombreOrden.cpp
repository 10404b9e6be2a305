// SPDX-License-Identifier: MIT
#include "nombreOrden.h"

#include <utility>

namespace {

// Holds the one program name shared by messages and help, and adapts help written for quelvar to
// it. The name is process-wide state with no lock, so it is set before anything reads it. The help
// is rewritten line by line, and only where the name stands as a command.
constexpr std::string_view nombreVentana = "quelvar";

std::string nombre(nombreVentana);

} // namespace

const std::string &nombreOrden()
{
    return nombre;
}

void fijarNombreOrden(std::string otro)
{
    nombre = std::move(otro);
}

std::string prefijoOrden()
{
    return nombre + ": ";
}

std::string ayudaConNombre(std::string_view ayuda)
{
    if (nombre == nombreVentana)
        return std::string(ayuda);
    const std::string orden = std::string(nombreVentana) + " ";
    const std::string citada = "«" + std::string(nombreVentana);
    std::string texto;
    bool sinVentana = false;
    while (!ayuda.empty()) {
        const auto fin = ayuda.find('\n');
        std::string linea(ayuda.substr(0, fin));
        // Without a last newline, fin + 1 would wrap to 0 and the loop would never end.
        ayuda = fin == std::string_view::npos ? std::string_view() : ayuda.substr(fin + 1);
        if (linea.starts_with("uso: " + orden) && linea.ends_with("abre la ventana")) {
            sinVentana = true;
            continue;
        }
        if (sinVentana) {
            // The next form takes the "uso: " of the line that went.
            linea.replace(0, 5, "uso: ");
            sinVentana = false;
        }
        // A blank line gives npos, which must not reach compare: it would throw.
        const auto inicio = linea.starts_with("uso: ") ? 5 : linea.find_first_not_of(' ');
        if (inicio != std::string::npos && linea.compare(inicio, orden.size(), orden) == 0)
            linea.replace(inicio, nombreVentana.size(), nombre);
        // «quelvar --help», «quelvar: RUTA: …»
        for (auto i = linea.find(citada); i != std::string::npos;
             i = linea.find(citada, i + citada.size())) {
            // The next character decides: «quelvar --help» changes, «quelvar» alone stays. The 2
            // below skips «, two bytes in UTF-8.
            const auto despues = i + citada.size();
            if (despues < linea.size() && (linea[despues] == ' ' || linea[despues] == ':'))
                linea.replace(i + 2, nombreVentana.size(), nombre);
        }
        texto += linea;
        if (fin != std::string_view::npos)
            texto += '\n';
    }
    return texto;
}
