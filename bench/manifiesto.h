// SPDX-License-Identifier: MIT
#pragma once

// What a generated tree holds and what a search of it must find, written by the generator
// next to the tree and read back by the harness.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// One file that holds the planted hardware ID, and its first line that does.
struct Siembra
{
    std::string carpeta; // relative to the tree, '/' between components
    std::string archivo; // the file's name
    std::string linea; // exactly as the search reads it, without terminator
};

struct Manifiesto
{
    std::string ven, dev, subsys;
    std::uint64_t archivosInf = 0; // setup files in the tree, empty ones included
    std::uint64_t bytesInf = 0; // their bytes
    std::vector<std::string> coincidencias; // lines made by lineaManifiesto
};

// A manifest line for one planted file.
std::string lineaManifiesto(
    const std::string &carpeta, const std::string &archivo, const std::string &linea);

// Writes `m` to `ruta`. Throws std::runtime_error when it cannot.
void escribirManifiesto(const std::filesystem::path &ruta, const Manifiesto &m);

// Reads a manifest back. Throws std::runtime_error on a missing file or a malformed line.
Manifiesto leerManifiesto(const std::filesystem::path &ruta);

// The planted files of `m`, one per line of its list.
std::vector<Siembra> siembras(const Manifiesto &m);

// What a search of the tree lists, worked out from the manifest alone: per folder, the
// planted file that comes first in the folder's listing; the folders depth first, each
// level in listing order (a folder before everything below it).
std::vector<Siembra> enOrdenDeRecorrido(const Manifiesto &m);

} // namespace bench
