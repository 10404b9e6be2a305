// SPDX-License-Identifier: MIT
#pragma once

// Packs made by the tests from trees they write, with the system's own tools.

#include <string>
#include <vector>

namespace prueba {

// The kinds of pack the tests make, each with the tool that makes it.
enum class TipoPaquete {
    zip, // zip
    sieteZip, // 7z, solid
    sieteZipSinSolido, // 7z -ms=off
    sieteZipBcj2, // 7zz -mf=BCJ2 -mx9
    cab, // gcab -z (MSZIP), names stored with '\'
    tar, // tar, no filter
    tarGz,
    tarXz,
    tarBz2,
    tarZst,
    iso, // genisoimage, Rock Ridge and Joliet
    rar, // RAR5, stored, written here (Debian has no RAR writer)
    cabLzx, // cab of LZX uncompressed blocks, written here (Debian has no LZX compressor)
};

// Every kind, for tables of cases.
const std::vector<TipoPaquete> &tiposPaquete();
// A name for the kind, for case names: "zip", "7zSolido", …
const char *nombre(TipoPaquete tipo);
// The ending of the pack's file name: ".zip", ".7z", ".tar.gz", …
const char *extension(TipoPaquete tipo);

// Makes the pack `destino` of kind `tipo` from the files `entradas` (paths relative to
// `origen`, stored in this order where the format keeps an order). Fails the test (and
// returns false) when the tool fails.
bool empaquetar(TipoPaquete tipo, const std::string &origen,
    const std::vector<std::string> &entradas, const std::string &destino);

// One stored entry of a pack written by the tests themselves: its name as bytes.
struct EntradaCruda
{
    std::string nombre;
    std::string datos;
};

// A zip of stored (method 0) entries with exactly these names, in this order; none makes
// a valid empty zip.
std::string zipAlmacenado(const std::vector<EntradaCruda> &entradas);
// A RAR5 archive of stored entries.
std::string rar5Almacenado(const std::vector<EntradaCruda> &entradas);
// A cabinet of one LZX folder of these entries (see cabLzx.h); the names are stored with
// '\' for '/', as cab stores them.
std::string cabLzx(const std::vector<EntradaCruda> &entradas);

// Runs `orden` under /bin/sh; its exit status (-1 when it could not be run).
int shell(const std::string &orden);

// `texto` quoted for the shell.
std::string citar(const std::string &texto);

} // namespace prueba
