// SPDX-License-Identifier: MIT
#include "soporte/conEntrada.h"

#include "soporte/proceso.h"

#include <fcntl.h>
#include <unistd.h>

namespace prueba {

// Makes a pipe each for the child's output and error, launches it with those and the opened file
// as its standard descriptors, then collects both texts and its exit state. If a pipe or the
// launch fails, the result is returned as it was first built.
ResultadoPrograma correrQuelvarConEntrada(
    const std::vector<std::string> &argumentos, const std::string &entradaDe, unsigned segundos)
{
    ResultadoPrograma r;
    int salida[2], error[2];
    if (pipe2(salida, O_CLOEXEC) != 0)
        return r;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(salida[0]);
        close(salida[1]);
        return r;
    }
    const int entrada = open(entradaDe.c_str(), O_RDONLY | O_CLOEXEC);
    Lanzamiento l;
    l.programa = programaEnPrueba();
    l.argumentos = argumentos;
    l.entorno = entornoCon(
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {"QT_QPA_PLATFORM=ninguna"});
    l.descriptores
        = {{entrada, STDIN_FILENO}, {salida[1], STDOUT_FILENO}, {error[1], STDERR_FILENO}};
    const Lanzado lanzado = lanzar(l);
    // The parent's copies of the write ends must go before reading: a pipe gives end of file only
    // once no write end is open.
    for (const int fd : {entrada, salida[1], error[1]}) {
        if (fd >= 0)
            close(fd);
    }
    if (lanzado.pid < 0) {
        close(salida[0]);
        close(error[0]);
        return r;
    }
    r.estado
        = recoger(lanzado.pid, {{salida[0], &r.salida}, {error[0], &r.error}}, segundos).estado();
    return r;
}

} // namespace prueba
