// SPDX-License-Identifier: MIT
#pragma once

// The worker threads of one search, as one crew: started together, each running the same
// body with its own stop token, held at a gate while the window's thread hands over to the
// toolkit, and ended together. It knows nothing of the work they do and calls nothing of
// the walk.

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace util::detalle {

// The gate the workers pass before they open a file: closed while the window's thread hands
// over to the toolkit, where the Stop handler may run, so that a file opened after the
// handler ran can only be one already on its way.
class Paso
{
public:
    void cerrar() noexcept { cerrado_.store(true, std::memory_order_seq_cst); }
    void abrir() noexcept { cerrado_.store(false, std::memory_order_release); }
    // On a worker: waits while the gate is closed. Hand-overs are short (a few handlers, a
    // repaint); a modal dialog opened from one keeps the workers waiting as it keeps the
    // walk.
    void esperar() const noexcept;

private:
    std::atomic<bool> cerrado_ {false};
};

class Tripulacion
{
public:
    // What each worker runs, until it returns; its token is raised when the crew ends. A
    // body that waits does so with std::condition_variable_any::wait(lock, token, pred),
    // which the end of the crew wakes. The gate it is handed lives as long as the worker,
    // also one left to end on its own.
    using Cuerpo = std::function<void(std::stop_token, const Paso &)>;

    // Starts `cuantos` workers (at least one), each running `cuerpo` a little below the
    // priority of the program's other threads. With fewer threads to be had it goes on with
    // those it got; with none, throws std::system_error.
    Tripulacion(unsigned cuantos, Cuerpo cuerpo);
    // Ends the crew as terminar() does.
    ~Tripulacion();
    Tripulacion(const Tripulacion &) = delete;
    Tripulacion &operator=(const Tripulacion &) = delete;

    // The workers it got, those relieved and those that took their places too.
    unsigned cuantos() const noexcept;

    // The workers' gate: closed before the window's thread hands over to the toolkit,
    // opened after it.
    Paso &paso() noexcept;

    // Opens the gate, raises every worker's token and joins those that end. One that stays
    // asleep in the kernel for a short while (a read of a share that does not answer) is
    // left to end on its own, holding its own share of what its body captured, and so is
    // one relieved, without waiting for it at all. Later calls do nothing.
    void terminar() noexcept;

    // Relieves the worker on the thread `hilo`, stuck in work that was given up (and so
    // leaving the crew once its work returns): its token is raised, it is left to end on
    // its own, and another worker starts in its place, also when it has just ended. False
    // when the crew has no such worker, has relieved it already, or has ended; a worker
    // that cannot be started leaves the crew one short. Any thread may call it, but not
    // while terminar() runs.
    bool relevar(std::thread::id hilo) noexcept;

private:
    struct Comun;

    // Starts the i-th worker, `comun_` holding its place; throws std::system_error.
    void arrancar(std::size_t i);

    std::shared_ptr<Comun> comun_;
    // Guarded by the crew's lock once the workers run.
    std::vector<std::jthread> hilos_;
};

} // namespace util::detalle
