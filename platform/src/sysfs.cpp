// SPDX-License-Identifier: MIT
#include "sysfs.h"

#include "plataforma/descriptor.h"
#include "plataforma/error.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace plataforma::sysfs {

// Files of /sys and /proc tell no size, so it reads to the end.
int leerArchivo(const std::string &ruta, std::size_t limite, std::string &contenido)
{
    contenido.clear();
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!archivo.abierto())
        return errno;
    char trozo[4096];
    for (;;) {
        const ssize_t leidos = ::read(archivo.fd(), trozo, sizeof trozo);
        if (leidos < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (leidos == 0)
            return 0;
        // Checked before appending, so `contenido` never exceeds `limite`; on EFBIG it keeps the
        // earlier pieces. Exactly 4096 bytes pass a limit of 4096.
        if (contenido.size() + static_cast<std::size_t>(leidos) > limite)
            return EFBIG;
        contenido.append(trozo, static_cast<std::size_t>(leidos));
    }
}

std::string descripcionErrno(int codigo)
{
    if (codigo == EFBIG)
        return "El archivo es demasiado grande";
    // A folder opens read-only without error, so this code comes from the first read.
    if (codigo == EISDIR)
        return "Es una carpeta";
    return errorDesdeErrno(codigo, false).descripcion();
}

std::string noSePudoLeer(const std::string &ruta, int codigo)
{
    return "No se pudo leer " + ruta + ": " + descripcionErrno(codigo);
}

std::vector<std::string> nombresEn(const std::string &carpeta, int &codigo)
{
    std::vector<std::string> nombres;
    codigo = 0;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(carpeta.c_str()), &::closedir);
    if (!dir) {
        codigo = errno;
        return nombres;
    }
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent *entrada = ::readdir(dir.get())) {
        const std::string_view nombre(entrada->d_name);
        if (!nombre.empty() && nombre.front() != '.')
            nombres.emplace_back(nombre);
        errno = 0;
    }
    // After a failure midway, the names already read are still returned along with the code.
    codigo = errno;
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

std::string muestra(std::string_view contenido)
{
    std::string texto(contenido.substr(0, 40));
    std::replace_if(
        texto.begin(), texto.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // Runs after the replacement, so a final line feed goes too: "0x8086\n" gives "0x8086".
    while (!texto.empty() && texto.back() == ' ')
        texto.pop_back();
    return texto;
}

int valorHex(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The letters follow on from 9: 'c' gives 2 + 10 = 12.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace plataforma::sysfs
