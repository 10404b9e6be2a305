// SPDX-License-Identifier: MIT
#include "plataforma/error.h"

#include <cerrno>
#include <new>

namespace plataforma {

// Turns error numbers, errno codes and caught exceptions into one exception type that carries a
// number, a Spanish description, the errno and a path. The texts sit in the one-argument
// errorNumero, and the other converters get theirs through it. The base class is built first and
// copies the description, so moving it into the member afterwards is fine.
ErrorEjecucion::ErrorEjecucion(
    int numero, std::string descripcion, int errnoSistema, std::string ruta)
    : std::runtime_error(descripcion)
    , numero_(numero)
    , descripcion_(std::move(descripcion))
    , errno_(errnoSistema)
    , ruta_(std::move(ruta))
{ }

ErrorEjecucion errorNumero(int numero, const std::string &ruta)
{
    const auto e = errorNumero(numero);
    // The number is taken from the result, not from the argument, because an unlisted number has
    // been replaced by then. Errno 0 means no system call was involved.
    return {e.numero(), e.descripcion(), 0, ruta};
}

ErrorEjecucion errorNumero(int numero)
{
    switch (numero) {
    case errDesbordamiento:
        return {numero, "Desbordamiento"};
    case errMemoriaInsuficiente:
        return {numero, "Memoria insuficiente"};
    case errNumeroArchivo:
        return {numero, "Nombre o número de archivo incorrecto"};
    case errArchivoYaAbierto:
        return {numero, "El archivo ya está abierto"};
    case errArchivoNoEncontrado:
        return {numero, "No se encontró el archivo"};
    case errEntradaSalida:
        return {numero, "Error de E/S en el dispositivo"};
    case errDemasiadosArchivos:
        return {numero, "Demasiados archivos"};
    case errPermisoDenegado:
        return {numero, "Permiso denegado"};
    case errRutaNoEncontrada:
        return {numero, "No se encontró la ruta de acceso"};
    default:
        // Unlisted numbers become errAccesoRuta, so number and text always agree.
        return {errAccesoRuta, "Error de acceso a la ruta o al archivo"};
    }
}

namespace {

ErrorEjecucion numeroDeErrno(int codigo, bool esCarpeta)
{
    switch (codigo) {
    case EACCES:
    case EPERM:
        return errorNumero(errPermisoDenegado);
    case ENOENT:
    case ENOTDIR:
        // The same ENOENT reads as a missing path when a folder was wanted and as a missing file
        // otherwise.
        return errorNumero(esCarpeta ? errRutaNoEncontrada : errArchivoNoEncontrado);
    case EMFILE:
    case ENFILE:
        return errorNumero(errDemasiadosArchivos);
    case EIO:
        return errorNumero(errEntradaSalida);
    case ENOMEM:
        return errorNumero(errMemoriaInsuficiente);
    default:
        return errorNumero(errAccesoRuta);
    }
}

} // namespace

ErrorEjecucion errorDesdeErrno(int codigo, bool esCarpeta, const std::string &ruta)
{
    const auto e = numeroDeErrno(codigo, esCarpeta);
    // The original code is kept beside the number: EACCES and EPERM share errPermisoDenegado but
    // can still be told apart.
    return {e.numero(), e.descripcion(), codigo, ruta};
}

ErrorEjecucion errorDesdeExcepcion(const std::exception &e)
{
    // An error already of this type is returned with its number, errno and path intact.
    if (const auto *error = dynamic_cast<const ErrorEjecucion *>(&e))
        return *error;
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return errorNumero(errMemoriaInsuficiente);
    return errorNumero(errAccesoRuta);
}

} // namespace plataforma
