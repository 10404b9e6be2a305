// SPDX-License-Identifier: MIT
#pragma once

// What the pack tests that stall or stop a search share: a pump with a deadline, so that
// a search that would wait for ever ends and fails its test instead of hanging it, and a
// listener that keeps the packs' faults in the order they came.

#include "soporte/ventanaPrueba.h"

#include "util/estado.h"
#include "util/ventana.h"

#include "plataforma/bomba.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace prueba {

// Stops the search as Detener does once `detenerSi` says so, or once 15 s have gone.
class BombaConPlazo final : public plataforma::BombaEventos
{
public:
    explicit BombaConPlazo(std::function<bool()> detenerSi)
        : plataforma::BombaEventos(entregaSiempre)
        , detenerSi_(std::move(detenerSi))
    { }
    // Stopped because `detenerSi` said so.
    bool detenida = false;
    // Stopped because the 15 s went.
    bool plazoAgotado = false;

protected:
    void entregar() override { mirar(); }
    void entregarEnEspera() override { mirar(); }

private:
    void mirar()
    {
        if (std::chrono::steady_clock::now() > plazo_) {
            plazoAgotado = true;
            util::detenerBusqueda = util::verdadero;
        } else if (detenerSi_ && !detenida && detenerSi_()) {
            detenida = true;
            util::detenerBusqueda = util::verdadero;
        }
    }
    std::function<bool()> detenerSi_;
    const std::chrono::steady_clock::time_point plazo_
        = std::chrono::steady_clock::now() + std::chrono::seconds(15);
};

struct FallosPaquetes final : util::OyentePaquetes
{
    std::mutex m;
    std::vector<std::string> mensajes;
    void fallo(const std::string &, const std::string &mensaje) override
    {
        const std::lock_guard l(m);
        mensajes.push_back(mensaje);
    }
};

} // namespace prueba
