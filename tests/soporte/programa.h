// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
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
    long cambiosDeContexto = 0; // as Fin counts them
};

// The program whose command line the tests run: quelvar, or quelvar-cli when the
// environment has QUELVAR_PRUEBA_CLI=1 (ctest runs the command-line tests both ways; the
// test program then also names its own command line quelvar-cli, see main.cpp).
const char *programaEnPrueba();

// Whether this run tests quelvar-cli.
bool pruebaCli();

// Every child here runs without a display at all: DISPLAY and WAYLAND_DISPLAY unset and
// QT_QPA_PLATFORM naming no plugin, so anything that needs one fails.

// Runs the real quelvar with `argumentos`, standard output and error
// on pipes, standard input empty. A child still running after `segundos` is killed.
ResultadoPrograma correrQuelvar(const std::vector<std::string> &argumentos, unsigned segundos = 60);

// Where standard output goes when standard error is a pseudo-terminal.
enum class SalidaJuntoATerminal {
    mismaTerminal, // the same pseudo-terminal
    tuberia,
    archivo, // a regular file
    nulo, // /dev/null
    otraTerminal, // a pseudo-terminal of its own
};

// The same with the display the child is given in `pantalla` ("NOMBRE=valor" lines, such
// as "DISPLAY=:97") in place of QT_QPA_PLATFORM naming no plugin: with `pantalla` empty,
// the child has none of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
ResultadoPrograma correrQuelvarConPantalla(const std::vector<std::string> &argumentos,
    const std::vector<std::string> &pantalla, unsigned segundos = 60);

// The same on a pseudo-terminal of `columnas` columns that is its standard error, with
// standard output as `salida` says. `salida` of the result is everything that terminal
// got; `error`, what standard output got when it went elsewhere (nothing for /dev/null).
ResultadoPrograma correrQuelvarEnTerminal(const std::vector<std::string> &argumentos, int columnas,
    SalidaJuntoATerminal salida, unsigned segundos = 60);

// What a child does with SIGPIPE: the default (it ends, with no word) or ignored, as a
// caller may leave it, so a write to a pipe nobody reads fails with EPIPE.
enum class Sigpipe { porDefecto, ignorado };

// A quelvar running with its standard output on a pipe the test reads when it chooses, or
// on the file `salidaA` when one is named.
class QuelvarEnCurso
{
public:
    // `pantalla`, when given, as correrQuelvarConPantalla takes it.
    explicit QuelvarEnCurso(const std::vector<std::string> &argumentos,
        const std::string &salidaA = {}, Sigpipe sigpipe = Sigpipe::porDefecto,
        const std::vector<std::string> *pantalla = nullptr);
    ~QuelvarEnCurso();
    QuelvarEnCurso(const QuelvarEnCurso &) = delete;
    QuelvarEnCurso &operator=(const QuelvarEnCurso &) = delete;

    // Waits until at least `bytes` of output wait unread in the pipe (false after
    // `segundos`, or when the child ended first).
    bool esperarSalidaPendiente(int bytes, unsigned segundos = 60);
    void senal(int numero);
    // Reads the first `lineas` lines of standard output (false when it ends before them, or
    // after `segundos`), then closes the pipe: what the child writes next finds no reader.
    bool leerLineasYCerrar(std::size_t lineas, std::string &leido, unsigned segundos = 60);
    // Reads everything to the end and waits for the child.
    ResultadoPrograma terminar(unsigned segundos = 60);

private:
    int pid_ = -1;
    int salida_ = -1;
    int error_ = -1;
};

} // namespace prueba
