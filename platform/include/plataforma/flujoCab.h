// SPDX-License-Identifier: MIT
#pragma once

// The files of a cabinet read by libmspack as byte sources to pull from, one after the
// other: libmspack hands a file's data out as it decodes it, so a thread of its own decodes
// the files asked for, in stored order, into a small buffer the reader takes them from.
// What is buffered never passes a fixed size, whatever the files' sizes.

#include "plataforma/cabMspack.h"
#include "plataforma/entrada.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plataforma {

class FlujoCab
{
public:
    // Decodes the files of `lector` whose indices are `archivos` (in stored order) on a
    // thread of its own. `lector` lives as long as this object.
    FlujoCab(LectorCab &lector, std::vector<std::size_t> archivos, std::size_t capacidad = 1 << 18);
    // Stops the decoding (at its next read or write) and waits for its thread.
    ~FlujoCab();
    FlujoCab(const FlujoCab &) = delete;
    FlujoCab &operator=(const FlujoCab &) = delete;

    // Up to `maximo` bytes of the current file's data: how many, 0 at its end. Waits for
    // the decoder.
    std::size_t leer(char *destino, std::size_t maximo);

    // Leaves the current file, read or not, for the next one; how the current one ended
    // (FalloCab::ninguno when it was decoded whole), once the decoder is done with it.
    FalloCab terminarArchivo();

    // The current file's data as a source of text lines.
    class Origen final : public OrigenBytes
    {
    public:
        explicit Origen(FlujoCab &flujo)
            : flujo_(flujo)
        { }
        std::size_t leer(char *destino, std::size_t maximo) override
        {
            return flujo_.leer(destino, maximo);
        }

    private:
        FlujoCab &flujo_;
    };

private:
    void decodificar(std::stop_token parar);

    LectorCab &lector_;
    const std::vector<std::size_t> archivos_;
    const std::size_t capacidad_;

    std::mutex m_;
    std::condition_variable_any cambio_;
    // The file the reader is on, by its place in `archivos_`; the decoder starts a file
    // only once the reader is on it, so the ring only ever holds that file's data.
    std::size_t actual_ = 0;
    // A ring of `capacidad_` bytes.
    std::vector<char> anillo_;
    std::size_t inicio_ = 0;
    std::size_t lleno_ = 0;
    // The reader has left the current file: the decoder goes through the rest of it (its
    // folder is decoded from its start) dropping the data.
    bool dejado_ = false;
    // The decoder is done with the current file, and how it ended.
    bool decodificado_ = false;
    FalloCab fallo_ = FalloCab::ninguno;
    std::jthread hilo_;
};

} // namespace plataforma
