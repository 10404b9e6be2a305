// SPDX-License-Identifier: MIT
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

// A run-time error: a number and its Spanish description, and beside them, where the
// system gave one, its own error number and the path it was about. Raised by the platform
// layer, caught by the one handler of each engine procedure; the boxes show the number and
// the description only.
class ErrorEjecucion : public std::runtime_error
{
public:
    ErrorEjecucion(
        int numero, std::string descripcion, int errnoSistema = 0, std::string ruta = {});

    int numero() const noexcept { return numero_; }
    const std::string &descripcion() const noexcept { return descripcion_; }
    // The system's errno behind it; 0 when the error is none of the system's.
    int errnoSistema() const noexcept { return errno_; }
    // The path of the file or folder it is about; empty when unknown.
    const std::string &ruta() const noexcept { return ruta_; }

private:
    int numero_;
    std::string descripcion_;
    int errno_;
    std::string ruta_;
};

// The error for number `numero`, with the platform's description of it.
ErrorEjecucion errorNumero(int numero);

// What a failed operation on a folder (`esCarpeta`) or a file turns into, from its errno;
// the errno and `ruta` are kept beside the number.
ErrorEjecucion errorDesdeErrno(int codigo, bool esCarpeta, const std::string &ruta = {});

// The error for number `numero` about `ruta`.
ErrorEjecucion errorNumero(int numero, const std::string &ruta);

// The error that an exception escaping an engine procedure stands for: a run-time error
// keeps its number; running out of memory is 7; anything else is 75.
ErrorEjecucion errorDesdeExcepcion(const std::exception &e);

} // namespace plataforma
