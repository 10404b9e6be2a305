// SPDX-License-Identifier: MIT
#include "plataforma/hilo.h"

#include "plataforma/descriptor.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace plataforma {

void cederPrioridad() noexcept
{
    // On Linux a thread has a nice value of its own, named by its thread id. Raising it
    // needs no right.
    constexpr int cesion = 5;
    const id_t yo = static_cast<id_t>(gettid());
    const int actual = getpriority(PRIO_PROCESS, yo);
    (void)setpriority(PRIO_PROCESS, yo, actual + cesion);
}

int idHilo() noexcept
{
    return static_cast<int>(gettid());
}

bool enEjecucion(int id) noexcept
{
    char ruta[64];
    std::snprintf(ruta, sizeof ruta, "/proc/self/task/%d/stat", id);
    const Descriptor archivo(open(ruta, O_RDONLY | O_CLOEXEC));
    if (!archivo.abierto())
        return false;
    // "id (name) S ...": the state follows the name, which may itself hold parentheses.
    char texto[512];
    const ssize_t n = read(archivo.fd(), texto, sizeof texto - 1);
    if (n <= 0)
        return false;
    texto[n] = '\0';
    const char *fin = std::strrchr(texto, ')');
    return fin && fin[1] == ' ' && fin[2] == 'R';
}

void devolverMemoriaLibre() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace plataforma
