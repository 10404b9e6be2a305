// SPDX-License-Identifier: MIT
#include "util/busqueda.h"
#include "util/estado.h"

#include <string>

namespace util {

// The first text goes in bare; each later one is passed on with a line break on both sides, so "b"
// is added as "\r\nb\r\n".
void agregarResultado(plataforma::CajaSalida &caja, const std::string &texto)
{
    if (caja.vacia()) {
        caja.setText(texto);
        return;
    }
    std::string entrada;
    // Room for the two CRLF pairs, two bytes each.
    entrada.reserve(texto.size() + 4);
    entrada += "\r\n";
    entrada += texto;
    entrada += "\r\n";
    caja.agregar(entrada);
}

// Unlike agregarResultado, this puts a break only before a later entry, so no line break is added
// after the last one.
void agregarArchivo(plataforma::CajaSalida &caja, const std::string &valor)
{
    if (caja.vacia()) {
        caja.setText(valor);
        return;
    }
    std::string entrada;
    entrada.reserve(valor.size() + 2);
    entrada += "\r\n";
    entrada += valor;
    caja.agregar(entrada);
}

void reiniciarBusqueda(plataforma::CajaSalida &txtResultados, plataforma::CajaSalida &txtArchivos)
{
    // The count and the stop flag live outside this function, so they keep their values between
    // calls until reset here.
    numCoincidencias = 0;
    detenerBusqueda = falso;
    txtResultados.setText(std::string());
    txtArchivos.setText(std::string());
}

} // namespace util
