// SPDX-License-Identifier: MIT
#pragma once

// A compressed pack read whole by one thread, in its stored order, into the tree of
// folders the walk replays: its setup files with what their scans found, sorted as a
// folder on disk is listed. Touches no global and no widget.

#include "util/escaneo.h"

#include "plataforma/error.h"
#include "plataforma/fuenteBytes.h"
#include "plataforma/paquete.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace util {

namespace detalle {
class Cuenta;
class Presupuesto;
class Vigilada;
struct ArbolParte;
} // namespace detalle

// One setup file of a pack, as its scan left it.
struct ArchivoEnPaquete
{
    std::string nombre;
    // Its first matching line and its lines; never an error (a fault of the pack is one of
    // PaqueteLeido::fallos).
    ResultadoEscaneo escaneo;
    // The pump calls its scan asked for.
    std::uint64_t bombeos = 0;
};

// One folder of a pack: its setup files and its subfolders, each sorted by name as a
// folder's listing is (entries of one name in stored order).
struct CarpetaEnPaquete
{
    std::string nombre;
    std::vector<ArchivoEnPaquete> archivos;
    std::vector<CarpetaEnPaquete> subcarpetas;
    // A pack found inside the pack: its places are written after "//", and it has faults
    // and a missing payload of its own, as PaqueteLeido has.
    bool paquete = false;
    std::vector<std::string> fallos;
    bool sinCarga = false;
};

// What reading one pack found.
struct PaqueteLeido
{
    CarpetaEnPaquete raiz;
    // What kept parts of it from being read, in reading order: the tail of each message
    // ("el archivo está truncado", "datos dañados en LAN/e1d.inf"). What came before a
    // fault is kept.
    std::vector<std::string> fallos;
    // The file could not be opened at all (refused access, gone).
    std::optional<plataforma::ErrorEjecucion> errorAbrir;
    // A stop ended the reading; what it holds is not to be shown.
    bool abandonado = false;
    // A self-extracting program that carries no pack it is known to: nothing to walk, and
    // nothing wrong.
    bool sinCarga = false;
    // Packs found inside it deeper than the levels asked for, which were not opened.
    std::uint64_t anidadosSinAbrir = 0;
};

// The parts of a stored name as folders and file: split at '/' and '\', empty and "."
// parts dropped; ".." and the rest stay plain names.
std::vector<std::string_view> partesNombre(std::string_view nombre);

// What a pack's reading is given beside the pack itself, all of it optional.
struct EntornoPaquete
{
    // Levels of packs read: 1, none inside the pack.
    unsigned profundidad = 3;
    // With a budget, each decoder opened is charged to it (waiting for room, until `fin` is
    // asked, for the outermost) while it reads: 256 MiB for 7z and xz, 16 MiB for the rest,
    // and a pack inside a pack its size besides; all of it to `cuenta` too, when given.
    detalle::Presupuesto *presupuesto = nullptr;
    detalle::Cuenta *cuenta = nullptr;
    std::stop_token fin;
    // Where the pack's bytes are read from; its file when none.
    std::shared_ptr<plataforma::FuenteBytes> fuente;
    // Its watch: bumped at every read of the pack's bytes and every piece decoded, its
    // waits for the budget not counted; once it is given up, the reading ends as a stop
    // ends it.
    detalle::Vigilada *vigilada = nullptr;
};

// Reads the pack at `ruta` in stored order, scanning every entry whose extension is
// `extension` (case not mattering) for `patron`, and passing over the data of the rest
// a block at a time; `parar` is asked between blocks and lines, and true ends the reading.
// A pack found inside it is read from memory as a folder of its own, down to
// `entorno.profundidad` levels of packs. Never throws but for want of memory.
PaqueteLeido leerPaquete(const std::string &ruta, plataforma::FormatoPaquete formato,
    const std::string &extension, const PatronBuscado &patron, const std::function<bool()> &parar,
    const EntornoPaquete &entorno = {});

// What one part of a zip read in parts found: its entries' folders, files and nested packs
// as a single reading holds them before it sorts them, and their faults in order.
struct ParteLeida
{
    // Its faults, the nested packs it did not open, whether a stop ended it, whether its
    // file could not be opened; its `raiz` is not used.
    PaqueteLeido leido;
    // The pack could not be opened as a zip, and why.
    std::optional<std::string> motivoAbrir;
    // A fault ended it before the end of its range.
    bool cortado = false;
    std::shared_ptr<detalle::ArbolParte> arbol;
};

// Reads the zip at `ruta` as leerPaquete() does, but only its entries whose stored index is
// from `desde` to before `hasta` (the data of those before passed over), with a reader of
// its own: several parts of one zip may be read at once, on as many threads.
ParteLeida leerParteZip(const std::string &ruta, const std::string &extension,
    const PatronBuscado &patron, const std::function<bool()> &parar, const EntornoPaquete &entorno,
    std::uint64_t desde, std::uint64_t hasta);

// The parts of one zip, in the order of their ranges (from index 0, each beginning where the
// one before ends, the last to the end), put together into what leerPaquete() finds in it:
// what comes after a part ended by a fault is dropped, and a stop in any part is a stop.
PaqueteLeido juntarPartes(std::vector<ParteLeida> partes);

// The message for a fault of the pack at `ruta`: "No se pudo leer RUTA: motivo".
std::string mensajeFallo(const std::string &ruta, const std::string &motivo);

} // namespace util
