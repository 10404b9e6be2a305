// SPDX-License-Identifier: MIT
#include "tripulacion.h"

#include "plataforma/hilo.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace util::detalle {

namespace {

using Reloj = std::chrono::steady_clock;

// How long the end of the crew waits for a worker that stays asleep in the kernel before
// leaving it to end on its own.
constexpr auto esperaUnion = std::chrono::milliseconds(150);
// How often it looks at the workers meanwhile, and the longest it waits whatever they do.
constexpr auto entreMiradasUnion = std::chrono::milliseconds(10);
constexpr auto esperaMaximaUnion = std::chrono::seconds(2);

} // namespace

// What the workers share with the crew, and keep while one left to end on its own lives.
struct Tripulacion::Comun
{
    Paso paso;
    Cuerpo cuerpo;

    std::mutex m;
    std::condition_variable fin;
    // Each worker's thread id once it has started, and whether its body has returned.
    std::vector<int> ids;
    std::vector<bool> terminado;
    // Relieved: left to end on its own, never waited for; its end counts for nothing.
    std::vector<bool> relevado;
    unsigned vivos = 0;
    bool terminada = false;

    // Waits, with `l` held on entry and on return, until every one of the first `cuantos`
    // workers has ended, or until those left have stayed asleep in the kernel for
    // `esperaUnion`: those may be in a read that never returns (a share that does not
    // answer). A worker on a processor, or waiting for one on a busy machine, soon sees its
    // token and is waited for.
    void esperarFin(std::unique_lock<std::mutex> &l, std::size_t cuantos)
    {
        const auto inicio = Reloj::now();
        std::vector<Reloj::time_point> visto(cuantos, inicio);
        while (!fin.wait_for(l, entreMiradasUnion, [this] { return vivos == 0; })) {
            const auto ahora = Reloj::now();
            if (ahora - inicio >= esperaMaximaUnion)
                return;
            const std::vector<bool> terminados = terminado;
            const std::vector<bool> relevados = relevado;
            const std::vector<int> vistos = ids;
            // Not under the lock: a worker waiting for it would look asleep.
            l.unlock();
            bool dormidos = true;
            for (std::size_t i = 0; i < cuantos; ++i) {
                if (terminados[i] || relevados[i])
                    continue;
                if (vistos[i] == 0 || plataforma::enEjecucion(vistos[i]))
                    visto[i] = ahora;
                if (ahora - visto[i] < esperaUnion)
                    dormidos = false;
            }
            l.lock();
            if (dormidos)
                return;
        }
    }
};

Tripulacion::Tripulacion(unsigned cuantos, Cuerpo cuerpo)
    : comun_(std::make_shared<Comun>())
{
    cuantos = std::max(1u, cuantos);
    comun_->cuerpo = std::move(cuerpo);
    hilos_.reserve(cuantos);
    for (unsigned i = 0; i < cuantos; ++i) {
        try {
            const std::lock_guard l(comun_->m);
            arrancar(i);
        } catch (const std::system_error &) {
            // No more threads to be had: the crew goes on with those it has, and with none
            // it cannot start (the caller shows the error).
            if (hilos_.empty())
                throw;
            break;
        }
    }
}

void Tripulacion::arrancar(std::size_t i)
{
    Comun &c = *comun_;
    c.ids.push_back(0);
    c.terminado.push_back(false);
    c.relevado.push_back(false);
    ++c.vivos;
    try {
        hilos_.emplace_back([comun = comun_, i](std::stop_token parar) {
            // The window's thread, which alone shows the results, comes first.
            plataforma::cederPrioridad();
            {
                const std::lock_guard l(comun->m);
                comun->ids[i] = plataforma::idHilo();
            }
            // Set before the first worker started, and never changed: every worker calls
            // the one body.
            comun->cuerpo(std::move(parar), comun->paso);
            {
                const std::lock_guard l(comun->m);
                if (!comun->relevado[i]) {
                    comun->terminado[i] = true;
                    --comun->vivos;
                }
            }
            comun->fin.notify_all();
        });
    } catch (...) {
        c.ids.pop_back();
        c.terminado.pop_back();
        c.relevado.pop_back();
        --c.vivos;
        throw;
    }
}

unsigned Tripulacion::cuantos() const noexcept
{
    const std::lock_guard l(comun_->m);
    return static_cast<unsigned>(hilos_.size());
}

bool Tripulacion::relevar(std::thread::id hilo) noexcept
{
    Comun &c = *comun_;
    const std::lock_guard l(c.m);
    if (c.terminada)
        return false;
    const auto it = std::find_if(hilos_.begin(), hilos_.end(),
        [hilo](const std::jthread &h) { return h.joinable() && h.get_id() == hilo; });
    if (it == hilos_.end())
        return false;
    const auto i = static_cast<std::size_t>(it - hilos_.begin());
    if (c.relevado[i])
        return false;
    // One whose work returned meanwhile has left on its own, and is joined at the end as
    // the others are; it needs a worker in its place all the same.
    if (!c.terminado[i]) {
        it->request_stop();
        it->detach();
        c.relevado[i] = true;
        --c.vivos;
    }
    try {
        arrancar(hilos_.size());
    } catch (const std::exception &) {
        // No thread to be had: the crew goes on one short.
    }
    return true;
}

Tripulacion::~Tripulacion()
{
    terminar();
}

Paso &Tripulacion::paso() noexcept
{
    return comun_->paso;
}

void Paso::esperar() const noexcept
{
    for (int vuelta = 0; cerrado_.load(std::memory_order_acquire); ++vuelta) {
        if (vuelta < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void Tripulacion::terminar() noexcept
{
    Comun &c = *comun_;
    std::unique_lock l(c.m);
    if (c.terminada)
        return;
    c.terminada = true;
    // A hand-over cut short must not leave the workers at the gate.
    c.paso.abrir();
    for (auto &h : hilos_)
        h.request_stop();
    c.esperarFin(l, hilos_.size());
    for (std::size_t i = 0; i < hilos_.size(); ++i) {
        if (c.relevado[i])
            continue;
        if (c.terminado[i]) {
            l.unlock();
            hilos_[i].join();
            l.lock();
        } else {
            // Blocked in the kernel: it holds its own share of what it uses, and ends on
            // its own if the read ever returns.
            hilos_[i].detach();
        }
    }
}

} // namespace util::detalle
