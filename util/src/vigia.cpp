// SPDX-License-Identifier: MIT
#include "vigia.h"

#include <algorithm>

namespace util::detalle {

Vigia::Vigia(Reloj::duration limite) noexcept
    : limite_(std::max<Reloj::duration>(limite, std::chrono::milliseconds(1)))
{ }

Vigia::~Vigia()
{
    terminar();
}

void Vigia::vigilar(std::shared_ptr<Vigilada> v, std::function<void()> alAbandonar)
{
    const std::lock_guard l(m_);
    if (terminada_)
        return;
    const std::uint64_t visto = v->avance.load(std::memory_order_relaxed);
    miradas_.push_back({std::move(v), std::move(alAbandonar), visto, Reloj::now()});
    if (!hilo_.joinable())
        hilo_ = std::jthread([this](std::stop_token parar) { mirar(std::move(parar)); });
    cambio_.notify_all();
}

void Vigia::terminar() noexcept
{
    std::jthread hilo;
    {
        const std::lock_guard l(m_);
        terminada_ = true;
        hilo = std::move(hilo_);
    }
    // Joined as it goes.
}

void Vigia::mirar(std::stop_token parar)
{
    std::unique_lock l(m_);
    std::vector<std::function<void()>> abandonadas;
    while (!parar.stop_requested()) {
        if (miradas_.empty()) {
            cambio_.wait(l, parar, [this] { return !miradas_.empty(); });
            continue;
        }
        // A quarter of the limit between looks: a reading is given up no later than that
        // after its limit, with four wake-ups per limit while anything is watched.
        const Reloj::time_point ahora = Reloj::now();
        std::erase_if(miradas_, [&](Mirada &m) {
            if (m.vigilada->estado_.load() != Vigilada::Estado::leyendo)
                return true;
            const std::uint64_t n = m.vigilada->avance.load(std::memory_order_relaxed);
            if (n != m.visto || m.vigilada->esperando()) {
                m.visto = n;
                m.desde = ahora;
                return false;
            }
            if (ahora - m.desde < limite_)
                return false;
            if (m.vigilada->pasar(Vigilada::Estado::abandonada))
                abandonadas.push_back(std::move(m.alAbandonar));
            return true;
        });
        if (!abandonadas.empty()) {
            // Not under the lock: what it runs may start a reading of its own.
            l.unlock();
            for (auto &f : abandonadas)
                f();
            abandonadas.clear();
            l.lock();
            continue;
        }
        cambio_.wait_until(l, parar, ahora + limite_ / 4, [] { return false; });
    }
}

} // namespace util::detalle
