// SPDX-License-Identifier: MIT
#pragma once

// One way to run a program of the tests in a child process and read back what it saw: the
// child is started by exec (never left running as a bare fork of this threaded process),
// may drop to the unprivileged user first, and writes its results to standard output as
// fields.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace prueba {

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
