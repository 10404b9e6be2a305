// SPDX-License-Identifier: MIT
#pragma once

// Cabinets read through libmspack, for what libarchive's cab reader does not take:
// Quantum, a cabinet anywhere inside a self-extracting program, and the cabinet's other
// folders after one of them is damaged. libmspack reads through a system of our own, from
// a file or from memory; nothing is written anywhere: a file's data is handed, a piece at
// a time, to whoever asks for it.

#include "plataforma/fuenteBytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

// What keeps a cabinet, or one of its files, from being read.
enum class FalloCab {
    ninguno,
    noEsCab, // no cabinet where one was looked for
    truncado, // its data ends before its header says
    danado, // the data of a file's folder cannot be decoded
    leer, // the file itself could not be read
    parado, // a stop came while it was read
};

class LectorCab
{
public:
    // Where the cabinet's bytes come from: all of a source (a file), the source from `desde`
    // on, or memory that lives as long as the reader.
    struct Origen
    {
        std::shared_ptr<FuenteBytes> archivo;
        std::string_view memoria;
        std::uint64_t desde = 0;
    };

    // Reads the header of the cabinet that begins at the start of `origen` or, with
    // `buscar`, of the first one found anywhere in it. `parar` is asked before each read:
    // true gives the reading up (FalloCab::parado). Every read of its bytes and every piece
    // decoded bumps `avance`, when given.
    LectorCab(Origen origen, bool buscar, std::function<bool()> parar, Avance *avance = nullptr);
    ~LectorCab();
    LectorCab(const LectorCab &) = delete;
    LectorCab &operator=(const LectorCab &) = delete;

    // Why the cabinet could not be opened; FalloCab::ninguno when it was.
    FalloCab fallo() const noexcept { return fallo_; }
    // Where the cabinet begins in the origin.
    std::uint64_t inicio() const noexcept { return inicio_; }

    struct Archivo
    {
        // As stored: cabinets keep '\' between folders.
        std::string nombre;
        std::uint64_t tamano;
        // Which of the cabinet's folders holds its data: files of one folder are decoded
        // in turn from its start, so reading them in stored order decodes each folder once.
        unsigned carpeta;
    };
    // Its files in stored order.
    const std::vector<Archivo> &archivos() const noexcept { return archivos_; }

    // Decodes the i-th file, handing its data in pieces to `recibir` (false: stop, given
    // as FalloCab::parado). A damaged folder spoils only its own files.
    FalloCab extraer(std::size_t i, const std::function<bool(std::string_view)> &recibir);

    struct Sistema;

private:
    FalloCab falloDe(int error) const noexcept;

    std::unique_ptr<Sistema> sistema_;
    FalloCab fallo_ = FalloCab::ninguno;
    std::uint64_t inicio_ = 0;
    std::vector<Archivo> archivos_;
};

} // namespace plataforma
