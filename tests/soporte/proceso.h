// SPDX-License-Identifier: MIT
#pragma once

// The one way the tests start a child process: by exec, never left running as a bare fork
// of this threaded process. On it, a program of the tests runs in a child that may drop to
// the unprivileged user first and writes its results to standard output as fields.

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace prueba {

// How a child is started. All of it is made before the fork: after it, the child makes
// only async-signal-safe calls until the exec.
struct Lanzamiento
{
    std::string programa; // a path; it is opened before the fork and run by its descriptor
    std::vector<std::string> argumentos; // argv[1] on
    std::vector<std::string> entorno; // the child's whole environment, "NAME=value"
    // Descriptors of this process that the child gets under the numbers given:
    // {here, in the child}. Every other descriptor made with O_CLOEXEC stays here.
    std::vector<std::pair<int, int>> descriptores;
    // The child drops every group and takes the unprivileged user's gid and uid, and "/"
    // as its working folder, before the exec.
    bool sinPrivilegios = false;
    // SIGPIPE in the child: ignored, as a caller may leave it (a write to a pipe nobody
    // reads then fails with EPIPE), or else its default, whatever this process has.
    bool ignorarSigpipe = false;
    // When not 0, the child gets a new pseudo-terminal of these columns as its controlling
    // terminal and standard input, output and error (`descriptores` are put in place
    // after it).
    int columnasTerminal = 0;
};

// A child as started: its process id, the terminal's master side when it has one, and why
// it could not be started when it could not (the id is then -1).
struct Lanzado
{
    pid_t pid = -1;
    int terminal = -1;
    std::string fallo;
};

// Starts the child `lanzamiento` describes. The caller reaps it (recoger does).
Lanzado lanzar(const Lanzamiento &lanzamiento);

// This process's environment without the variables named in `quitar`, then `agregar`.
std::vector<std::string> entornoCon(
    std::initializer_list<std::string_view> quitar, const std::vector<std::string> &agregar);

// How a child ended, once reaped.
struct Fin
{
    bool aTiempo = true; // false when it was killed because time ran out
    int crudo = 0; // the status waitpid gave
    // The times its threads gave up a processor or had it taken (voluntary and involuntary
    // context switches), from the kernel's account of the child.
    long cambiosDeContexto = 0;
    // The exit status, or 128 + the signal that ended it; -1 when it had to be killed.
    int estado() const noexcept;
};

// Reads each descriptor of `fuentes` to its end into its string, closing it (a terminal's
// end is EIO once the child is gone), then reaps child `pid`; kills it when everything
// has not been read within `segundos`.
Fin recoger(pid_t pid, std::vector<std::pair<int, std::string *>> fuentes, unsigned segundos);

// Writes `texto` as one field: its length in decimal, a line feed, then its bytes.
void escribirCampo(std::ostream &salida, std::string_view texto);

// The fields of `datos`, written by escribirCampo; `bien` is false when they do not parse.
std::vector<std::string> leerCampos(std::string_view datos, bool &bien);

// What a child program did.
struct Hijo
{
    bool termino = false; // it ended by itself within the time given
    int codigo = -1; // its exit status; -1 when it did not exit normally
    bool bienFormado = false; // its output parsed as fields
    std::vector<std::string> campos;
    std::string fallo; // why it could not be run, when it could not

    bool completo() const noexcept { return termino && codigo == 0 && bienFormado; }
};

// Runs `programa` with `argumentos` (argv[1] on) in a child process, with the widgets
// offscreen. With `sinPrivilegios`, the child drops every group and takes the unprivileged
// user's gid and uid (and "/" as its working folder) before the exec; the program is
// opened first, so its folder need not be open to that user. A child that has not ended
// within `segundos` is killed.
Hijo ejecutarHijo(const std::string &programa, const std::vector<std::string> &argumentos,
    bool sinPrivilegios, unsigned segundos = 60);

} // namespace prueba
