// SPDX-License-Identifier: MIT
#pragma once

// The stop of a search, once it has been asked for: since when, and what it still allows.
// Set on the window's thread; read by the workers too.

#include <atomic>
#include <chrono>

namespace util::detalle {

class Parada
{
public:
    using Reloj = std::chrono::steady_clock;

    // A file being replayed when the stop is seen may still be read this long, and is
    // listed when it finishes within it (at exactly the grace too); past it, it is closed.
    static constexpr auto gracia = std::chrono::milliseconds(150);
    // Past the grace and this much more, the window waits no longer for a worker: that one
    // is blocked in the kernel, in a read that may never return. The whole stop, final
    // caption included, so lands well within 0.2 s of the click.
    static constexpr auto holgura = std::chrono::milliseconds(25);

    // Records the stop, now; later calls change nothing.
    void pedir() noexcept
    {
        Reloj::rep nada = sinPedir;
        desde_.compare_exchange_strong(nada, Reloj::now().time_since_epoch().count());
    }

    bool pedida() const noexcept { return desde_.load(std::memory_order_acquire) != sinPedir; }

    // Whether a file being replayed has had its grace at `ahora`.
    bool graciaAgotada(Reloj::time_point ahora) const noexcept
    {
        return pedida() && ahora - desde() > gracia;
    }

    // Whether the window has waited long enough for a worker at `ahora`.
    bool esperaAgotada(Reloj::time_point ahora) const noexcept
    {
        return pedida() && ahora - desde() > gracia + holgura;
    }

    // When the window stops waiting for a worker; meaningful once pedida().
    Reloj::time_point finDeEspera() const noexcept { return desde() + gracia + holgura; }

private:
    static constexpr Reloj::rep sinPedir = Reloj::duration::min().count();

    Reloj::time_point desde() const noexcept
    {
        return Reloj::time_point(Reloj::duration(desde_.load(std::memory_order_acquire)));
    }

    std::atomic<Reloj::rep> desde_ {sinPedir};
};

} // namespace util::detalle
