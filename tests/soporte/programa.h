// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace prueba {

// How a child ended and what it wrote.
struct ResultadoPrograma
{
    // The exit status, or 128 + the signal that ended it; -1 when it had to be killed.
    int estado = -1;
    std::string salida; // standard output (with the terminal: everything the terminal got)
    std::string error; // standard error (empty with the terminal)
};

// Every child here runs without a display at all: DISPLAY and WAYLAND_DISPLAY unset and
// QT_QPA_PLATFORM naming no plugin, so anything that needs one fails.

// Runs the real quelvar with `argumentos`, standard output and error
// on pipes, standard input empty. A child still running after `segundos` is killed.
ResultadoPrograma correrQuelvar(const std::vector<std::string> &argumentos, unsigned segundos = 60);

// The same on a pseudo-terminal of `columnas` columns that is its standard error and, when
// `salidaEnTerminal`, its standard output too (else that goes to `salida` as a pipe would).
ResultadoPrograma correrQuelvarEnTerminal(const std::vector<std::string> &argumentos, int columnas,
    bool salidaEnTerminal, unsigned segundos = 60);

// A quelvar running with its standard output on a pipe the test reads when it chooses, or
// on the file `salidaA` when one is named.
class QuelvarEnCurso
{
public:
    explicit QuelvarEnCurso(
        const std::vector<std::string> &argumentos, const std::string &salidaA = {});
    ~QuelvarEnCurso();
    QuelvarEnCurso(const QuelvarEnCurso &) = delete;
    QuelvarEnCurso &operator=(const QuelvarEnCurso &) = delete;

    // Waits until at least `bytes` of output wait unread in the pipe (false after
    // `segundos`, or when the child ended first).
    bool esperarSalidaPendiente(int bytes, unsigned segundos = 60);
    void senal(int numero);
    // Reads everything to the end and waits for the child.
    ResultadoPrograma terminar(unsigned segundos = 60);

private:
    int pid_ = -1;
    int salida_ = -1;
    int error_ = -1;
};

} // namespace prueba
