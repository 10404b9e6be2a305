// SPDX-License-Identifier: MIT
#pragma once

// The walk of a driver collection for the candidates of one or more devices: the same
// folders and setup files as a search, in the same order, each file read once.

#include "util/idsDispositivo.h"
#include "util/rango.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace util {

// What the walk tells about a file or folder it could not read, or a problem of a setup
// file: its path and the text. Called on the caller's thread, in walk order.
using AvisoCandidatos = std::function<void(const std::string &ruta, const std::string &texto)>;

// Walks `carpeta` (its subfolders too unless `incluirSubdirs` is false) as a search does,
// reads the setup files (extension .inf in any case) on `hilos` threads, parses only those
// whose bytes hold one of the devices' IDs as a whole token, and gives for each device of
// `dispositivos` its candidates from every file, in Windows' order (ordenarCandidatos),
// their ruta and orden filled in. Throws ErrorEjecucion when `carpeta` is not a folder
// that can be opened; a subfolder or file that cannot be read is an aviso.
std::vector<std::vector<Candidato>> buscarCandidatos(const std::string &carpeta,
    bool incluirSubdirs, const std::vector<IdsDispositivo> &dispositivos, const Objetivo &objetivo,
    unsigned hilos, const AvisoCandidatos &aviso);

// Asked on the caller's thread, with its path, before each folder and each setup file is
// taken in walk order; answering false ends the walk there.
using SeguirCandidatos = std::function<bool(const std::string &ruta)>;

// The same walk, asking `seguir` (when given) as it goes: none when it answered false, the
// threads it started all ended by then.
std::optional<std::vector<std::vector<Candidato>>> buscarCandidatos(const std::string &carpeta,
    bool incluirSubdirs, const std::vector<IdsDispositivo> &dispositivos, const Objetivo &objetivo,
    unsigned hilos, const AvisoCandidatos &aviso, const SeguirCandidatos &seguir);

// Takes, on the caller's thread and in walk order, each candidate the walk finds for the
// device at `dispositivo` of the list, its ruta and orden filled in.
using RecibirCandidato = std::function<void(std::size_t dispositivo, Candidato &&candidato)>;

// Run on a worker's thread on one file's candidates for one device (without ruta and orden
// yet), before they wait to be collected: it may drop or trim what the caller will not need,
// so that files read ahead hold little. It touches nothing but its argument.
using PodarCandidatos = std::function<void(std::vector<Candidato> &deUnArchivo)>;

// The same walk, handing each file's candidates to `recibir` as the file is collected, in
// the order candidatosInf gives them (after `podar`, when given) and unsorted, so that the
// caller keeps only what it needs; false when `seguir` (when given) ended it, the threads it
// started all ended by then.
bool recorrerCandidatos(const std::string &carpeta, bool incluirSubdirs,
    const std::vector<IdsDispositivo> &dispositivos, const Objetivo &objetivo, unsigned hilos,
    const AvisoCandidatos &aviso, const SeguirCandidatos &seguir, const RecibirCandidato &recibir,
    const PodarCandidatos &podar = {});

// How many bytes of a setup file are read at a time to look for the IDs; a file no longer
// than this is read only once.
constexpr std::size_t tamTramoCandidatos = 256 * 1024;

} // namespace util
