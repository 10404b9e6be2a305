#pragma once

#include <stdexcept>
#include <string>

namespace plataforma {

// Run-time error numbers, as the rest of the program knows them.
constexpr int errDesbordamiento = 6;
constexpr int errMemoriaInsuficiente = 7;
constexpr int errNumeroArchivo = 52;
constexpr int errArchivoNoEncontrado = 53;
constexpr int errArchivoYaAbierto = 55;
constexpr int errEntradaSalida = 57;
constexpr int errDemasiadosArchivos = 67;
constexpr int errPermisoDenegado = 70;
constexpr int errAccesoRuta = 75;
constexpr int errRutaNoEncontrada = 76;

// A run-time error: a number and its Spanish description. Raised by the platform layer,
// caught by the one handler of each engine procedure.
class ErrorEjecucion : public std::runtime_error
{
public:
    ErrorEjecucion(int numero, std::string descripcion);

    int numero() const noexcept { return numero_; }
    const std::string &descripcion() const noexcept { return descripcion_; }

private:
    int numero_;
    std::string descripcion_;
};

// The error for number `numero`, with the platform's description of it.
ErrorEjecucion errorNumero(int numero);

// What a failed operation on a folder (`esCarpeta`) or a file turns into, from its errno.
ErrorEjecucion errorDesdeErrno(int codigo, bool esCarpeta);

// The error that an exception escaping an engine procedure stands for: a run-time error
// keeps its number; running out of memory is 7; anything else is 75.
ErrorEjecucion errorDesdeExcepcion(const std::exception &e);

} // namespace plataforma
