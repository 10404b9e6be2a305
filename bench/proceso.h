// SPDX-License-Identifier: MIT
#pragma once

// Running a whole program for the benchmarks: timed from start to exit, with its peak memory.

#include <string>
#include <vector>

namespace bench {

// How one run of a program went.
struct Proceso
{
    double segundos = 0;
    int estado = -1; // exit status, or -1 when it did not start or was killed
    long picoKiB = -1; // its peak resident memory
};

// Runs argumentos[0] (looked up in PATH unless it has a '/') with this process's environment,
// each of `cambios` ("NOMBRE=valor") put in place of the variable of that name or added;
// standard output in the regular file `salida` (grep stops at once when it writes to
// /dev/null), standard error thrown away. estado -1 when it could not be started.
Proceso correrProceso(const std::vector<std::string> &argumentos, const std::string &salida,
    const std::vector<std::string> &cambios = {});

// The median of `v`; 0 for none.
double mediana(std::vector<double> v);

} // namespace bench
