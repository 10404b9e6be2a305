// SPDX-License-Identifier: MIT
#pragma once

// The command line's ranking of drivers for a device: --explicar (every candidate of one
// device, ranked and explained) and -f (the best candidate of each ID of a list, in one
// walk). Its options are read here, apart from the search's.

#include "util/rango.h"

#include <optional>
#include <string>
#include <vector>

// What --explicar or -f asks for, once its arguments are read.
struct OrdenExplicar
{
    bool lista = false; // -f: IDs from `archivoLista` ("-": standard input)
    std::string archivoLista;
    bool incluirSubdirs = true;
    bool json = false;
    bool ayuda = false; // -h, --help: the program's help, and nothing else
    std::string objetivo = "amd64:10.0.26100";
    std::optional<std::string> clase;
    std::vector<std::string> ids, compatibles; // --id, --compatible
    std::vector<std::string> operandos;
    std::string error; // not empty: the command line is wrong, and this says why
};

// Whether the arguments (argv[1] on) ask for --explicar or -f rather than a search: one of
// them, before any "--", is "--explicar" or "-f".
bool pideExplicar(const std::vector<std::string> &argumentos);

// Reads the arguments of --explicar or -f; `error` tells the first thing wrong, naming
// the argument. Options may come anywhere before "--".
OrdenExplicar leerArgumentosExplicar(const std::vector<std::string> &argumentos);

// Runs --explicar or -f: the listing on standard output, warnings about setup files and
// errors on standard error ("quelvar: RUTA: …"). Returns the exit status: 0 when a Models
// line matched (-f: when an ID has a candidate), 1 when none did, 2 on a wrong command
// line or an error.
int ejecutarExplicar(const std::vector<std::string> &argumentos);

// The lines of --help about --explicar and -f.
std::string textoAyudaExplicar();

// A candidate as --explicar --json writes it: one compact object, keys in a fixed order.
std::string candidatoJson(const util::Candidato &c);

// Its DriverVer as the listing shows it: "2021-03-04, 1.2.3.4" ("sin fecha", "sin versión").
std::string textoDriverVer(const util::Candidato &c);

// "catálogo presente (no verificado)" or "sin CatalogFile".
std::string textoCatalogo(const util::Candidato &c);

// The chosen candidate among a device's, or nullptr.
const util::Candidato *elegido(const std::vector<util::Candidato> &candidatos);

// A candidate as --explicar lists it without --json: the rank line (marked "Windows
// elegiría este" when chosen), one line per field, and its path and line number.
std::string bloqueCandidato(const util::Candidato &c);
