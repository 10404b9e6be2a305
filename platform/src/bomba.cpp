// SPDX-License-Identifier: MIT
#include "plataforma/bomba.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

namespace plataforma {

// Raises the pump's flag once the interval has passed since it was armed; sleeps while it
// is not armed. Its thread is asked to stop and joined when it goes.
class BombaEventos::Tic
{
public:
    Tic(std::atomic<bool> &vencida, std::chrono::nanoseconds intervalo)
        : vencida_(vencida)
        , intervalo_(intervalo)
        , hilo_([this](std::stop_token parar) { correr(parar); })
    { }

    // From now on, the flag is raised one interval later.
    void armar()
    {
        {
            const std::lock_guard cierre(mutex_);
            armado_ = true;
            hasta_ = std::chrono::steady_clock::now() + intervalo_;
        }
        cambio_.notify_one();
    }

private:
    void correr(std::stop_token parar)
    {
        std::unique_lock cierre(mutex_);
        for (;;) {
            if (!cambio_.wait(cierre, parar, [this] { return armado_; }))
                return;
            cambio_.wait_until(cierre, parar, hasta_, [] { return false; });
            if (parar.stop_requested())
                return;
            armado_ = false;
            vencida_.store(true, std::memory_order_relaxed);
        }
    }

    std::atomic<bool> &vencida_;
    const std::chrono::nanoseconds intervalo_;
    std::mutex mutex_;
    std::condition_variable_any cambio_;
    bool armado_ = false;
    std::chrono::steady_clock::time_point hasta_;
    // Last, so that it starts once everything it reads is there and stops before it goes.
    std::jthread hilo_;
};

BombaEventos::BombaEventos()
    : BombaEventos(Ajustes {})
{ }

BombaEventos::BombaEventos(const Ajustes &ajustes)
    : siempre_(ajustes.intervalo <= std::chrono::nanoseconds(0))
{
    if (siempre_)
        return;
    try {
        tic_ = std::make_unique<Tic>(vencida_, ajustes.intervalo);
    } catch (const std::system_error &) {
        // No thread to be had: every call hands over, which keeps the window alive.
        siempre_ = true;
    }
}

BombaEventos::~BombaEventos() = default;

namespace {

// Tells the watcher, if any, before a hand-over and after it, however it ends.
class Vigilada
{
public:
    explicit Vigilada(VigiaEntregas *vigia)
        : vigia_(vigia)
    {
        if (vigia_)
            vigia_->antesDeEntregar();
    }
    ~Vigilada()
    {
        if (vigia_)
            vigia_->despuesDeEntregar();
    }
    Vigilada(const Vigilada &) = delete;
    Vigilada &operator=(const Vigilada &) = delete;

private:
    VigiaEntregas *vigia_;
};

} // namespace

void BombaEventos::entregarAhora()
{
    if (!siempre_)
        vencida_.store(false, std::memory_order_relaxed);
    ++entregas_;
    // Armed again however the hand-over ends, or the pump would never hand over again.
    struct Rearme
    {
        Tic *tic;
        ~Rearme()
        {
            if (tic)
                tic->armar();
        }
    } rearme {siempre_ ? nullptr : tic_.get()};
    const Vigilada vigilada(vigia_);
    entregar();
}

void BombaEventos::DoEventsEnEspera()
{
    const Vigilada vigilada(vigia_);
    entregarEnEspera();
}

void BombaEventos::entregarEnEspera()
{
    // What a pump does at its hand-overs (a stop asked for from outside the toolkit, say)
    // it does while the search waits too.
    entregar();
}

} // namespace plataforma
