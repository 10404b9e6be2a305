// SPDX-License-Identifier: MIT
#include "piso.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace bench {

namespace {

// Walks a folder tree recursively and reads its setup files to the end, adding to one Piso passed
// by reference through the recursion. One buffer is shared the same way, since its bytes are
// counted but not looked at. A failed open, opendir or read throws out of the whole walk, so no
// partial totals come back.
constexpr std::size_t tamBuffer = 64 * 1024;

bool esInf(const char *nombre)
{
    // Only the last dot counts, so "a.inf.bak" is refused. OR with 0x20 folds ASCII case: 'I'
    // (0x49) becomes 'i' (0x69).
    const char *punto = std::strrchr(nombre, '.');
    return punto != nullptr && std::strlen(punto) == 4 && (punto[1] | 0x20) == 'i'
        && (punto[2] | 0x20) == 'n' && (punto[3] | 0x20) == 'f';
}

[[noreturn]] void fallar(const std::string &que, const std::string &ruta)
{
    throw std::runtime_error(que + " " + ruta + ": " + std::strerror(errno));
}

void leerTodo(const std::string &ruta, char *buffer, Piso &piso)
{
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fallar("no se puede abrir", ruta);
    ++piso.archivos;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, tamBuffer);
        if (n > 0) {
            piso.bytes += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // close may overwrite errno, so read's value is put back before fallar builds its message
        // from it.
        const int codigo = errno;
        ::close(fd);
        if (n < 0) {
            errno = codigo;
            fallar("no se puede leer", ruta);
        }
        return;
    }
}

void recorrer(const std::string &carpeta, char *buffer, Piso &piso)
{
    // Stays open while subfolders are walked, and is closed even when a deeper call throws.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(carpeta.c_str()), &closedir);
    if (!dir)
        fallar("no se puede listar", carpeta);
    std::string ruta;
    while (const dirent *e = readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        ruta = carpeta + "/" + e->d_name;
        if (e->d_type == DT_DIR)
            recorrer(ruta, buffer, piso);
        else if (e->d_type == DT_REG && esInf(e->d_name))
            leerTodo(ruta, buffer, piso);
    }
}

} // namespace

Piso recorrerPiso(const std::string &raiz)
{
    Piso piso;
    auto buffer = std::make_unique_for_overwrite<char[]>(tamBuffer);
    recorrer(raiz, buffer.get(), piso);
    return piso;
}

} // namespace bench
