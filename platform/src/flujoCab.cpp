// SPDX-License-Identifier: MIT
#include "plataforma/flujoCab.h"

#include <algorithm>
#include <cstring>

namespace plataforma {

// Decodes a list of files on a thread of its own and hands their bytes to a reader through a ring
// buffer. The decoder waits until actual_ reaches its file, fills the ring piece by piece and then
// posts fallo_ and decodificado_. leer drains the ring; terminarArchivo closes the file and
// advances actual_, which lets the next one start. m_ guards this shared state and cambio_
// announces its changes.
FlujoCab::FlujoCab(LectorCab &lector, std::vector<std::size_t> archivos, std::size_t capacidad)
    : lector_(lector)
    , archivos_(std::move(archivos))
    , capacidad_(std::max<std::size_t>(capacidad, 1))
    , anillo_(capacidad_)
    , hilo_([this](std::stop_token parar) { decodificar(parar); })
{ }

FlujoCab::~FlujoCab()
{
    hilo_.request_stop();
    // The jthread joins here: the decoder sees the stop at its next wait or piece.
}

void FlujoCab::decodificar(std::stop_token parar)
{
    for (std::size_t k = 0; k < archivos_.size(); ++k) {
        {
            std::unique_lock l(m_);
            if (!cambio_.wait(l, parar, [&] { return actual_ == k; }))
                return;
        }
        const FalloCab fallo = lector_.extraer(archivos_[k], [&](std::string_view trozo) {
            std::unique_lock l(m_);
            while (!trozo.empty()) {
                if (!cambio_.wait(l, parar, [&] { return dejado_ || lleno_ < capacidad_; }))
                    return false;
                // Pieces of an abandoned file are dropped without touching the ring, so the
                // decoder does not block on a reader that has stopped reading.
                if (dejado_)
                    return true;
                const std::size_t fin = (inicio_ + lleno_) % capacidad_;
                // One copy stops at the ring's physical end. With capacity 10, inicio_ 7 and
                // lleno_ 2, fin is 9: only 1 byte goes in now, and the next turn continues from 0.
                const std::size_t n
                    = std::min({trozo.size(), capacidad_ - lleno_, capacidad_ - fin});
                std::memcpy(anillo_.data() + fin, trozo.data(), n);
                lleno_ += n;
                trozo.remove_prefix(n);
                cambio_.notify_all();
            }
            return true;
        });
        const std::lock_guard l(m_);
        decodificado_ = true;
        fallo_ = fallo;
        cambio_.notify_all();
        if (parar.stop_requested())
            return;
    }
}

std::size_t FlujoCab::leer(char *destino, std::size_t maximo)
{
    std::unique_lock l(m_);
    if (actual_ >= archivos_.size())
        return 0;
    // Bytes still in the ring are served even after decodificado_ is set, so for a nonzero maximo
    // a result of 0 means the end of the file.
    cambio_.wait(l, [&] { return lleno_ > 0 || decodificado_; });
    const std::size_t n = std::min({maximo, lleno_, capacidad_ - inicio_});
    std::memcpy(destino, anillo_.data() + inicio_, n);
    inicio_ = (inicio_ + n) % capacidad_;
    lleno_ -= n;
    cambio_.notify_all();
    return n;
}

FalloCab FlujoCab::terminarArchivo()
{
    std::unique_lock l(m_);
    if (actual_ >= archivos_.size())
        return FalloCab::ninguno;
    dejado_ = true;
    cambio_.notify_all();
    // The ring and flags may be reset only once the decoder has finished this file; before that
    // its callback could still be writing.
    cambio_.wait(l, [&] { return decodificado_; });
    const FalloCab fallo = fallo_;
    inicio_ = lleno_ = 0;
    dejado_ = decodificado_ = false;
    fallo_ = FalloCab::ninguno;
    ++actual_;
    cambio_.notify_all();
    return fallo;
}

} // namespace plataforma
