// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

namespace plataforma {

// Told on the pump's thread just before and just after each hand-over to the toolkit (of
// the pump calls and of the waiting ones alike): what the handlers did in between is
// known to it before anything else runs on that thread.
class VigiaEntregas
{
public:
    virtual ~VigiaEntregas() = default;
    virtual void antesDeEntregar() = 0;
    virtual void despuesDeEntregar() = 0;
};

// The event pump that a long operation runs between steps so that the window stays alive.
// It hands control to the toolkit on time, not on a count: the first call once the interval
// has passed since the last hand-over hands over, however long the calls before it took. A
// ticker thread of its own raises a flag when the interval is up, so that a call in
// between costs one atomic load; the ticker sleeps while nobody pumps, and is joined when
// the pump goes.
class BombaEventos
{
public:
    struct Ajustes
    {
        // Time that must have passed since the last hand-over (0: every call hands over).
        std::chrono::nanoseconds intervalo = std::chrono::milliseconds(4);
    };

    // Handing over every 4 ms, the program's own pace.
    BombaEventos();
    explicit BombaEventos(const Ajustes &ajustes);
    virtual ~BombaEventos();
    BombaEventos(const BombaEventos &) = delete;
    BombaEventos &operator=(const BombaEventos &) = delete;

    // Handles every pending event of the program, when its time has come, then returns.
    void DoEvents()
    {
        if (vencida_.load(std::memory_order_relaxed))
            entregarAhora();
    }

    // Exactly what `veces` calls of DoEvents in a row do, without a call for each: control
    // goes to the toolkit at the same calls and as often (once at most, unless every call
    // hands over).
    void DoEventsVeces(std::size_t veces)
    {
        if (veces == 0 || !vencida_.load(std::memory_order_relaxed))
            return;
        if (!siempre_) {
            entregarAhora();
            return;
        }
        for (; veces > 0; --veces)
            entregarAhora();
    }

    // At most `veces` calls of DoEvents in a row, as DoEventsVeces makes them, ending right
    // after the first that may have handed over; says how many it made. For a caller that
    // must look at what the handlers did after each hand-over.
    std::size_t DoEventsHastaEntregar(std::size_t veces)
    {
        if (veces == 0 || !vencida_.load(std::memory_order_relaxed))
            return veces;
        entregarAhora();
        return 1;
    }

    // Hands over to the toolkit while the caller waits for work done on other threads.
    // Not one of the pump calls above: it does not count towards their hand-overs.
    void DoEventsEnEspera();

    // How many times control went to the toolkit.
    long entregas() const noexcept { return entregas_; }

    // Puts `vigia` (or nobody, with nullptr) in place around every hand-over from now on;
    // returns what was there before.
    VigiaEntregas *vigilar(VigiaEntregas *vigia) noexcept
    {
        VigiaEntregas *anterior = vigia_;
        vigia_ = vigia;
        return anterior;
    }

protected:
    // Hands control to the toolkit: handles the pending events and returns (the window's
    // pump: BombaQt, in bomba_qt.h).
    virtual void entregar() = 0;
    // Hands control to the toolkit while waiting (DoEventsEnEspera): as entregar does.
    virtual void entregarEnEspera();

private:
    class Tic;

    void entregarAhora();

    // Raised when the next call is to hand over; always raised when every call does.
    std::atomic<bool> vencida_ {true};
    bool siempre_ = false;
    long entregas_ = 0;
    std::unique_ptr<Tic> tic_;
    VigiaEntregas *vigia_ = nullptr;
};

} // namespace plataforma
