#pragma once

#include <chrono>
#include <cstddef>

namespace plataforma {

// The event pump that a long operation runs between steps so that the window stays alive.
// Cheap when called often: it counts calls, reads the clock only every so many of them and
// hands control to the toolkit only once enough time has passed since it last did.
class BombaEventos
{
public:
    struct Ajustes
    {
        // Calls between two looks at the clock (1: every call).
        int llamadasPorLectura = 1024;
        // Time that must have passed since the last hand-over (0: every look).
        std::chrono::nanoseconds intervalo = std::chrono::milliseconds(4);
    };

    // The settings that pumps made from now on take. Tests hand over on every call, so a
    // queued click lands at the very next pump.
    static void fijarAjustesPorDefecto(const Ajustes &ajustes) noexcept;

    BombaEventos() noexcept;
    explicit BombaEventos(const Ajustes &ajustes) noexcept;
    virtual ~BombaEventos() = default;
    BombaEventos(const BombaEventos &) = delete;
    BombaEventos &operator=(const BombaEventos &) = delete;

    // Handles every pending event of the program, when its time has come, then returns.
    void DoEvents()
    {
        if (--pendientes_ > 0)
            return;
        revisar();
    }

    // Exactly what `veces` calls of DoEvents in a row do, without a call for each: control
    // goes to the toolkit at the same calls and as often.
    void DoEventsVeces(std::size_t veces)
    {
        while (veces >= static_cast<std::size_t>(pendientes_)) {
            veces -= static_cast<std::size_t>(pendientes_);
            revisar();
        }
        pendientes_ -= static_cast<int>(veces);
    }

    // How many times control went to the toolkit.
    long entregas() const noexcept { return entregas_; }

protected:
    // Hands control to the toolkit: handles the pending events and returns.
    virtual void entregar();

private:
    void revisar();

    Ajustes ajustes_;
    int pendientes_;
    std::chrono::steady_clock::time_point ultima_;
    long entregas_ = 0;
};

} // namespace plataforma
